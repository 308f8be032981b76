// The play task: from a PMT to the decoder events 20, 21 and 22, the choices of event 12, the
// teletext and subtitle objects, and the CA PMT on the virtual stick.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demux.h"
#include "filter.h"
#include "pes.h"
#include "play.h"
#include "pmt_builder.h"
#include "psisi.h"
#include "st_frame.h"
#include "stick_test_support.h"
#include "trace_capture.h"
#include "ui_event_log.h"
#include "usb_link.h"
#include "vstick_control.h"

namespace {

using namespace zeb::test;

// The tests send messages to the play task and read its answers from the event log, taking a mark
// first so that older events do not count. The German and English service built from these numbers
// is the common input. kService equals kAudioDeu without conflict: one is a program number, the
// other a PID.
constexpr u16 kService = 0x0101;
constexpr u16 kVideo = 0x0100;
constexpr u16 kAudioDeu = 0x0101;
constexpr u16 kAudioEng = 0x0102;
constexpr u16 kTeletext = 0x0103;
constexpr u16 kSubtitles = 0x0104;

// A service with German and English audio, teletext with a German subtitle page, and DVB
// subtitles in German and English.
Bytes germanEnglishPmt(u8 version = 0) {
    // The order matters to the tests: German audio comes first, so it is also the fallback when no
    // track has the preferred language. Stream type 0x06 is private data, so only the descriptors
    // tell teletext from subtitles.
    return pmtSection(kService, version, {},
                      {{0x1B, kVideo, {}},
                       {0x03, kAudioDeu, languageDescriptor("deu")},
                       {0x03, kAudioEng, languageDescriptor("eng")},
                       {0x06, kTeletext, teletextDescriptor({{"deu", 1, 1, 0x00}, {"deu", 2, 1, 0x50}})},
                       {0x06, kSubtitles, subtitlingDescriptor({{"deu", 0x10, 1, 2}, {"eng", 0x10, 3, 4}})}});
}

// Builds both the expected entries of event 12 and the records sent back as a user's choice, which
// share one layout.
MoreInfoEntry_t choice(u32 kind, u32 language, u16 pid, u8 streamType) {
    return MoreInfoEntry_t{kind, language, pid, streamType, 0};
}

struct Es {
    u16 pid;
    u8 streamType;
    bool operator==(const Es &o) const { return pid == o.pid && streamType == o.streamType; }
};

// The payload must hold a whole DecoderEsInfo_t, as the copy takes the full size of the structure.
// Each entry below count has to be marked valid.
std::vector<Es> streamsOf(const std::vector<u8> &payload) {
    DecoderEsInfo_t set{};
    std::memcpy(&set, payload.data(), sizeof set);
    std::vector<Es> out;
    for (u16 i = 0; i < set.count; ++i) {
        EXPECT_EQ(set.entries[i].valid, 1u);
        out.push_back(Es{static_cast<u16>(set.entries[i].pid), static_cast<u8>(set.entries[i].streamType)});
    }
    return out;
}

std::vector<MoreInfoEntry_t> choicesOf(const std::vector<u8> &payload) {
    MoreInfo_t info{};
    std::memcpy(&info, payload.data(), sizeof info);
    // The array in the structure has a fixed size; the first count entries are the ones in use.
    return std::vector<MoreInfoEntry_t>(info.entries, info.entries + info.count);
}

// Compares the four fields that identify a choice and leaves out the last one, which choice() sets
// to 0.
bool sameChoice(const MoreInfoEntry_t &a, const MoreInfoEntry_t &b) {
    return a.kind == b.kind && a.language == b.language && a.pid == b.pid && a.streamType == b.streamType;
}

// PLAY_SendMsg gives 1 when the message is accepted; the handling happens later on the play task.
// A failed ASSERT leaves just this helper, not the calling test.
void sendPmt(const Bytes &pmt) { ASSERT_EQ(PLAY_SendMsg(PLAY_CMD_PMT, pmt.data(), static_cast<u32>(pmt.size())), 1); }

template <typename Record>
void sendRecord(u32 cmd, const Record &record) {
    // The record travels as its raw bytes. The length counts: a shorter choice is ignored, as
    // AudioChoiceUpdatesTheDecoderOnce shows.
    ASSERT_EQ(PLAY_SendMsg(cmd, &record, sizeof record), 1);
}

// Brings up the demultiplexer, the PES service, the teletext and subtitle module and then the play
// task, which uses the others. The event log is fetched before any of them. ST_Init and PLAY_Init
// must return 0, so each test needs them not yet initialised.
class Play : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = &UiEventLog::instance();
        DemuxInit();
        PES_Init();
        ASSERT_EQ(ST_Init(), 0);
        ASSERT_EQ(PLAY_Init(), 0);
    }
    // Sends the PMT and starts decoding; the event 20 that follows.
    std::vector<u8> playService(const Bytes &pmt) {
        // The mark comes before the messages, so an event sent very quickly is still counted and
        // older ones are not.
        const size_t from = log_->mark();
        sendPmt(pmt);
        // With decoding off, the PMT alone brings no event 20; this command does. With decoding
        // already on, the PMT brings it and the command changes nothing.
        PLAY_SendMsg(PLAY_CMD_DECODE_START, nullptr, 0);
        EXPECT_TRUE(log_->waitFor(EVENT_SET_DECODER_PLAY_START, 1, from));
        const auto starts = log_->payloads(EVENT_SET_DECODER_PLAY_START, from);
        return starts.empty() ? std::vector<u8>{} : starts.back();
    }
    // Waits until the play task has handled everything sent so far.
    void settle() {
        // Messages are handled in order, so the marker's event 12 shows that those before it are
        // done. No other valid PMT may be waiting, as its event 12 would end the wait too early.
        const size_t from = log_->mark();
        // Turns decoding off, which adds an event 21 to the log if a set was playing. Tests that
        // count stops after settle() must allow for it.
        PLAY_SendMsg(PLAY_CMD_CLOSE, nullptr, 0);
        // Subtitles only: listed in event 12, nothing to decode.
        const Bytes marker = pmtSection(0x7777, 0, {}, {{0x06, 0x1FFE, subtitlingDescriptor({{"pol", 0x10, 1, 1}})}});
        sendPmt(marker);
        ASSERT_TRUE(log_->waitFor(EVENT_MORE_ES_INFO, 1, from));
    }
    UiEventLog *log_ = nullptr;
};

