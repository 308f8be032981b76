/*
 * Rewrites the free packets of a finished constant-rate transport stream, slot by slot, without
 * moving the others. buildMultiplex scans the stream, sets up the repeating tables and the
 * one-time PES as closures with a due time, then walks the packets once. Each free slot first
 * releases what is due into the Scheduler's queues, then takes one packet from them, or a null
 * packet. Due times and deadlines are PCR ticks. The closures run during that walk and refer to
 * locals of buildMultiplex, so those must live until it ends.
 */
#include "multiplexer.h"

#include "mux_si.h"
#include "si/tables.h"
#include "si/ts_packets.h"
#include "subtitle_cues.h"
#include "teletext_service.h"
#include "ts_packet.h"
#include "ts_scan.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace zeb::tsgen {

namespace {

// PCR counts at 27 MHz and PTS at 90 kHz, so one PTS tick is 300 PCR ticks; that is the 300 in the
// conversions below.
constexpr uint64_t kTicksPerMs = 27000;
constexpr uint64_t kTicksPerSecond = 27000000;

// Priority classes: a lower number is sent first.
enum Class { kPsi = 0, kPes = 1, kSi = 2, kSchedule = 3, kClasses = 4 };

// The packets of one group of sections or one PES, which leave in order; sent counts those already
// out.
struct Item {
    uint16_t pid;
    std::vector<TsPacket> packets;
    uint64_t due;                    // PCR at which it was released
    uint64_t deadline = UINT64_MAX;  // PCR by which the last packet must be out (PES)
    size_t sent = 0;
};

// Something sent again and again: its next due time and how to make its packets then.
struct Repeating {
    uint64_t next;
    uint64_t period;
    Class cls;
    // Called with the due time, not with the time of the free slot, which can be later.
    std::function<std::vector<Item>(uint64_t pcr)> make;
};

// A PES released once at a given time.
struct OneShot {
    uint64_t due;
    Class cls;
    std::function<Item(uint64_t pcr)> make;
};

// One first-in, first-out queue per class. Each slot is decided afresh, so items on different PIDs
// can interleave and a long schedule does not hold back a PAT.
class Scheduler {
public:
    void release(std::vector<Item> items, Class cls) {
        for (Item &i : items) queues_[cls].push_back(std::move(i));
    }

    // The next packet for a free slot at `pcr`, or nullptr.
    const TsPacket *take(uint64_t pcr, MultiplexReport &report) {
        for (int c = 0; c < kClasses; ++c) {
            std::deque<Item> &q = queues_[c];
            if (q.empty()) continue;
            Item &item = q.front();
            // Packets of two items of one PID never interleave: an item that has not started waits
            // while another class is in the middle of one on its PID.
            if (item.sent == 0) {
                auto busy = busy_.find(item.pid);
                // For example, a schedule item is half sent when present/following becomes due on
                // the same PID. kSi is then passed over although it ranks higher, and the schedule
                // item goes on until its last packet erases the entry. Only the head of a queue is
                // looked at, so a blocked head holds back its whole class.
                if (busy != busy_.end() && busy->second != c) continue;
                busy_[item.pid] = c;
            }
            // A copy, because pop_front below may destroy the item. The returned pointer refers to
            // it and holds good until the next call.
            out_ = item.packets[item.sent++];
            // Items of one PID can leave in another order than they were made (present/following
            // overtakes the schedule), so the continuity counter is set on the way out.
            uint8_t &continuity = continuity_[item.pid];
            // The counter is the low four bits of byte 3; the high four are kept. It runs per PID,
            // and 0 follows 15.
            out_[3] = static_cast<uint8_t>((out_[3] & 0xF0) | continuity);
            continuity = (continuity + 1) & 0x0F;
            if (item.sent == item.packets.size()) {
                // The min keeps the unsigned difference from wrapping should due lie after pcr.
                const double delayMs = static_cast<double>(pcr - std::min(pcr, item.due)) / kTicksPerMs;
                if (c != kPes) report.maxSiDelayMs = std::max(report.maxSiDelayMs, delayMs);
                if (item.deadline != UINT64_MAX) {
                    // Both sides become double before the subtraction, since a late packet must
                    // give a negative lead: 30 ms past the deadline gives -30, which
                    // buildMultiplex turns into an error at the end.
                    const double leadMs = (static_cast<double>(item.deadline) - static_cast<double>(pcr)) / kTicksPerMs;
                    report.maxPesLeadMs = std::min(report.maxPesLeadMs, leadMs);
                }
                busy_.erase(item.pid);
                q.pop_front();
            }
            return &out_;
        }
        return nullptr;
    }

private:
    std::deque<Item> queues_[kClasses];
    std::map<uint16_t, int> busy_;
    std::map<uint16_t, uint8_t> continuity_;
    TsPacket out_;
};

Item sectionItem(TsPacketizer &packetizer, const std::vector<Bytes> &sections, uint64_t pcr) {
    return {packetizer.pid(), packetizer.sections(sections), pcr};
}

}  // namespace

