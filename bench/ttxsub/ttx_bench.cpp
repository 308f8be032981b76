// Teletext decoding and page drawing against libzvbi on the same data.
//
// Units: every data unit of the four teletext captures, PES packet by PES packet, decoded into the
// page store by the main task's decoder (teletext pages open), beside libzvbi's vbi_decode of the
// same units as sliced lines with a page event handler registered.
// Pages: every page of the French capture, drawn from the store through the OSD task's page path
// into the planes handed to DrawBitmap (the host copies them), beside libzvbi's vbi_fetch_vt_page
// and vbi_draw_vt_page_region of each page it completed.
// Whole job: per capture, the store emptied, every unit decoded and then every page it holds drawn,
// as above, beside libzvbi with its cache dropped, every unit decoded and every page it completed
// fetched and drawn (vbi_draw_vt_page). This is the figure to compare: storing the raw units alone
// is cheaper than libzvbi's decode, because our decode of the rows happens when a page is drawn.
// The work runs on the benchmark's thread; the component's tasks only give back what reaches them.
// The two sides of each figure run in turns, five times each; the best turn counts.

#include <libzvbi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench_report.h"
#include "st_teletext.h"
#include "ttx_captures.h"

namespace {

constexpr int kRuns = 5;
constexpr double kMinSeconds = 0.3;

struct Capture {
    const char *file;
    u16 pid;
};
constexpr Capture kCaptures[] = {{"it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts", 576}, {"it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts", 577},
                                 {"it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts", 578}, {"it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts", 599},
                                 {"fr-teletext-subtitles.ts", 1068},             {"au-dvbt-mpeg2-latm-teletext.ts", 2316},
                                 {"sat-tei-crc-cc-errors-teletext.ts", 62}};
constexpr size_t kFrench = 4;

// One PES packet: its payload from the data_identifier on, and its units as sliced lines.
struct Packet {
    std::vector<u8> payload;
    std::vector<vbi_sliced> lines;
    u64 units = 0;
};

std::string streamsDir() {
    const char *dir = std::getenv("ZEB_STREAMS_DIR");
    return dir && *dir ? dir : ZEB_STREAMS_DIR;
}

u8 reverse(u8 b) {
    u8 r = 0;
    for (int i = 0; i < 8; ++i) r |= static_cast<u8>(((b >> i) & 1) << (7 - i));
    return r;
}

std::vector<Packet> packetsOf(const Capture &capture) {
    std::vector<Packet> out;
    for (const auto &pes : ttxtest::capturePes(streamsDir() + "/" + capture.file, capture.pid)) {
        if (pes.size() < 9 || pes[3] != 0xBD || pes.size() <= 9u + pes[8]) continue;
        Packet packet;
        packet.payload.assign(pes.begin() + 9 + pes[8], pes.end());
        for (size_t at = 1; at + 2 <= packet.payload.size(); at += 2u + packet.payload[at + 1]) {
            const u8 *unit = &packet.payload[at];
            if ((unit[0] != 0x02 && unit[0] != 0x03) || unit[1] != 44 || at + TTX_UNIT_SIZE > packet.payload.size()) continue;
            vbi_sliced line{};
            line.id = VBI_SLICED_TELETEXT_B;
            line.line = unit[2] & 0x1F;
            for (int i = 0; i < 42; ++i) line.data[i] = reverse(unit[4 + i]);
            packet.lines.push_back(line);
            ++packet.units;
        }
        out.push_back(std::move(packet));
    }
    return out;
}

// Best rate (items per second) of each of two loops, run in turns so that both see the same load
// of the machine; each turn repeats its loop until it has run kMinSeconds.
template <typename WorkA, typename WorkB>
std::pair<double, double> rates(u64 itemsA, WorkA workA, u64 itemsB, WorkB workB) {
    auto turn = [](u64 items, auto &work) {
        u64 passes = 0;
        const double seconds = zeb::bench::seconds([&] {
            const auto start = std::chrono::steady_clock::now();
            do {
                work();
                ++passes;
            } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kMinSeconds);
        });
        return static_cast<double>(items * passes) / seconds;
    };
    std::pair<double, double> best{0, 0};
    for (int run = 0; run < kRuns; ++run) {
        best.first = std::max(best.first, turn(itemsA, workA));
        best.second = std::max(best.second, turn(itemsB, workB));
    }
    return best;
}

void noPageHandler(vbi_event *, void *) {}
void keepPage(vbi_event *event, void *user) {
    static_cast<std::set<std::pair<int, int>> *>(user)->insert({event->ev.ttx_page.pgno, event->ev.ttx_page.subno});
}