TEST_F(Play, PreferredLanguagePicksTheAudio) {
    // The order of the cases matters, since the preference stays set from one to the next. In the
    // Turkish case neither track matches, so the first audio listed, kAudioDeu, is taken. The last
    // case returns to German, so that the English result after the loop can come only from command
    // 2.
    const struct {
        const char *name;
        int language;  // -1: the start value; else SetDefaultAudioLanguage
        u16 audio;
    } cases[] = {
        {"German at start", -1, kAudioDeu},
        {"English", PLAY_LANG_ENGLISH, kAudioEng},
        {"Turkish: none, the first audio", PLAY_LANG_TURKISH, kAudioDeu},
        {"German", PLAY_LANG_GERMAN, kAudioDeu},
    };
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.language >= 0) SetDefaultAudioLanguage(static_cast<u32>(c.language));
        const size_t from = log_->mark();
        std::vector<u8> start;
        // Decoding stays on after the first case, so from then on a PMT alone is enough to get
        // event 20.
        if (first) {
            start = playService(germanEnglishPmt());
            first = false;
        } else {
            sendPmt(germanEnglishPmt());
            ASSERT_TRUE(log_->waitFor(EVENT_SET_DECODER_PLAY_START, 1, from));
            start = log_->payloads(EVENT_SET_DECODER_PLAY_START, from).back();
            EXPECT_EQ(log_->count(EVENT_SET_DECODER_PLAY_STOP, from), 1u) << "the PMT closes the previous set";
        }
        // The size is checked before the bytes are copied into the structure.
        ASSERT_EQ(start.size(), sizeof(DecoderEsInfo_t));
        EXPECT_EQ(streamsOf(start), (std::vector<Es>{{kVideo, 0x1B}, {c.audio, 0x03}}));
        DecoderEsInfo_t set{};
        std::memcpy(&set, start.data(), sizeof set);
        EXPECT_EQ(set.serviceId, kService);
        EXPECT_EQ(module_GetAudioPid(), c.audio) << "the subtitle clock follows the decoded audio";
    }
    const size_t from = log_->mark();
    // The command carries the language as a single byte, whereas SetDefaultAudioLanguage takes 32
    // bits.
    const u8 english = PLAY_LANG_ENGLISH;
    ASSERT_EQ(PLAY_SendMsg(PLAY_CMD_LANGUAGE, &english, 1), 1);
    sendPmt(germanEnglishPmt());
    ASSERT_TRUE(log_->waitFor(EVENT_SET_DECODER_PLAY_START, 1, from));
    EXPECT_EQ(streamsOf(log_->payloads(EVENT_SET_DECODER_PLAY_START, from).back())[1].pid, kAudioEng)
        << "command 2 sets the preferred language";
}