std::vector<uint8_t> buildMultiplex(const NetworkSpec &net, const MuxSpec &mux, int durationSeconds, UtcSeconds start,
                                    const std::vector<uint8_t> &ffmpegTs, const std::vector<SubtitleTexts> &subtitles,
                                    MultiplexReport *reportOut) {
    const TsScan scan = scanTransportStream(ffmpegTs.data(), ffmpegTs.size());
    const std::optional<uint64_t> firstPts = scan.firstPts();
    if (!firstPts) throw std::runtime_error("no presentation time in ffmpeg's multiplex");
    const MuxSi si(net, mux, scan, start);
    const uint64_t pcrStart = scan.pcrAt(0, mux.muxrate);
    const uint64_t ptsBase = *firstPts;
    // Whole seconds since the first packet, added to start: 67500000 ticks after pcrStart are 2.5
    // s and give start + 2. A PCR before pcrStart gives start itself.
    auto utcAt = [&](uint64_t pcr) { return start + static_cast<UtcSeconds>((pcr - std::min(pcr, pcrStart)) / kTicksPerSecond); };

    // Packets of ffmpeg's own tables and its null packets are free room.
    std::set<uint16_t> freePids{kPatPid, kSdtPid, kNullPid};
    for (const ScannedProgram &p : scan.programs) freePids.insert(p.pmtPid);
    // The PIDs our own packets may use. An ffmpeg stream on one of them would mix with ours under
    // two unrelated continuity counters, so the check below refuses it before any packet is
    // written.
    std::set<uint16_t> ours{kPatPid, kNitPid, kSdtPid, kEitPid, kTdtPid};
    for (const PmtSection &p : si.pmts()) ours.insert(p.pid);
    for (const ServiceSpec *s : net.servicesOf(mux)) {
        for (const DvbSubtitleSpec &d : s->subtitles) ours.insert(d.pid);
        if (s->teletext) ours.insert(s->teletext->pid);
    }
    for (const ScannedProgram &p : scan.programs)
        for (const ScannedStream &st : p.streams)
            if (ours.count(st.pid)) throw std::runtime_error("ffmpeg put a stream on PID " + std::to_string(st.pid) + ", which the SI needs");

    std::map<uint16_t, std::unique_ptr<TsPacketizer>> packetizers;
    // One packetizer per PID, made on first use and then shared by whatever is sent on that PID,
    // such as TDT and TOT.
    auto packetizer = [&](uint16_t pid) -> TsPacketizer & {
        auto &p = packetizers[pid];
        if (!p) p = std::make_unique<TsPacketizer>(pid);
        return *p;
    };

    // The tables, staggered a little at the start so the first of each comes early and in order.
    std::vector<Repeating> repeating;
    // The first due time is the offset and the period is added from there: the SDT, with 10 and
    // 1000, is due at 10, 1010 and 2010 ms after pcrStart.
    auto every = [&](uint64_t offsetMs, uint64_t periodMs, Class cls, std::function<std::vector<Item>(uint64_t)> make) {
        repeating.push_back({pcrStart + offsetMs * kTicksPerMs, periodMs * kTicksPerMs, cls, std::move(make)});
    };
    every(0, 100, kPsi, [&](uint64_t pcr) { return std::vector<Item>{sectionItem(packetizer(kPatPid), si.pat(), pcr)}; });
    // pmt is captured by value because the loop variable is gone when the closure runs.
    for (const PmtSection &pmt : si.pmts())
        every(2, 100, kPsi, [&, pmt](uint64_t pcr) { return std::vector<Item>{sectionItem(packetizer(pmt.pid), {pmt.section}, pcr)}; });
    if (mux.sdtAndNit) {
        every(5, 1000, kSi, [&](uint64_t pcr) { return std::vector<Item>{sectionItem(packetizer(kNitPid), si.nit(), pcr)}; });
        every(10, 1000, kSi, [&](uint64_t pcr) { return std::vector<Item>{sectionItem(packetizer(kSdtPid), si.sdt(), pcr)}; });
    }
    every(15, 1000, kSi, [&](uint64_t pcr) {
        std::vector<Item> items;
        for (const SectionGroup &g : si.eitPresentFollowing()) items.push_back(sectionItem(packetizer(g.pid), g.sections, pcr));
        return items;
    });
    // The time in the table is that of its due moment; a wait in the queue is not added. Class
    // kPsi keeps that wait short by going ahead of PES and the other tables.
    every(20, 5000, kPsi, [&](uint64_t pcr) { return std::vector<Item>{sectionItem(packetizer(kTdtPid), {si.tdt(utcAt(pcr))}, pcr)}; });
    every(25, 5000, kPsi, [&](uint64_t pcr) { return std::vector<Item>{sectionItem(packetizer(kTdtPid), {si.tot(utcAt(pcr))}, pcr)}; });
    auto schedule = [&](const std::vector<SectionGroup> &groups) {
        return [&](uint64_t pcr) {
            std::vector<Item> items;
            for (const SectionGroup &g : groups) items.push_back(sectionItem(packetizer(g.pid), g.sections, pcr));
            return items;
        };
    };
    every(30, 10000, kSchedule, schedule(si.nearSchedule()));
    every(35, 30000, kSchedule, schedule(si.farSchedule()));

    // Teletext frames and subtitle display sets, timed by their PTS on the programmes' clock.
    std::vector<OneShot> shots;
    std::vector<std::unique_ptr<TeletextService>> teletexts;
    // ffmpeg sends large pictures ahead at the full muxrate and leaves no free room for up to some
    // 350 ms, so teletext and subtitles go out well ahead of their time.
    const uint64_t leadTicks = 600 * kTicksPerMs;
    for (const ServiceSpec *s : net.servicesOf(mux)) {
        if (!s->teletext) continue;
        teletexts.push_back(std::make_unique<TeletextService>(*s, *s->teletext, durationSeconds));
        TeletextService *service = teletexts.back().get();
        const uint16_t pid = s->teletext->pid;
        for (int frame = 0; frame < durationSeconds * 25; ++frame) {
            // 25 frames a second are 3600 PTS ticks each, so frame 50 lies 180000 ticks, or 2 s,
            // after ptsBase.
            const uint64_t pts = ptsBase + static_cast<uint64_t>(frame) * 3600;
            // The min stops the due time at 0 when the PTS is less than the lead. The frame is
            // built only on release, and releases follow the frame order, so nextFrame is called
            // with rising times. The 0 given as due is replaced in the packet loop; pts * 300 is
            // the deadline.
            shots.push_back({pts * 300 - std::min(pts * 300, leadTicks), kPes, [&, service, pid, pts, frame](uint64_t) {
                                 const UtcSeconds utc = utcAt(pts * 300);
                                 const UtcSeconds local = utc + centralEuropeanOffset(utc).offsetMinutes * 60;
                                 Item item{pid, packetizer(pid).pes(teletext::buildPes(pts, service->nextFrame(frame / 25.0, local))), 0,
                                           pts * 300};
                                 return item;
                             }});
        }
    }
    std::vector<std::unique_ptr<DvbSubtitleEncoder>> encoders;
    for (const SubtitleTexts &texts : subtitles) {
        const VideoSpec &video = *texts.service->video;
        encoders.push_back(std::make_unique<DvbSubtitleEncoder>(video.width, video.height));
        DvbSubtitleEncoder *encoder = encoders.back().get();
        const uint16_t pid = texts.stream->pid;
        const std::vector<SubtitleCue> cues = subtitleCues(durationSeconds);
        if (texts.cues.size() < cues.size()) throw std::runtime_error("too few subtitle pictures");
        for (size_t i = 0; i < cues.size(); ++i) {
            const GreyBitmap *bitmap = &texts.cues[i];
            // Centred, with a sixteenth of the picture height left free below: a 480 x 64 bitmap
            // on 720 x 576 video goes to x = 120 and y = 576 - 64 - 36 = 476.
            const int x = (video.width - bitmap->width) / 2;
            const int y = video.height - bitmap->height - video.height / 16;
            // Each cue gives two PES, one that shows the bitmap at its start and one that clears
            // it at its end.
            for (bool show : {true, false}) {
                const uint64_t pts = ptsBase + static_cast<uint64_t>((show ? cues[i].start : cues[i].end) * 90000);
                // Subtitles get twice the teletext lead, 1200 ms.
                const uint64_t due = pts * 300 - std::min(pts * 300, 2 * leadTicks);
                shots.push_back({due, kPes, [&, encoder, bitmap, x, y, pid, pts, show](uint64_t) {
                                     const Bytes segments = show ? encoder->show(*bitmap, x, y, 4) : encoder->clear();
                                     return Item{pid, packetizer(pid).pes(buildDvbSubtitlePes(pts, segments)), 0, pts * 300};
                                 }});
            }
        }
    }
    // Stable, so entries due together keep the order they were added in. Where one cue ends as the
    // next starts, the clear stays ahead of the next show, and the encoder is called in that order
    // too.
    std::stable_sort(shots.begin(), shots.end(), [](const OneShot &a, const OneShot &b) { return a.due < b.due; });

    MultiplexReport report;
    report.packets = scan.packetCount;
    Scheduler scheduler;
    size_t nextShot = 0;
    std::vector<uint8_t> out(ffmpegTs.size());
    for (size_t i = 0; i < scan.packetCount; ++i) {
        const uint8_t *in = ffmpegTs.data() + i * kTsPacketSize;
        uint8_t *to = out.data() + i * kTsPacketSize;
        const uint16_t pid = zeb::ts::TsPacketView(in).pid();
        if (!freePids.count(pid)) {
            std::memcpy(to, in, kTsPacketSize);
            continue;
        }
        ++report.freePackets;
        const uint64_t pcr = scan.pcrAt(i, mux.muxrate);
        for (Repeating &r : repeating)
            while (r.next <= pcr) {
                std::vector<Item> items = r.make(r.next);
                for (Item &item : items) item.due = r.next;
                scheduler.release(std::move(items), r.cls);
                r.next += r.period;
            }
        // shots is sorted by due time, so one index is enough and each entry is made once.
        while (nextShot < shots.size() && shots[nextShot].due <= pcr) {
            Item item = shots[nextShot].make(shots[nextShot].due);
            item.due = shots[nextShot].due;
            std::vector<Item> one;
            one.push_back(std::move(item));
            scheduler.release(std::move(one), shots[nextShot].cls);
            ++nextShot;
        }
        // Taken after the releases, so an item that has just become due can use this very slot.
        // Each free slot carries one packet at most, and a null packet fills it when take finds
        // nothing to send.
        const TsPacket *packet = scheduler.take(pcr, report);
        if (packet) ++report.insertedPackets;
        const TsPacket null = nullPacket();
        std::memcpy(to, packet ? packet->data() : null.data(), kTsPacketSize);
    }
    // Without any PES sent the lead is still its initial 1e9, so a multiplex without teletext and
    // subtitles passes. A lead of exactly 0 passes as well.
    if (report.maxPesLeadMs < 0)
        throw std::runtime_error("mux '" + mux.name + "': teletext or subtitles arrive " + std::to_string(-report.maxPesLeadMs) +
                                 " ms after their time; raise the muxrate");
    // The caller's report may be null, and it is left untouched when an exception is thrown.
    if (reportOut) *reportOut = report;
    return out;
}

}  // namespace zeb::tsgen
