/*
 * Reads one PMT section into plain values for the play task. The section decoder checks all
 * lengths first; then each entry gets a kind from its stream_type, and all but video go through a
 * walk over their descriptors. That walk fills in the language and commentary flag, or turns a
 * private data stream into teletext or subtitles and appends the records for it. The descriptor
 * spans point into the caller's section, so it has to stay unchanged until the call returns.
 */
#include "play_streams.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "byte_reader.h"
#include "ks_trace.h"
#include "psi_sections.h"

namespace {

constexpr u8 kLanguageDescriptor = 0x0A;
constexpr u8 kTeletextDescriptor = 0x56;
constexpr u8 kSubtitlingDescriptor = 0x59;
constexpr u8 kExtensionDescriptor = 0x7F;
constexpr u8 kSupplementaryAudioExtension = 0x06;
constexpr u8 kAudioDescriptionClassification = 0x01;
constexpr u8 kVisualImpairedCommentary = 0x03;
// Bytes of one entry: the code with audio_type (3 + 1), the code with type/magazine and page (3 +
// 1 + 1), the code with subtitling type and two page ids (3 + 1 + 2 + 2).
constexpr size_t kLanguageEntry = 4;
constexpr size_t kTeletextEntry = 5;
constexpr size_t kSubtitlingEntry = 8;

struct LanguageCodes {
    u32 index;
    std::array<const char *, 7> codes;
};

// Up to seven codes an index; a code is compared as three bytes, shorter codes padded with zeros.
// Unused places are empty and never match.
const std::array<LanguageCodes, 16> kLanguages{{
    {PLAY_LANG_ENGLISH, {"eng", "ang", "enm"}},
    {PLAY_LANG_CZECH, {"cze", "ces"}},
    {PLAY_LANG_SLOVAK, {"slk", "slo"}},
    {PLAY_LANG_TURKISH, {"tur"}},
    {PLAY_LANG_CHINESE, {"chi", "zho"}},
    {PLAY_LANG_DUTCH, {"dut", "nld", "dum"}},
    {PLAY_LANG_RUSSIAN, {"rus"}},
    {PLAY_LANG_GERMAN, {"ger", "deu", "nds", "gmh", "goh", "gem"}},
    {PLAY_LANG_POLISH, {"pol"}},
    {PLAY_LANG_UKRAINIAN, {"ukr"}},
    {PLAY_LANG_CROATIAN, {"hrv", "scr"}},
    {PLAY_LANG_FRENCH, {"fre", "fra", "frm", "fro"}},
    {PLAY_LANG_ITALIAN, {"ita", "it"}},
    {PLAY_LANG_FINNISH, {"fin", "fi"}},
    {PLAY_LANG_UNDETERMINED, {"und"}},
    {PLAY_LANG_UNCODED, {"mis"}},
}};

u32 kindOfStreamType(u8 streamType) {
    using namespace zeb::psi::stream_type;
    switch (streamType) {
        case kMpeg1Video:
        case kMpeg2Video:
        case kH264:
        case kHevc:
        case kAvs:
            return PLAY_ES_VIDEO;
        case kMpeg1Audio:
        case kMpeg2Audio:
        // Private data starts as audio, since DVB carries AC-3 this way too. Only a teletext or
        // subtitling descriptor found in classify changes that, so a private stream with neither
        // stays audio.
        case kPrivateData:
        case kAacAdts:
        case kAacLatm:
        case kAc3:
        case kDts:
            return PLAY_ES_AUDIO;
        default:
            return PLAY_ES_OTHER;
    }
}

// The index of the first entry whose code is in the table, "uncoded" when none is; and whether
// that entry says visually impaired commentary.
void readLanguage(zeb::ByteReader entries, zeb::play::StreamChoice &stream) {
    // Set before the search, so PLAY_LANG_NONE is left only on streams whose language descriptor
    // was never read.
    stream.language = PLAY_LANG_UNCODED;
    while (entries.remaining() >= kLanguageEntry) {
        const u8 *entry = entries.bytes(kLanguageEntry);
        // Index 0 means unknown and moves on to the next entry: "xxx" followed by "deu" gives
        // German. Three zero bytes give PLAY_LANG_UNDETERMINED, which is not 0 and ends the
        // search.
        if (const u32 index = PLAY_LanguageIndex(entry)) {
            stream.language = index;
            // The old value is kept in the test because an audio description descriptor earlier in
            // the loop may already have set it.
            stream.commentary = stream.commentary || entry[3] == kVisualImpairedCommentary;
            return;
        }
    }
}

// A supplementary_audio_descriptor whose editorial_classification says audio description.
bool isAudioDescription(u8 tag, zeb::ByteReader body) {
    // The size is tested before the two reads. The reader is a copy, so the caller's body still
    // stands at its first byte afterwards.
    if (tag != kExtensionDescriptor || body.remaining() < 2 || body.u8() != kSupplementaryAudioExtension) return false;
    // The classification is the five bits under the top bit: 0x85 >> 2 is 0x21, masked to 1, audio
    // description.
    return ((body.u8() >> 2) & 0x1F) == kAudioDescriptionClassification;
}

void addTeletextRecord(const zeb::play::StreamChoice &stream, zeb::ByteReader entries,
                       std::vector<TeletextEsInfo_T> &records) {
    if (entries.atEnd()) {
        diag_printf_error(PLAY_DESCRIPTOR_TRACE_MODULE, "ProcessTeletextDesc()- invalid parameters. \r\n");
        return;
    }
    // The limit counts over the whole PMT. A further teletext stream stays in the stream list but
    // gets no record.
    if (records.size() >= PLAY_MAX_TELETEXT) return;
    TeletextEsInfo_T record{};
    record.kind = ST_TELETEXT_KIND;
    record.pid = stream.pid;
    record.streamType = stream.streamType;
    while (entries.remaining() >= kTeletextEntry && record.count < ST_TELETEXT_MAX_PAGES) {
        // All five bytes are read before the type is tested, so a skipped entry still moves the
        // reader on to the next one.
        const u8 *language = entries.bytes(3);
        const u8 typeAndMagazine = entries.u8();
        const u8 page = entries.u8();
        // The type is the upper five bits and the magazine the lower three: 0x11 is type 2,
        // magazine 1. Teletext writes magazine 8 as 0, and it is stored that way.
        const u8 type = typeAndMagazine >> 3;
        if (type < 1 || type > 5) continue;
        TeletextPage_T &stored = record.pages[record.count++];
        stored.teletextType = type;
        stored.magazine = typeAndMagazine & 0x07;
        stored.page = page;
        std::memcpy(stored.language, language, 3);
    }
    // A descriptor without a usable page takes none of the few record places, though its stream
    // keeps the teletext kind.
    if (record.count > 0) records.push_back(record);
}

void addSubtitleRecords(const zeb::play::StreamChoice &stream, zeb::ByteReader entries,
                        std::vector<SubtitleEsInfo_T> &records) {
    // Unlike teletext, each entry becomes a record of its own with the same PID: a 17-byte body
    // gives two records and its last byte is ignored. The limit counts over all streams of the
    // PMT.
    while (entries.remaining() >= kSubtitlingEntry && records.size() < PLAY_MAX_SUBTITLES) {
        SubtitleEsInfo_T record{};
        record.kind = ST_SUBTITLE_KIND;
        record.language = PLAY_LanguageIndex(entries.bytes(3));
        record.pid = stream.pid;
        record.streamType = stream.streamType;
        record.subtitlingType = entries.u8();
        record.compositionPageId = entries.u16();
        record.ancillaryPageId = entries.u16();
        records.push_back(record);
    }
}

// The first deciding descriptor of an audio or other stream sets its language or turns it into
// teletext or subtitles. An audio stream's loop is read on after its language for an audio
// description, which may come on either side of it.
void classify(zeb::play::StreamChoice &stream, const zeb::psi::Span &loop, zeb::play::PmtStreams &out) {
    if (loop.size < 2) {
        diag_printf_info(PLAY_DESCRIPTOR_TRACE_MODULE, "ProcessMoreInfoDescriptors()- invalid parameters. \r\n");
        return;
    }
    zeb::ByteReader descriptors(loop.data, loop.size);
    bool languageRead = false;
    while (descriptors.remaining() >= 2) {
        const u8 tag = descriptors.u8();
        const u8 length = descriptors.u8();
        // What earlier descriptors set is kept when the walk stops here.
        if (length > descriptors.remaining()) return;
        zeb::ByteReader body = descriptors.sub(length);
        if (stream.kind == PLAY_ES_AUDIO) {
            if (isAudioDescription(tag, body)) {
                stream.commentary = true;
            } else if (tag == kLanguageDescriptor && length >= kLanguageEntry && !languageRead) {
                readLanguage(body, stream);
                languageRead = true;
            }
        }
        // The order of descriptors decides for private data: a language descriptor before the
        // teletext one keeps the stream as audio, the reverse order makes it teletext. Other
        // stream types never reach the two tests below.
        if (languageRead || stream.streamType != zeb::psi::stream_type::kPrivateData) continue;
        if (tag == kTeletextDescriptor) {
            stream.kind = PLAY_ES_TELETEXT;
            addTeletextRecord(stream, body, out.teletext);
            return;
        }
        if (tag == kSubtitlingDescriptor) {
            stream.kind = PLAY_ES_SUBTITLE;
            addSubtitleRecords(stream, body, out.subtitles);
            return;
        }
    }
}

}  // namespace

