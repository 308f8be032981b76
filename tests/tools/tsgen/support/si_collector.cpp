/*
 * Sends transport packets through libdvbpsi and keeps every decoded table as a plain copy in the
 * collector's vectors. push() picks a handle by PID, and libdvbpsi calls back from within that
 * push when a table is complete. The PAT callback creates the PMT handles, so PMT packets that
 * come before their PAT are dropped. The other SI PIDs go through demultiplexers, which ask for a
 * decoder when a new subtable turns up. The functions at the end turn descriptors and MJD/BCD
 * times into values that tests can compare.
 */
#include "si_collector.h"

#include <dvbpsi/demux.h>
#include <dvbpsi/dr_4e.h>
#include <dvbpsi/eit.h>
#include <dvbpsi/nit.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/pmt.h>
#include <dvbpsi/psi.h>
#include <dvbpsi/sdt.h>
#include <dvbpsi/tot.h>

#include <cstdio>
#include <map>
#include <set>

#include "ts_packet.h"

namespace zeb::test {

namespace {

// Set only while push() is inside libdvbpsi, so messages raised during setup or teardown are not
// recorded. Being thread-local, it keeps collectors on different threads apart.
thread_local SiCollector *g_current = nullptr;  // libdvbpsi's message callback carries no user data

void onMessage(dvbpsi_t *, const dvbpsi_msg_level_t level, const char *msg) {
    // libdvbpsi gives more severe messages lower numbers, so this keeps errors and warnings and
    // drops debug output.
    if (g_current && level <= DVBPSI_MSG_WARN) g_current->errors.push_back(msg);
}

// Copies the bytes of a linked descriptor list, because the callers delete the table that owns it
// right afterwards. A null list gives an empty vector.
std::vector<RawDescriptor> copyDescriptors(const dvbpsi_descriptor_t *d) {
    std::vector<RawDescriptor> out;
    for (; d; d = d->p_next) out.push_back({d->i_tag, std::vector<uint8_t>(d->p_data, d->p_data + d->i_length)});
    return out;
}

}  // namespace

// Also serves as the user data of the libdvbpsi callbacks. Its address must therefore stay the
// same for the collector's whole life, which holding it by unique_ptr ensures.
struct SiCollector::Handles {
    SiCollector *owner = nullptr;
    dvbpsi_t *pat = nullptr;
    std::map<uint16_t, dvbpsi_t *> pmts;  // by PID
    std::map<uint16_t, dvbpsi_t *> demuxed;  // NIT, SDT, EIT, TDT/TOT PIDs