TEST_F(Play, EventTwelveListsEveryChoice) {
    const size_t from = log_->mark();
    sendPmt(germanEnglishPmt());
    ASSERT_TRUE(log_->waitFor(EVENT_MORE_ES_INFO, 1, from));
    const std::vector<u8> payload = log_->payloads(EVENT_MORE_ES_INFO, from).back();
    ASSERT_EQ(payload.size(), sizeof(MoreInfo_t));
    // One stream can give several entries. The teletext PID appears once for its initial page,
    // without a language, and once for its subtitle page in German; the subtitle PID appears once
    // for each language. The video is not listed.
    const std::vector<MoreInfoEntry_t> expected = {
        choice(MORE_INFO_AUDIO, PLAY_LANG_GERMAN, kAudioDeu, 0x03),
        choice(MORE_INFO_AUDIO, PLAY_LANG_ENGLISH, kAudioEng, 0x03),
        choice(MORE_INFO_TELETEXT, PLAY_LANG_NONE, kTeletext, 0x06),
        choice(MORE_INFO_TELETEXT_SUBTITLE, PLAY_LANG_GERMAN, kTeletext, 0x06),
        choice(MORE_INFO_SUBTITLE, PLAY_LANG_GERMAN, kSubtitles, 0x06),
        choice(MORE_INFO_SUBTITLE, PLAY_LANG_ENGLISH, kSubtitles, 0x06),
    };
    const std::vector<MoreInfoEntry_t> got = choicesOf(payload);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(sameChoice(got[i], expected[i])) << "entry " << i;
    EXPECT_EQ(log_->count(EVENT_SET_DECODER_PLAY_START, from), 0u) << "decoding is off until command 8";
}