extern "C" u32 PLAY_LanguageIndex(const u8 *code) {
    if (!code) return PLAY_LANG_NONE;
    for (const LanguageCodes &language : kLanguages) {
        for (const char *candidate : language.codes) {
            if (!candidate || !*candidate) continue;
            // The code has no terminator, so exactly three bytes are compared, and case counts:
            // "it" matches the bytes 'i', 't', 0, while "ENG" matches nothing.
            char padded[3] = {};
            std::memcpy(padded, candidate, std::min<size_t>(std::strlen(candidate), 3));
            if (std::memcmp(padded, code, 3) == 0) return language.index;
        }
    }
    // Three zero bytes say nothing about the language.
    static constexpr u8 kNoCode[3] = {0, 0, 0};
    return std::memcmp(code, kNoCode, 3) == 0 ? PLAY_LANG_UNDETERMINED : PLAY_LANG_NONE;
}

namespace zeb::play {

bool readPmtStreams(const u8 *section, size_t length, PmtStreams &out) {
    // Cleared first, so a failed read leaves no streams of an earlier PMT behind.
    out = PmtStreams{};
    zeb::psi::Pmt pmt;
    if (!section || !zeb::psi::decodePmt(section, length, pmt)) return false;
    // In a PMT the table_id_extension is the program_number, which is the DVB service id.
    out.serviceId = pmt.section.tableIdExtension;
    for (const zeb::psi::PmtStream &entry : pmt.streams) {
        StreamChoice stream;
        stream.pid = entry.pid;
        stream.streamType = entry.streamType;
        stream.kind = kindOfStreamType(entry.streamType);
        // Classified before it is stored, because classify changes the kind in place. Video keeps
        // PLAY_LANG_NONE.
        if (stream.kind != PLAY_ES_VIDEO) classify(stream, entry.descriptors, out);
        out.streams.push_back(stream);
    }
    return true;
}

}  // namespace zeb::play