    static void onPat(void *data, dvbpsi_pat_t *pat) {
        auto *self = static_cast<Handles *>(data);
        DecodedPat out{pat->i_ts_id, {}};
        for (dvbpsi_pat_program_t *p = pat->p_first_program; p; p = p->p_next) {
            out.programs.push_back({p->i_number, p->i_pid});
            // Program 0 names the network PID and not a PMT, so it gets no decoder. A PID that
            // already has one keeps it, so a repeated PAT neither leaks a handle nor resets a PMT
            // decoder in use.
            if (p->i_number != 0 && !self->pmts.count(p->i_pid)) {
                dvbpsi_t *h = dvbpsi_new(&onMessage, DVBPSI_MSG_WARN);
                dvbpsi_pmt_attach(h, p->i_number, &onPmt, self);
                self->pmts[p->i_pid] = h;
            }
        }
        self->owner->pats.push_back(out);
        // The callback owns the table it is given. It has to delete it, and only after everything
        // needed has been copied.
        dvbpsi_pat_delete(pat);
    }
    static void onPmt(void *data, dvbpsi_pmt_t *pmt) {
        DecodedPmt out{pmt->i_program_number, pmt->i_pcr_pid, {}};
        for (dvbpsi_pmt_es_t *es = pmt->p_first_es; es; es = es->p_next)
            out.streams.push_back({es->i_type, es->i_pid, copyDescriptors(es->p_first_descriptor)});
        static_cast<Handles *>(data)->owner->pmts.push_back(out);
        dvbpsi_pmt_delete(pmt);
    }
    static void onNit(void *data, dvbpsi_nit_t *nit) {
        DecodedNit out{nit->i_table_id, nit->i_network_id, nit->i_version, copyDescriptors(nit->p_first_descriptor), {}};
        for (dvbpsi_nit_ts_t *ts = nit->p_first_ts; ts; ts = ts->p_next)
            out.streams.push_back({ts->i_ts_id, ts->i_orig_network_id, copyDescriptors(ts->p_first_descriptor)});
        static_cast<Handles *>(data)->owner->nits.push_back(out);
        dvbpsi_nit_delete(nit);
    }
    static void onSdt(void *data, dvbpsi_sdt_t *sdt) {
        // In an SDT the table id extension is the transport_stream_id, hence its place as the
        // second field.
        DecodedSdt out{sdt->i_table_id, sdt->i_extension, sdt->i_network_id, {}};
        for (dvbpsi_sdt_service_t *s = sdt->p_first_service; s; s = s->p_next)
            out.services.push_back({s->i_service_id, s->b_eit_schedule, s->b_eit_present, s->i_running_status,
                                    copyDescriptors(s->p_first_descriptor)});
        static_cast<Handles *>(data)->owner->sdts.push_back(out);
        dvbpsi_sdt_delete(sdt);
    }
    static void onEit(void *data, dvbpsi_eit_t *eit) {
        DecodedEit out{eit->i_table_id, eit->i_extension, eit->i_ts_id, eit->i_network_id, eit->i_last_table_id, {}};
        for (dvbpsi_eit_event_t *e = eit->p_first_event; e; e = e->p_next)
            out.events.push_back({e->i_event_id, e->i_start_time, e->i_duration, e->i_running_status, copyDescriptors(e->p_first_descriptor)});
        static_cast<Handles *>(data)->owner->eits.push_back(out);
        dvbpsi_eit_delete(eit);
    }
    static void onTime(void *data, dvbpsi_tot_t *tot) {
        // TDT and TOT arrive through the same structure and are told apart by the table id. A TDT
        // has no descriptors, so its list stays empty.
        static_cast<Handles *>(data)->owner->times.push_back({tot->i_table_id, tot->i_utc_time, copyDescriptors(tot->p_first_descriptor)});
        dvbpsi_tot_delete(tot);
    }
    // Called by the demultiplexer for a subtable that has no decoder yet. Table ids outside these
    // ranges get none, so their sections are ignored. The range 0x4E to 0x6F covers
    // present/following and schedule EITs of this and of other transport streams.
    static void onSubtable(dvbpsi_t *h, uint8_t tableId, uint16_t extension, void *data) {
        if (tableId == 0x40 || tableId == 0x41) dvbpsi_nit_attach(h, tableId, extension, &onNit, data);
        else if (tableId == 0x42 || tableId == 0x46) dvbpsi_sdt_attach(h, tableId, extension, &onSdt, data);
        else if (tableId >= 0x4E && tableId <= 0x6F) dvbpsi_eit_attach(h, tableId, extension, &onEit, data);
        else if (tableId == 0x70 || tableId == 0x73) dvbpsi_tot_attach(h, tableId, extension, &onTime, data);
    }
};

SiCollector::SiCollector() : handles_(std::make_unique<Handles>()) {
    handles_->owner = this;
    handles_->pat = dvbpsi_new(&onMessage, DVBPSI_MSG_WARN);
    dvbpsi_pat_attach(handles_->pat, &Handles::onPat, handles_.get());
    // These PIDs can each carry several subtables, so they need a demultiplexer, whereas the PAT
    // decoder is attached to its handle directly.
    for (uint16_t pid : {0x10, 0x11, 0x12, 0x14}) {
        dvbpsi_t *h = dvbpsi_new(&onMessage, DVBPSI_MSG_WARN);
        dvbpsi_AttachDemux(h, &Handles::onSubtable, handles_.get());
        handles_->demuxed[pid] = h;
    }
}

SiCollector::~SiCollector() {
    // A decoder is detached before its handle is deleted, because dvbpsi_delete frees only the
    // handle. Detaching a demultiplexer also releases the subtable decoders that onSubtable
    // attached.
    dvbpsi_pat_detach(handles_->pat);
    dvbpsi_delete(handles_->pat);
    for (auto &[pid, h] : handles_->pmts) {
        dvbpsi_pmt_detach(h);
        dvbpsi_delete(h);
    }
    for (auto &[pid, h] : handles_->demuxed) {
        dvbpsi_DetachDemux(h);
        dvbpsi_delete(h);
    }
}

void SiCollector::push(const uint8_t *packet) {
    const uint16_t pid = zeb::ts::TsPacketView(packet).pid();
    dvbpsi_t *h = nullptr;
    if (pid == 0) h = handles_->pat;
    else if (auto found = handles_->demuxed.find(pid); found != handles_->demuxed.end()) h = found->second;
    else if (auto pmt = handles_->pmts.find(pid); pmt != handles_->pmts.end()) h = pmt->second;
    // Packets of other PIDs, such as audio and video, end here without an error.
    if (!h) return;
    // The callbacks run synchronously inside dvbpsi_packet_push, so setting the pointer around
    // this one call is enough for onMessage to find its collector.
    g_current = this;
    dvbpsi_packet_push(h, const_cast<uint8_t *>(packet));
    g_current = nullptr;
}

void SiCollector::pushAll(const std::vector<uint8_t> &ts) {
    // The data must start on a packet boundary, as nothing here searches for the sync byte. An
    // incomplete packet at the end is left out.
    for (size_t i = 0; i + zeb::ts::kPacketSize <= ts.size(); i += zeb::ts::kPacketSize) push(&ts[i]);
}

std::optional<ExtendedEvent> decodeExtendedEvent(const RawDescriptor &d) {
    dvbpsi_descriptor_t *raw = dvbpsi_NewDescriptor(d.tag, static_cast<uint8_t>(d.body.size()), const_cast<uint8_t *>(d.body.data()));
    std::optional<ExtendedEvent> out;
    // The decoded structure belongs to raw, so language and text are copied before raw is deleted
    // below.
    if (dvbpsi_extended_event_dr_t *e = dvbpsi_DecodeExtendedEventDr(raw))
        out = ExtendedEvent{e->i_descriptor_number, e->i_last_descriptor_number, std::string(reinterpret_cast<char *>(e->i_iso_639_code), 3),
                            std::vector<uint8_t>(e->i_text, e->i_text + e->i_text_length)};
    dvbpsi_DeleteDescriptors(raw);
    return out;
}

namespace {
// Reads only the lowest byte, so callers can shift without masking: 0x1259 gives 59.
int bcd(uint64_t v) { return static_cast<int>((v >> 4 & 0x0F) * 10 + (v & 0x0F)); }
}  // namespace

int64_t mjdTimeSeconds(uint64_t t) {
    const int64_t mjd = static_cast<int64_t>(t >> 24 & 0xFFFF);
    // MJD 40587 is 1970-01-01. For example, 0x9E8C010203 is day 40588 at 01:02:03, which gives
    // 86400 + 3723 = 90123.
    return (mjd - 40587) * 86400 + bcd(t >> 16) * 3600 + bcd(t >> 8) * 60 + bcd(t);
}

// Hours, minutes and seconds take two BCD digits each: 0x013000 gives 3600 + 1800 = 5400.
uint32_t bcdDurationSeconds(uint32_t d) { return static_cast<uint32_t>(bcd(d >> 16) * 3600 + bcd(d >> 8) * 60 + bcd(d)); }

std::string formatMjdTime(uint64_t t) {
    const int64_t s = mjdTimeSeconds(t);
    const time_t tt = static_cast<time_t>(s);
    struct tm tm;
    gmtime_r(&tt, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buf;
}

// The result points into loop, so it must not be called with a temporary, and loop must not change
// while the pointers are in use.
std::vector<const RawDescriptor *> withTag(const std::vector<RawDescriptor> &loop, uint8_t tag) {
    std::vector<const RawDescriptor *> out;
    for (const RawDescriptor &d : loop)
        if (d.tag == tag) out.push_back(&d);
    return out;
}

}  // namespace zeb::test