TEST_F(Play, AudioChoiceUpdatesTheDecoderOnce) {
    // This mark covers the choice sent before any service plays, so an update made at any time up
    // to the end of playService() would be seen.
    const size_t before = log_->mark();
    const MoreInfoEntry_t english = choice(MORE_INFO_AUDIO, PLAY_LANG_ENGLISH, kAudioEng, 0x03);
    sendRecord(PLAY_CMD_AUDIO, english);  // nothing decoded yet: ignored
    playService(germanEnglishPmt());
    EXPECT_EQ(log_->count(EVENT_SET_DECODER_PLAY_UPDATE, before), 0u);

    const size_t from = log_->mark();
    sendRecord(PLAY_CMD_AUDIO, english);
    ASSERT_TRUE(log_->waitFor(EVENT_SET_DECODER_PLAY_UPDATE, 1, from));
    EXPECT_EQ(streamsOf(log_->payloads(EVENT_SET_DECODER_PLAY_UPDATE, from).back()),
              (std::vector<Es>{{kVideo, 0x1B}, {kAudioEng, 0x03}}));
    sendRecord(PLAY_CMD_AUDIO, english);  // already decoded
    // Four bytes are less than a MoreInfoEntry_t, so the choice is dropped.
    const u8 shortChoice[4] = {1, 0, 0, 0};
    PLAY_SendMsg(PLAY_CMD_AUDIO, shortChoice, sizeof shortChoice);
    PLAY_SendMsg(PLAY_CMD_DECODE_START, nullptr, 0);  // already decoding
    // The three messages before this must have no effect, and that can be judged only once the
    // task has been through them.
    settle();
    EXPECT_EQ(log_->count(EVENT_SET_DECODER_PLAY_UPDATE, from), 1u);
    EXPECT_EQ(log_->count(EVENT_SET_DECODER_PLAY_START, from), 0u);
    EXPECT_EQ(log_->count(EVENT_SET_DECODER_PLAY_STOP, from), 1u) << "command 7 stopped the set";
}

TEST_F(Play, ChoicesOpenAndCloseTeletextAndSubtitles) {
    sendPmt(germanEnglishPmt());
    // The mode changes on the play task, so it is polled for up to three seconds rather than read
    // once.
    const auto waitMode = [](u32 mode) { return eventually([&] { return module_GetObjectType() == mode; }, 3000); };
    sendRecord(PLAY_CMD_TELETEXT_OPEN, choice(MORE_INFO_TELETEXT, 0, kTeletext, 0x06));
    ASSERT_TRUE(waitMode(TELECAPTION_MODE));
    EXPECT_EQ(module_teletextGetSelectedPage(), 100u);

    // Sent while teletext is still open: the subtitle page takes over without a close in between.
    sendRecord(PLAY_CMD_SUBTITLE_OPEN, choice(MORE_INFO_TELETEXT_SUBTITLE, PLAY_LANG_GERMAN, kTeletext, 0x06));
    ASSERT_TRUE(waitMode(SUBTITLETEXT_MODE));
    // The page byte 0x50 holds two decimal digits, so magazine 1 gives 1 * 100 + 50 = 150.
    EXPECT_EQ(module_teletextGetSelectedPage(), 150u) << "magazine 1, page 50";
    sendRecord(PLAY_CMD_SUBTITLE_CLOSE, choice(MORE_INFO_TELETEXT_SUBTITLE, PLAY_LANG_GERMAN, kTeletext, 0x06));
    ASSERT_TRUE(waitMode(DAFAULT_MODE));

    sendRecord(PLAY_CMD_SUBTITLE_OPEN, choice(MORE_INFO_SUBTITLE, PLAY_LANG_ENGLISH, kSubtitles, 0x06));
    ASSERT_TRUE(waitMode(SUBTITLEBITMAP_MODE));
    u32 handle = 0;
    // Takes all the slots of the PID that are left and gives them back; the filter opened for the
    // subtitles accounts for the one missing.
    std::vector<u32> taken;
    while (Filter_AllocPesFilter(&handle, kSubtitles) == 0) taken.push_back(handle);
    for (u32 h : taken) Filter_FreePesFilter(h);
    EXPECT_EQ(taken.size(), FILTER_SLOTS_PER_PID - 1u) << "the subtitle PID's PES filter runs";
    sendRecord(PLAY_CMD_SUBTITLE_CLOSE, choice(MORE_INFO_SUBTITLE, PLAY_LANG_ENGLISH, kSubtitles, 0x06));
    ASSERT_TRUE(waitMode(DAFAULT_MODE));

    // Choices that match no record change nothing.
    sendRecord(PLAY_CMD_SUBTITLE_OPEN, choice(MORE_INFO_SUBTITLE, PLAY_LANG_FRENCH, kSubtitles, 0x06));
    // The PID exists but carries subtitles, not teletext.
    sendRecord(PLAY_CMD_TELETEXT_OPEN, choice(MORE_INFO_TELETEXT, 0, kSubtitles, 0x06));
    // The teletext stream has a subtitle page in German only, so English finds nothing.
    sendRecord(PLAY_CMD_SUBTITLE_OPEN, choice(MORE_INFO_TELETEXT_SUBTITLE, PLAY_LANG_ENGLISH, kTeletext, 0x06));
    // A valid choice sent last: since messages are handled in order, reaching this mode shows that
    // the three before it have been dealt with.
    sendRecord(PLAY_CMD_TELETEXT_OPEN, choice(MORE_INFO_TELETEXT, 0, kTeletext, 0x06));
    ASSERT_TRUE(waitMode(TELECAPTION_MODE));
    PLAY_SendMsg(PLAY_CMD_TELETEXT_CLOSE, nullptr, 0);
    ASSERT_TRUE(waitMode(DAFAULT_MODE));
}