std::vector<u8> g_hostCopy(TTX_PLANE_SIZE * 2);
void copyPlanes(void *, u16, u16, u16, u16, const Bitmap_T *bitmap) {
    const size_t bytes = std::min<size_t>(bitmap->width * bitmap->height, TTX_PLANE_SIZE);
    std::memcpy(g_hostCopy.data(), bitmap->colourPlane, bytes);
    std::memcpy(g_hostCopy.data() + TTX_PLANE_SIZE, bitmap->foregroundPlane, bytes);
}

// The pages of one capture on both sides, found by a pass of each decoder: ours by page number as
// the OSD path asks for them, libzvbi's by number (its newest subpage is drawn).
struct CapturePages {
    std::vector<u32> ours;
    std::vector<int> theirs;
};

u32 storedPage(u32 number, std::vector<u8> &units) {
    u32 count = 0, rows = 0;
    module_teletextGetPage(units.data(), number / 100, number % 100, &count, &rows);
    return count;
}

void drawOurs(u32 number, std::vector<u8> &units) {
    const u32 count = storedPage(number, units);
    if (count < 2) return;
    const ST_TeletextOsdMsg_T msg{2, 1, count, units.data()};
    module_teletextOsdStage(&msg);
}

void drawTheirs(vbi_decoder *zvbi, int pgno, std::vector<uint32_t> &canvas) {
    vbi_page pg;
    if (!vbi_fetch_vt_page(zvbi, &pg, pgno, VBI_ANY_SUBNO, VBI_WST_LEVEL_1, 25, FALSE)) return;
    vbi_draw_vt_page(&pg, VBI_PIXFMT_RGBA32_LE, canvas.data(), TRUE, TRUE);
    vbi_unref_page(&pg);
}

void decodeTheirs(vbi_decoder *zvbi, const std::vector<Packet> &packets, double &time) {
    for (const Packet &p : packets) {
        time += 0.04;
        vbi_decode(zvbi, const_cast<vbi_sliced *>(p.lines.data()), static_cast<int>(p.lines.size()), time);
    }
}

void keepPageNumber(vbi_event *event, void *user) {
    static_cast<std::set<int> *>(user)->insert(event->ev.ttx_page.pgno);
}

}  // namespace

