// Teletext subtitles of the real captures: the row pictures of the subtitle page, read back
// through the font, give the golden cues in order.
//
// The test's thread decodes each PES packet; the OSD task draws the rows. Every few packets a
// marker sent through the OSD queue tells that the task has drawn everything before it, so the
// queue never overflows.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "st_teletext.h"
#include "ttx_builders.h"
#include "ttx_captures.h"
#include "zeb_test.h"

namespace {

using namespace ttxtest;

constexpr u64 kMarker = 99;
constexpr size_t kPacketsPerMarker = 8;

std::atomic<int> g_markers{0};

void drawOrMark(const ST_TeletextOsdMsg_T *msg) {
    if (msg->kind == kMarker) {
        ++g_markers;
        return;
    }
    module_teletextOsdStage(msg);
}

std::string utf8(u32 cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

// The text of a row picture: ink is every pixel unlike the first one (the padding space's paper).
std::string readPicture(const ST_TeletextRowPicture_T &p) {
    const int heightFactor = p.height / TTX_LINE_HEIGHT;
    std::string text;
    for (int c = 0; (c + 1) * TTX_CELL_WIDTH <= p.width; ++c) {
        std::array<u16, TTX_LINE_HEIGHT> rows{};
        for (int line = 0; line < TTX_LINE_HEIGHT; ++line) {
            for (int px = 0; px < TTX_CELL_WIDTH; ++px) {
                const size_t at = (static_cast<size_t>(line * heightFactor) * p.width + c * TTX_CELL_WIDTH + px) * 4;
                if (std::memcmp(&p.rgba[at], p.rgba, 4) != 0) rows[line] |= static_cast<u16>(0x8000u >> px);
            }
        }
        u32 found = '?';
        for (int g = 1; g < 256; ++g) {
            const u32 cp = module_teletextCodePointOf(static_cast<u8>(g));
            if (cp && std::equal(rows.begin(), rows.end(), module_teletextGlyphRows(TTX_FONT_ALPHA, static_cast<u8>(g)))) {
                found = cp;
                break;
            }
        }
        text += utf8(found);
    }
    return text;
}

std::string trim(const std::string &s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Cues as the pictures build them: an erase clears, rows fill in.
struct Cues {
    std::mutex lock;
    std::map<std::pair<u16, u16>, std::string> screen;  // (y, x) -> text of a run
    std::vector<std::string> done;

    void close() {
        std::map<u16, std::string> rows;
        for (const auto &run : screen) {
            std::string &row = rows[run.first.first];
            const std::string text = trim(run.second);
            if (text.empty()) continue;
            row += (row.empty() ? "" : " ") + text;
        }
        std::string cue;
        for (const auto &row : rows) {
            if (row.second.empty()) continue;
            cue += (cue.empty() ? "" : "\n") + row.second;
        }
        if (!cue.empty() && (done.empty() || done.back() != cue)) done.push_back(cue);
        screen.clear();
    }
};
Cues g_cues;

void keepRow(const ST_TeletextRowPicture_T *p) {
    std::lock_guard<std::mutex> guard(g_cues.lock);
    if (p->clearFirst) g_cues.close();
    if (!p->rgba) return;
    // A row drawn anew replaces what was at its place.
    for (auto it = g_cues.screen.begin(); it != g_cues.screen.end();) {
        it = it->first.first == p->y ? g_cues.screen.erase(it) : std::next(it);
    }
    g_cues.screen[{p->y, p->x}] = readPicture(*p);
}

// The cue texts of a subtitle page of a capture's teletext PID.
std::vector<std::string> subtitleCues(const std::string &path, u16 pid, u8 magazine, u8 bcdPage) {
    ST_Init();
    ST_EngineStages_T stages{};
    stages.teletextOsd = drawOrMark;
    module_SetTeletextStages(&stages);
    module_teletextSetRowSink(keepRow);
    TeletextEsInfo_T info{};
    info.kind = ST_TELETEXT_KIND;
    EXPECT_EQ(ST_TeletextSubtitleOpen(magazine, bcdPage, info), 0);
    const auto packets = capturePes(path, pid);
    for (size_t i = 0; i < packets.size(); ++i) {
        const Bytes &packet = packets[i];
        if (packet.size() > 45) module_teletextMainStage(packet.data() + 45, packet.size() - 45);
        if (i % kPacketsPerMarker != kPacketsPerMarker - 1 && i + 1 != packets.size()) continue;
        const int before = g_markers.load();
        auto *block = static_cast<u8 *>(module_MemoryAllocate(1));
        const ST_TeletextOsdMsg_T marker{kMarker, 0, 0, block};
        EXPECT_EQ(module_QueueSend(module_GetOsdQueue(), &marker), 0);
        EXPECT_TRUE(zeb::test::eventually([&] { return g_markers.load() > before; }, 5000));
    }
    std::lock_guard<std::mutex> guard(g_cues.lock);
    g_cues.close();
    return g_cues.done;
}

// The cue texts of a SubRip file.
std::vector<std::string> srtCues(const std::string &path) {
    std::istringstream in(zeb::test::readFile(path));
    std::vector<std::string> cues;
    std::string line, cue;
    int state = 0;  // 0 number, 1 times, 2 text
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            if (!cue.empty()) cues.push_back(cue);
            cue.clear();
            state = 0;
            continue;
        }
        if (state < 2) {
            ++state;
            continue;
        }
        cue += (cue.empty() ? "" : "\n") + line;
    }
    if (!cue.empty()) cues.push_back(cue);
    return cues;
}

TEST(TeletextSubtitleCaptures, FrenchSubtitlesOnPage889GiveTheNineCues) {
    ZEB_REQUIRE_STREAM(path, "fr-teletext-subtitles.ts");
    const std::string golden = zeb::test::streamPath("golden/fr-teletext-subtitles.p888.srt");
    EXPECT_EQ(subtitleCues(path, 1068, 8, 0x89), srtCues(golden));
}

TEST(TeletextSubtitleCaptures, SwedishSubtitlesOnPage691GiveTheGoldenText) {
    ZEB_REQUIRE_STREAM(path, "sat-tei-crc-cc-errors-teletext.ts");
    const std::string golden = zeb::test::streamPath("golden/sat-tei-crc-cc-errors-teletext.srt");
    EXPECT_EQ(subtitleCues(path, 62, 6, 0x91), srtCues(golden));
}

// Decodes a capture's teletext PID with teletext pages open; the row masks of pages 100 to 899.
std::vector<u32> storedRows(const std::string &path, u16 pid) {
    ST_Init();
    module_SetTeletextStages(nullptr);
    TeletextEsInfo_T info{};
    info.kind = ST_TELETEXT_KIND;
    EXPECT_EQ(ST_TeletextOpen(info), 0);
    for (const Bytes &packet : capturePes(path, pid)) {
        if (packet.size() > 45) module_teletextMainStage(packet.data() + 45, packet.size() - 45);
    }
    std::vector<u32> masks;
    std::vector<u8> units(TTX_STORED_ROWS * TTX_UNIT_SIZE);
    for (u32 number = 100; number <= 899; ++number) {
        u32 count = 0, rows = 0;
        module_teletextGetPage(units.data(), number / 100, number % 100, &count, &rows);
        masks.push_back(rows);
    }
    return masks;
}

TEST(TeletextSubtitleCaptures, TimeFillingHeadersStoreNothing) {
    ZEB_REQUIRE_STREAM(path, "au-dvbt-mpeg2-latm-teletext.ts");
    const std::vector<u32> rows = storedRows(path, 2316);
    for (u32 number = 100; number <= 899; ++number) EXPECT_EQ(rows[number - 100], 0u) << number;
}

// A damaged packet 31 of that capture reads as row 11 of magazine 8, which has had no good header.
TEST(TeletextSubtitleCaptures, ARowOfAMagazineWithoutHeaderIsNotStored) {
    ZEB_REQUIRE_STREAM(path, "sat-tei-crc-cc-errors-teletext.ts");
    const std::vector<u32> rows = storedRows(path, 62);
    EXPECT_EQ(rows[800 - 100], 0u);
    EXPECT_NE(rows[691 - 100], 0u) << "the subtitle page is stored";
}

}  // namespace