TEST_F(Play, StreamKindsAndLanguagesFromTheDescriptors) {
    // Three zero bytes for the language and 0 for the audio type. The stream is listed as
    // undetermined, unlike 0x0201, which has no language descriptor at all and is not listed.
    const Bytes zeroCode = descriptor(0x0A, {0, 0, 0, 0});
    const Bytes pmt = pmtSection(
        0x0202, 0, {},
        {{0x02, 0x0200, {}},
         {0x0F, 0x0201, {}},  // no language: decoded when first, never listed
         {0x0F, 0x0202, zeroCode},
         {0x11, 0x0203, languageDescriptor("eng")},
         {0x06, 0x0204, join({languageDescriptor("fre"), teletextDescriptor({{"fre", 2, 8, 0x88}})})},
         {0x04, 0x0205, descriptor(0x0A, {'x', 'y', 'z', 0, 'i', 't', 0, 0})},
         {0x06, 0x0206, teletextDescriptor({{"deu", 7, 1, 0x00}})},  // no page of type 1 to 5: no record
         {0x06, 0x0207, teletextDescriptor({{"deu", 1, 1, 0x00}})},
         {0x06, 0x0208, teletextDescriptor({{"deu", 2, 1, 0x00}})},
         {0x06, 0x0209, teletextDescriptor({{"deu", 1, 1, 0x00}})}});  // a third teletext: no record
    SetDefaultAudioLanguage(PLAY_LANG_GERMAN);
    const std::vector<u8> start = playService(pmt);
    // No track is German, so the first audio is decoded, even though 0x0201 has no language and
    // cannot be chosen from event 12.
    EXPECT_EQ(streamsOf(start), (std::vector<Es>{{0x0200, 0x02}, {0x0201, 0x0F}}));
    const std::vector<MoreInfoEntry_t> got = choicesOf(log_->payloads(EVENT_MORE_ES_INFO).back());
    // Stream 0x0204 has both a language and a teletext descriptor and counts as audio. For 0x0205
    // the unknown code "xyz" is passed over and the second one, "it" with a zero byte, gives
    // Italian. Stream 0x0208 has only a subtitle page, yet gets a teletext entry as well as the
    // subtitle one.
    const std::vector<MoreInfoEntry_t> expected = {
        choice(MORE_INFO_AUDIO, PLAY_LANG_UNDETERMINED, 0x0202, 0x0F),
        choice(MORE_INFO_AUDIO, PLAY_LANG_ENGLISH, 0x0203, 0x11),
        choice(MORE_INFO_AUDIO, PLAY_LANG_FRENCH, 0x0204, 0x06),
        choice(MORE_INFO_AUDIO, PLAY_LANG_ITALIAN, 0x0205, 0x04),
        choice(MORE_INFO_TELETEXT, 0, 0x0207, 0x06),
        choice(MORE_INFO_TELETEXT, 0, 0x0208, 0x06),
        choice(MORE_INFO_TELETEXT_SUBTITLE, PLAY_LANG_GERMAN, 0x0208, 0x06),
    };
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(sameChoice(got[i], expected[i])) << "entry " << i;

    // Three zero bytes are no English: with English preferred the "eng" stream is taken.
    SetDefaultAudioLanguage(PLAY_LANG_ENGLISH);
    const size_t from = log_->mark();
    // Decoding is still on from playService(), so the PMT alone brings the new set.
    sendPmt(pmt);
    ASSERT_TRUE(log_->waitFor(EVENT_SET_DECODER_PLAY_START, 1, from));
    EXPECT_EQ(streamsOf(log_->payloads(EVENT_SET_DECODER_PLAY_START, from).back())[1].pid, 0x0203);
}