int main() {
    std::vector<std::vector<Packet>> captures;
    u64 units = 0;
    for (const Capture &capture : kCaptures) {
        captures.push_back(packetsOf(capture));
        for (const Packet &p : captures.back()) units += p.units;
    }
    if (units == 0) {
        // No figure: a run that measured nothing must not pass for one that did.
        std::printf("ttx_bench: skipped, no teletext units: captures not found in %s\n", streamsDir().c_str());
        return 1;
    }
    static int host;
    ST_RegisterDrawBitmap(&host, copyPlanes);
    ST_Init();
    module_SetTeletextStages(nullptr);
    TeletextEsInfo_T info{};
    info.kind = ST_TELETEXT_KIND;
    ST_TeletextOpen(info);

    double time = 0;
    vbi_decoder *zvbi = vbi_decoder_new();
    vbi_event_handler_register(zvbi, VBI_EVENT_TTX_PAGE, noPageHandler, nullptr);
    const auto [ttxUnits, zvbiUnits] = rates(
        units,
        [&] {
            for (const auto &packets : captures) {
                for (const Packet &p : packets) module_teletextMainStage(p.payload.data(), p.payload.size());
            }
        },
        units,
        [&] {
            for (const auto &packets : captures) {
                for (const Packet &p : packets) {
                    time += 0.04;
                    vbi_decode(zvbi, const_cast<vbi_sliced *>(p.lines.data()), static_cast<int>(p.lines.size()), time);
                }
            }
        });
    vbi_decoder_delete(zvbi);

    // The French capture's pages, in both stores.
    teletextClearBuffer();
    zvbi = vbi_decoder_new();
    std::set<std::pair<int, int>> completed;
    vbi_event_handler_register(zvbi, VBI_EVENT_TTX_PAGE, keepPage, &completed);
    for (const Packet &p : captures[kFrench]) {
        module_teletextMainStage(p.payload.data(), p.payload.size());
        time += 0.04;
        vbi_decode(zvbi, const_cast<vbi_sliced *>(p.lines.data()), static_cast<int>(p.lines.size()), time);
    }
    std::vector<std::vector<u8>> pages;
    std::vector<u32> counts;
    for (u32 number = 100; number <= 899; ++number) {
        std::vector<u8> unitsOfPage(TTX_STORED_ROWS * TTX_UNIT_SIZE);
        u32 count = 0, rows = 0;
        module_teletextGetPage(unitsOfPage.data(), number / 100, number % 100, &count, &rows);
        if (count < 2) continue;
        pages.push_back(std::move(unitsOfPage));
        counts.push_back(count);
    }
    std::vector<uint32_t> canvas(41 * 12 * 25 * 10);
    const auto [ttxPages, zvbiPages] = rates(
        pages.size(),
        [&] {
            for (size_t i = 0; i < pages.size(); ++i) {
                const ST_TeletextOsdMsg_T msg{2, 1, counts[i], pages[i].data()};
                module_teletextOsdStage(&msg);
            }
        },
        completed.size(),
        [&] {
            for (const auto &page : completed) {
                vbi_page pg;
                if (!vbi_fetch_vt_page(zvbi, &pg, page.first, page.second, VBI_WST_LEVEL_1, 25, FALSE)) continue;
                vbi_draw_vt_page_region(&pg, VBI_PIXFMT_RGBA32_LE, canvas.data(), pg.columns * 12 * 4, 0, 0, pg.columns,
                                        pg.rows, TRUE, TRUE);
                vbi_unref_page(&pg);
            }
        });
    vbi_decoder_delete(zvbi);

    // Whole job, capture by capture.
    std::vector<CapturePages> found(captures.size());
    std::vector<vbi_decoder *> decoders;
    std::vector<u8> pageUnits(TTX_STORED_ROWS * TTX_UNIT_SIZE);
    std::vector<uint32_t> page(41 * 12 * 25 * 10);
    size_t ourPages = 0, theirPages = 0;
    for (size_t c = 0; c < captures.size(); ++c) {
        teletextClearBuffer();
        for (const Packet &p : captures[c]) module_teletextMainStage(p.payload.data(), p.payload.size());
        for (u32 number = 100; number <= 899; ++number) {
            if (storedPage(number, pageUnits) >= 2) found[c].ours.push_back(number);
        }
        std::set<int> numbers;
        decoders.push_back(vbi_decoder_new());
        vbi_event_handler_register(decoders.back(), VBI_EVENT_TTX_PAGE, keepPageNumber, &numbers);
        decodeTheirs(decoders.back(), captures[c], time);
        vbi_event_handler_unregister(decoders.back(), keepPageNumber, &numbers);
        vbi_event_handler_register(decoders.back(), VBI_EVENT_TTX_PAGE, noPageHandler, nullptr);
        found[c].theirs.assign(numbers.begin(), numbers.end());
        ourPages += found[c].ours.size();
        theirPages += found[c].theirs.size();
    }
    const auto [ttxJobs, zvbiJobs] = rates(
        1,
        [&] {
            for (size_t c = 0; c < captures.size(); ++c) {
                teletextClearBuffer();
                for (const Packet &p : captures[c]) module_teletextMainStage(p.payload.data(), p.payload.size());
                for (u32 number : found[c].ours) drawOurs(number, pageUnits);
            }
        },
        1,
        [&] {
            for (size_t c = 0; c < captures.size(); ++c) {
                vbi_channel_switched(decoders[c], 0);
                decodeTheirs(decoders[c], captures[c], time);
                for (int pgno : found[c].theirs) drawTheirs(decoders[c], pgno, page);
            }
        });
    for (vbi_decoder *d : decoders) vbi_decoder_delete(d);

    zeb::bench::report("ttx_job_pages", static_cast<double>(ourPages), "pages");
    zeb::bench::report("zvbi_job_pages", static_cast<double>(theirPages), "pages");
    zeb::bench::report("ttx_decode_draw_ms", 1000 / ttxJobs, "ms");
    zeb::bench::report("zvbi_decode_draw_ms", 1000 / zvbiJobs, "ms");
    std::printf("ttx_decode_draw_ratio: %.2f x\n", ttxJobs / zvbiJobs);
    zeb::bench::report("ttx_units", static_cast<double>(units), "units");
    zeb::bench::report("ttx_units_per_s", ttxUnits, "units/s");
    zeb::bench::report("zvbi_units_per_s", zvbiUnits, "units/s");
    std::printf("ttx_decode_ratio: %.2f x\n", ttxUnits / zvbiUnits);
    zeb::bench::report("ttx_pages", static_cast<double>(pages.size()), "pages");
    zeb::bench::report("ttx_pages_per_s", ttxPages, "pages/s");
    zeb::bench::report("zvbi_pages_per_s", zvbiPages, "pages/s");
    std::printf("ttx_render_ratio: %.2f x\n", ttxPages / zvbiPages);
    return 0;
}
