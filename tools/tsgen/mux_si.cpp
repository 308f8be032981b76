/*
 * Builds the PSI/SI sections of one multiplex from the network description and a scan of what
 * ffmpeg muxed. The constructor does nearly all the work: PAT and PMTs, then NIT, SDT and the
 * EITs, kept in members that the getters hand out unchanged. Stream types and PCR PIDs come from
 * the scan; languages, names, subtitles and teletext come from the description. TDT and TOT depend
 * on the time of sending, so they are built on each call. The code relies on the cross-checks in
 * parseNetworkDescription and does not repeat them.
 */
#include "mux_si.h"

#include "programme_plan.h"
#include "si/descriptors.h"
#include "si/tables.h"

#include <stdexcept>

namespace zeb::tsgen {

namespace {

std::vector<Bytes> deliveryDescriptors(const NetworkSpec &net, const MuxSpec &m) {
    std::vector<desc::ServiceListEntry> list;
    std::vector<desc::LogicalChannel> channels;
    for (const ServiceSpec *s : net.servicesOf(m)) {
        list.push_back({s->serviceId, s->serviceType});
        // This tests whether a number was given, not its value, so an lcn of 0 still makes an
        // entry.
        if (s->lcn) channels.push_back({s->serviceId, s->visible, *s->lcn});
    }
    std::vector<Bytes> out{desc::serviceList(list)};
    // The parser caps the frequency at 1000000 kHz, so the product is at most 1000000000 and fits
    // in 32 bits.
    const uint32_t hz = m.frequencyKhz * 1000;
    if (m.system == DeliverySystem::DvbT) {
        desc::TerrestrialDelivery d;
        d.centreFrequencyHz = hz;
        d.bandwidth = desc::bandwidthCode(m.bandwidthMhz, false);
        out.push_back(desc::terrestrialDelivery(d));
    } else {
        desc::T2Delivery d;
        d.plpId = m.plpId;
        d.t2SystemId = m.t2SystemId;
        d.bandwidth = desc::bandwidthCode(m.bandwidthMhz, true);
        d.cells.push_back({m.cellId, {hz}});
        out.push_back(desc::t2Delivery(d));
    }
    if (!channels.empty()) out.push_back(desc::logicalChannels(channels));
    return out;
}

// Lists the PMT streams in the order video, audio, subtitles, teletext. Video and audio must be in
// the scan; subtitles and teletext are not looked up there.
std::vector<PmtStream> ownStreams(const ServiceSpec &s, const ScannedProgram &program) {
    auto typeOf = [&](uint16_t pid, uint8_t expected, const char *what) {
        for (const ScannedStream &st : program.streams)
            if (st.pid == pid) {
                // MPEG audio may be 0x03 or 0x04. The scanned value is returned, not the expected
                // one, so the new PMT says 0x04 where ffmpeg did.
                if (st.streamType != expected && !(expected == 0x03 && st.streamType == 0x04))
                    throw std::runtime_error(std::string(what) + " on PID " + std::to_string(pid) + " came out as stream_type " +
                                             std::to_string(st.streamType));
                return st.streamType;
            }
        throw std::runtime_error(std::string(what) + " on PID " + std::to_string(pid) + " is missing from ffmpeg's multiplex");
    };
    std::vector<PmtStream> streams;
    if (s.video) streams.push_back({typeOf(s.video->pid, MuxSi::streamType(s.video->codec), "video"), s.video->pid, {}});
    for (const AudioSpec &a : s.audio) {
        std::vector<Bytes> d{desc::iso639Language({{a.language, a.audioType}})};
        // AC-3 and E-AC-3 share stream_type 0x06 with subtitles and teletext, so this descriptor
        // is what tells a receiver which one it has.
        if (a.codec == AudioCodec::Ac3) d.push_back(desc::ac3());
        if (a.codec == AudioCodec::Eac3) d.push_back(desc::enhancedAc3());
        streams.push_back({typeOf(a.pid, MuxSi::streamType(a.codec), "audio"), a.pid, d});
    }
    for (const DvbSubtitleSpec &d : s.subtitles) {
        // Reading the width needs a video stream; check() refuses subtitles without one.
        const bool hd = s.video->width >= 1280;
        // HD pictures add 4 to the type: normal subtitles go from 0x10 to 0x14, those for the hard
        // of hearing from 0x20 to 0x24.
        const uint8_t type = static_cast<uint8_t>((d.hardOfHearing ? 0x20 : 0x10) + (hd ? 4 : 0));
        streams.push_back({0x06, d.pid, {desc::subtitling({{d.language, type, 1, 1}})}});
    }
    if (s.teletext) {
        std::vector<desc::TeletextPage> pages{{s.teletext->language, 1, 1, 0x00}};
        // The page is split into its magazine and two BCD digits: 350 gives magazine 3 and 0x50.
        // Page 0 means no subtitle page and adds no entry.
        if (int p = s.teletext->subtitlePage)
            pages.push_back({s.teletext->language, 2, static_cast<uint8_t>(p / 100), static_cast<uint8_t>((p / 10 % 10) << 4 | p % 10)});
        streams.push_back({0x06, s.teletext->pid, {desc::teletext(pages)}});
    }
    return streams;
}

// The offset and its next change follow Central European time whatever the country; the country
// code only labels the entry.
std::vector<Bytes> localTimeOffsets(const std::string &country, UtcSeconds utc) {
    const CentralEuropeanOffset o = centralEuropeanOffset(utc);
    return {desc::localTimeOffset({{country, 0, o.offsetMinutes, o.nextChange, o.nextOffsetMinutes}})};
}

}  // namespace

uint8_t MuxSi::streamType(VideoCodec codec) {
    switch (codec) {
        case VideoCodec::Mpeg2: return 0x02;
        case VideoCodec::H264: return 0x1B;
        case VideoCodec::Hevc:
        case VideoCodec::Hevc10: return 0x24;
    }
    return 0;
}

uint8_t MuxSi::streamType(AudioCodec codec) {
    switch (codec) {
        case AudioCodec::Mp2: return 0x03;
        case AudioCodec::AacLatm: return 0x11;
        case AudioCodec::Ac3:
        case AudioCodec::Eac3: return 0x06;
    }
    return 0;
}

// net is kept by reference and read again by tot(), so it must outlive this object; mux and scan
// are used only during construction.
MuxSi::MuxSi(const NetworkSpec &net, const MuxSpec &mux, const TsScan &scan, UtcSeconds start) : net_(net) {
    const std::vector<const ServiceSpec *> services = net.servicesOf(mux);

    std::vector<PatProgram> programs{{0, kNitPid}};
    struct Built {
        uint16_t pcrPid;
        std::vector<PmtStream> streams;
    };
    auto build = [&](const ServiceSpec &s) -> Built {
        const ScannedProgram *program = scan.program(s.serviceId);
        if (!program) throw std::runtime_error("service " + std::to_string(s.serviceId) + " is missing from ffmpeg's multiplex");
        return {program->pcrPid, ownStreams(s, *program)};
    };
    for (const ServiceSpec *s : services) {
        programs.push_back({s->serviceId, s->pmtPid});
        // A sharing service gets its own PMT, with its own id and PID, but the PCR PID and streams
        // of the other service. check() has made sure that the other service exists, so the
        // pointer is not null.
        const Built b = build(s->sharesStreamsOf ? *net.findService(*s->sharesStreamsOf) : *s);
        pmts_.push_back({s->pmtPid, buildPmt(s->serviceId, 0, b.pcrPid, {}, b.streams)});
    }
    pat_ = buildPat(mux.transportStreamId, 0, programs);

    std::vector<NitTransportStream> streams;
    for (const MuxSpec &m : net.muxes) streams.push_back({m.transportStreamId, net.originalNetworkId, deliveryDescriptors(net, m)});
    nit_ = buildNit(true, net.networkId, 0, {desc::networkName(net.name, net.nameCoding)}, streams);

    std::vector<SdtService> sdt;
    for (const ServiceSpec *s : services) {
        SdtService entry;
        entry.serviceId = s->serviceId;
        entry.descriptors.push_back(desc::service(s->serviceType, s->provider, s->name, s->nameCoding));
        sdt.push_back(entry);
    }
    sdt_ = buildSdt(true, mux.transportStreamId, net.originalNetworkId, 0, sdt);

    // EIT actual for this multiplex's services, EIT other (0x4F, 0x60..) for those of the others.
    const UtcSeconds midnight = utcMidnight(start);
    for (const MuxSpec &m : net.muxes) {
        const bool actual = m.name == mux.name;
        for (const ServiceSpec *s : net.servicesOf(m)) {
            auto toEvent = [&](const PlannedEvent &e, uint8_t running) {
                return EitEvent{e.eventId, e.start, e.durationSeconds, running, false, eventDescriptors(*s, e)};
            };
            // Versions follow the content: present/following changes with the present event, the
            // schedule with the day it starts on.
            const PresentFollowing pf = presentFollowing(*s, start);
            // version_number has five bits, so the event id is reduced modulo 32: event 37 gives
            // version 5.
            const EitService pfId{s->serviceId, m.transportStreamId, net.originalNetworkId,
                                  static_cast<uint8_t>(pf.present.eventId & 0x1F), actual};
            eitPf_.push_back({kEitPid, buildEitPresentFollowing(pfId, toEvent(pf.present, 4), toEvent(pf.following, 1))});
            const EitService id{s->serviceId, m.transportStreamId, net.originalNetworkId,
                                static_cast<uint8_t>(modifiedJulianDate(start) & 0x1F), actual};

            std::vector<EitEvent> events;
            for (const PlannedEvent &e : planEvents(*s, midnight, midnight + kScheduleDays * kSecondsPerDay)) events.push_back(toEvent(e, 0));
            const std::vector<std::vector<Bytes>> tables = buildEitSchedule(id, start, events);
            for (size_t t = 0; t < tables.size(); ++t) {
                // Group each segment's sections: section_number / 8 is the segment.
                std::vector<SectionGroup> &to = t == 0 ? nearSchedule_ : farSchedule_;
                int segment = -1;
                for (const Bytes &section : tables[t]) {
                    // Byte 6 is section_number: 0 to 7 give segment 0, 8 to 15 segment 1. A group
                    // starts at each change, so the sections of a segment must be adjacent in the
                    // table; -1 makes the first section open a group.
                    if (section[6] / 8 != segment) {
                        segment = section[6] / 8;
                        to.push_back({kEitPid, {}});
                    }
                    to.back().sections.push_back(section);
                }
            }
        }
    }
}

Bytes MuxSi::tdt(UtcSeconds utc) const { return buildTdt(utc); }

Bytes MuxSi::tot(UtcSeconds utc) const { return buildTot(utc, localTimeOffsets(net_.country, utc)); }

}  // namespace zeb::tsgen