// The main sound of the preferred language: a visually impaired commentary (audio_type 3, or a
// supplementary audio descriptor saying audio description) only when the language has no other
// track; AC-3 and E-AC-3 in private data are audio; tracks without language fall back to the first.
TEST_F(Play, MainSoundOfThePreferredLanguage) {
    // The fourth byte of the language descriptor is the audio_type, here 3.
    const Bytes adDeu = descriptor(0x0A, {'d', 'e', 'u', 0x03});
    // The first byte, 0x06, is the extension tag of the supplementary audio descriptor. In the
    // second, the top bit is mix_type and the next five bits are the classification: 0x06 is 0
    // 00001 10, which gives 1, and 0x0A is 0 00010 10, which gives 2.
    const Bytes supplementaryAd = descriptor(0x7F, {0x06, 0x06});  // mix_type 0, editorial_classification 1
    const Bytes cleanAudio = descriptor(0x7F, {0x06, 0x0A});       // editorial_classification 2
    // These two descriptors turn a private data stream of type 0x06 into AC-3 or E-AC-3 audio.
    const Bytes ac3 = descriptor(0x6A, {0x00});
    const Bytes eac3 = descriptor(0x7A, {0x00});
    // The supplementary descriptor is tried on both sides of the language descriptor, so a track
    // can be judged only after its whole descriptor loop has been read. Language outweighs the
    // kind of track: a German commentary is preferred to an ordinary English one.
    const struct {
        const char *name;
        std::vector<PmtStream> audio;
        u16 decoded;
    } cases[] = {
        {"commentary listed first", {{0x03, 0x0501, adDeu}, {0x03, 0x0502, languageDescriptor("deu")}}, 0x0502},
        {"supplementary descriptor after the language",
         {{0x03, 0x0501, join({languageDescriptor("deu"), supplementaryAd})}, {0x03, 0x0502, languageDescriptor("deu")}},
         0x0502},
        {"supplementary descriptor before the language",
         {{0x06, 0x0501, join({supplementaryAd, ac3, languageDescriptor("deu")})},
          {0x06, 0x0502, join({ac3, languageDescriptor("deu")})}},
         0x0502},
        {"clean audio is no commentary",
         {{0x03, 0x0501, join({languageDescriptor("deu"), cleanAudio})}, {0x03, 0x0502, languageDescriptor("deu")}},
         0x0501},
        {"the only track of the language", {{0x03, 0x0501, languageDescriptor("eng")}, {0x03, 0x0502, adDeu}}, 0x0502},
        {"no language descriptors", {{0x03, 0x0501, {}}, {0x04, 0x0502, {}}}, 0x0501},
        {"AC-3 only", {{0x06, 0x0501, join({ac3, languageDescriptor("deu")})}}, 0x0501},
        {"E-AC-3 without language", {{0x06, 0x0501, eac3}}, 0x0501},
    };
    SetDefaultAudioLanguage(PLAY_LANG_GERMAN);
    // Sent before any PMT, so that decoding is on and each PMT below brings its own event 20.
    PLAY_SendMsg(PLAY_CMD_DECODE_START, nullptr, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A video stream goes first in each PMT, which puts the chosen audio at index 1 of the
        // decoder set.
        std::vector<PmtStream> streams{{0x1B, 0x0500, {}}};
        streams.insert(streams.end(), c.audio.begin(), c.audio.end());
        const size_t from = log_->mark();
        sendPmt(pmtSection(0x0505, 0, {}, streams));
        ASSERT_TRUE(log_->waitFor(EVENT_SET_DECODER_PLAY_START, 1, from));
        const std::vector<Es> got = streamsOf(log_->payloads(EVENT_SET_DECODER_PLAY_START, from).back());
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].pid, c.decoded);
        EXPECT_EQ(module_GetAudioPid(), c.decoded);
    }
}

// Several codes may share an index, as "gem" and "deu" do. Codes of two letters are filled up with
// a zero byte. The comparison respects case and takes the whole code, so "ENG" and a lone "e" give
// 0, the index for an unknown code, while three zero bytes give 15 like "und".
TEST(PlayLanguage, CodesOfTheTable) {
    const struct {
        const char code[3];
        u32 index;
    } cases[] = {
        {{'e', 'n', 'g'}, 1}, {{'e', 'n', 'm'}, 1},  {{'c', 'e', 's'}, 2},  {{'s', 'l', 'o'}, 3},
        {{'t', 'u', 'r'}, 4}, {{'z', 'h', 'o'}, 5},  {{'d', 'u', 'm'}, 6},  {{'r', 'u', 's'}, 7},
        {{'g', 'e', 'm'}, 8}, {{'d', 'e', 'u'}, 8},  {{'p', 'o', 'l'}, 9},  {{'u', 'k', 'r'}, 10},
        {{'s', 'c', 'r'}, 11}, {{'f', 'r', 'o'}, 12}, {{'i', 't', 0}, 13},  {{'i', 't', 'a'}, 13},
        {{'f', 'i', 0}, 14},  {{'u', 'n', 'd'}, 15}, {{0, 0, 0}, 15},      {{'m', 'i', 's'}, 16},
        {{'E', 'N', 'G'}, 0}, {{'e', 0, 0}, 0},      {{'s', 'p', 'a'}, 0},
    };
    for (const auto &c : cases) {
        // The codes have no terminating zero, so the text printed on failure is built with an
        // explicit length of 3.
        EXPECT_EQ(PLAY_LanguageIndex(reinterpret_cast<const u8 *>(c.code)), c.index)
            << std::string(c.code, 3);
    }
    EXPECT_EQ(PLAY_LanguageIndex(nullptr), 0u);
}

TEST_F(Play, MalformedPmtsAreDroppedWhole) {
    zeb::test::TraceCapture trace;
    // Leaves a service playing with decoding on, so a bad PMT that was kept would show itself by
    // an event 20.
    playService(germanEnglishPmt());
    Bytes pastSection = germanEnglishPmt();
    // The first 12 bytes reach up to the stream loop, the video entry without descriptors takes 5,
    // and the low byte of ES_info_length is at offset 4 of the audio entry: index 21.
    pastSection[12 + 5 + 4] = 0x40;  // the first audio's ES_info_length runs past the section
    Bytes truncated = germanEnglishPmt();
    // The end of the section is cut off while its length field still counts those bytes.
    truncated.resize(truncated.size() - 10);
    Bytes descriptorPastItsLoop = pmtSection(0x0303, 0, {}, {{0x03, 0x0300, descriptor(0x0A, {'d', 'e', 'u', 0})}});
    // The stream entry takes 5 bytes after the first 12, so the descriptor's tag is at index 17
    // and its length at 18. The length was 4 and now claims 9.
    descriptorPastItsLoop[12 + 6] = 9;  // the language descriptor claims more than its stream's loop
    const size_t from = log_->mark();
    for (const Bytes &pmt : {pastSection, truncated, descriptorPastItsLoop}) sendPmt(pmt);
    // An empty message is refused before any parsing, with a text of its own, and so is counted
    // apart from the three bad sections.
    PLAY_SendMsg(PLAY_CMD_PMT, nullptr, 0);
    settle();
    // Neither the later bad PMTs nor the close in settle() add a stop, because nothing is playing
    // any more.
    EXPECT_EQ(log_->count(EVENT_SET_DECODER_PLAY_STOP, from), 1u) << "the first one closed the streams playing";
    EXPECT_EQ(log_->count(EVENT_SET_DECODER_PLAY_START, from), 0u) << "nothing of them was kept to decode";
    EXPECT_EQ(log_->count(EVENT_MORE_ES_INFO, from), 1u) << "only the marker's choices";
    EXPECT_EQ(trace.count("ProcessPmtData()- invalid PMT"), 3u);
    EXPECT_EQ(trace.count("ProcessPmtData()- invalid parameters."), 1u);
}

TEST_F(Play, AtMostThirtyTwoStreams) {
    zeb::test::TraceCapture trace;
    std::vector<PmtStream> streams;
    // Two streams more than can be kept, each with a language so that the kept ones all appear in
    // event 12. Of the 34, 32 are listed and the other two each print the error.
    for (u16 i = 0; i < 34; ++i) streams.push_back({0x03, static_cast<u16>(0x0400 + i), languageDescriptor("eng")});
    const size_t from = log_->mark();
    sendPmt(pmtSection(0x0404, 0, {}, streams));
    ASSERT_TRUE(log_->waitFor(EVENT_MORE_ES_INFO, 1, from));
    EXPECT_EQ(choicesOf(log_->payloads(EVENT_MORE_ES_INFO, from).back()).size(), 32u);
    EXPECT_EQ(trace.count("PLAY_EsOpenAndLock() failed to get the  ES  ."), 2u);
    // The task is already running from SetUp, so a second call gives 1 instead of 0.
    EXPECT_EQ(PLAY_Init(), 1);
}

// The CA PMT goes to the stick before the streams are chosen.
class PlayWithStick : public Play {
protected:
    void SetUp() override {
        // The folder has to be configured before the stick is checked, and the stick must be found
        // before the base class starts the play task, so that it is there for the first PMT.
        folder_.configure();
        ASSERT_EQ(UsbStick_CheckStatus(), 1);
        Play::SetUp();
    }
    StickFolder folder_;
};

TEST_F(PlayWithStick, TheStickGetsTheCaPmtOnlyThenUpdate) {
    const Bytes pmt = scrambledServicePmt();
    playService(pmt);
    const size_t from = log_->mark();
    // The same PMT again, unchanged: what differs in the second CA PMT comes from its being the
    // second.
    sendPmt(pmt);
    ASSERT_TRUE(log_->waitFor(EVENT_SET_DECODER_PLAY_START, 1, from));
    ASSERT_EQ(vstick_ca_pmt_count(), 2u);
    Bytes first(64), second(64);
    // The call returns the number of bytes of the CA PMT, and the buffer is cut to that, so the
    // comparison below covers the length as well.
    first.resize(static_cast<size_t>(vstick_ca_pmt(0, first.data(), first.size())));
    second.resize(static_cast<size_t>(vstick_ca_pmt(1, second.data(), second.size())));
    EXPECT_EQ(first, scrambledServiceCaPmt());
    Bytes update = scrambledServiceCaPmt();
    // Byte 4 is the list management field, where 5 means update. The rest of the second CA PMT
    // must equal the first.
    update[4] = 5;
    EXPECT_EQ(second, update);
}

}  // namespace
