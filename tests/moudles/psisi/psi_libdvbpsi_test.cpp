// The decoders against libdvbpsi on real captures: every PAT, PMT, SDT and NIT actual that the
// section filters deliver is described as text by both, and the descriptions must agree, names,
// logical channel numbers and delivery frequencies included.

// libdvbpsi's headers rely on these being included first.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/descriptor.h>
#include <dvbpsi/demux.h>
#include <dvbpsi/psi.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/pmt.h>
#include <dvbpsi/sdt.h>
#include <dvbpsi/nit.h>
#include <dvbpsi/dr_48.h>
#include <dvbpsi/dr_5a.h>
#include <dvbpsi/dr_83.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "filter.h"
#include "psi_sections.h"
#include "ts_packet.h"
#include "zeb_test.h"

namespace {

namespace psi = zeb::psi;
using Bytes = std::vector<uint8_t>;
using Descriptions = std::set<std::string>;

// Both walkers step by this from the first byte and never resynchronise, so a capture has to begin
// on a packet boundary. A shorter tail is left unread, as the loop condition needs a whole packet.
constexpr size_t kPacket = 188;

// The size comes from the descriptor because broadcast strings carry no terminator. The bytes stay
// as broadcast, with no character set conversion, so a leading character table selector takes part
// in the comparison too.
std::string name(const uint8_t *data, size_t size) { return std::string(reinterpret_cast<const char *>(data), size); }

// ---- description helpers shared by both sides ----

std::string lcnText(uint16_t serviceId, bool visible, uint16_t number) {
    std::ostringstream out;
    // Service 3329 shown at number 1 gives " lcn 3329+1", and the same service hidden gives " lcn
    // 3329-1".
    out << " lcn " << serviceId << (visible ? "+" : "-") << number;
    return out.str();
}

// The cast to int matters: a uint8_t put into a stream is written as a character. 474000 and 8
// give " delivery 474000kHz/8".
std::string deliveryText(uint32_t frequencyKHz, uint8_t bandwidth) {
    std::ostringstream out;
    out << " delivery " << frequencyKHz << "kHz/" << int(bandwidth);
    return out.str();
}

// The quotes keep an empty provider or service name visible, so a name moved from one field to the
// other changes the text.
std::string serviceText(uint8_t type, const std::string &provider, const std::string &service) {
    return " service " + std::to_string(type) + " '" + provider + "' '" + service + "'";
}

// ---- ours ----

// Tags and lengths of a loop, then what our decoders make of the descriptors they handle.
std::string ourLoop(const psi::Span &loop) {
    std::ostringstream out;
    zeb::ByteReader reader(loop.data, loop.size);
    // This raw walk does not depend on decodeDescriptors, so descriptors our decoders leave out
    // are still compared by tag and length.
    while (reader.ok() && !reader.atEnd()) {
        const int tag = reader.u8();
        const int length = reader.u8();
        reader.skip(static_cast<size_t>(length));
        out << " " << tag << ":" << length;
    }
    // Decoded text follows after all the tag:length pairs, in the same two steps as theirLoop.
    // Mixing the two would make every non-trivial loop differ as text.
    std::vector<psi::Descriptor> decoded;
    EXPECT_TRUE(psi::decodeDescriptors(loop, decoded));
    for (const psi::Descriptor &d : decoded) {
        // Other kinds, such as service lists and empty descriptors, add no text here; theirLoop
        // likewise adds only their tag and length.
        if (const auto *service = std::get_if<psi::ServiceDescriptor>(&d)) {
            out << serviceText(service->serviceType, name(service->providerName.data, service->providerName.size),
                               name(service->serviceName.data, service->serviceName.size));
        } else if (const auto *lcn = std::get_if<psi::LogicalChannelDescriptor>(&d)) {
            for (const psi::LogicalChannel &c : lcn->channels) out << lcnText(c.serviceId, c.visible, c.number);
        } else if (const auto *delivery = std::get_if<psi::DeliveryDescriptor>(&d)) {
            // T2 delivery descriptors also decode to this kind, while theirLoop reads frequencies
            // from tag 0x5A alone. Keep the tags handled on both sides in step when adding a
            // capture.
            for (const psi::DeliveryTuning &t : delivery->tunings) out << deliveryText(t.frequencyKHz, t.bandwidth);
        }
    }
    return out.str();
}

// Sections by table_id, their first byte. This is global because the filter callback receives no
// context pointer. tablesOf hands out pointers into these vectors, so no packets may be demuxed
// while its result is in use.
std::map<uint8_t, std::vector<Bytes>> g_sections;

int keepSection(u32, const u8 *data, u32 length) {
    std::vector<Bytes> &list = g_sections[data[0]];
    Bytes section(data, data + length);
    // Tables repeat throughout a capture, and ours() plays the capture twice, so only sections
    // with new bytes are stored. A new version differs in its bytes and is kept.
    if (std::find(list.begin(), list.end(), section) == list.end()) list.push_back(std::move(section));
    return 0;
}

// ASSERT_EQ needs a function returning void, and a failure leaves only this helper: ours() carries
// on without that filter. The handle is not passed back, so filters opened for the first pass are
// not stopped before the second.
void openFilter(u16 pid, u8 tableId) {
    const u8 pairs[2] = {tableId, 0xFF};
    const Filter_SectionParam_t param{pid, 1, 1, pairs, keepSection};
    u32 handle = FILTER_INVALID_HANDLE;
    ASSERT_EQ(Filter_StartSectionFilter(&param, &handle), 0);
}

void demux(const std::string &ts) {
    for (size_t pos = 0; pos + kPacket <= ts.size(); pos += kPacket) {
        // Unlike push(), this hands over every packet unchecked, so damaged packets also reach our
        // demultiplexer.
        TSPacketCallbackDataGet(kPacket, reinterpret_cast<const u8 *>(ts.data()) + pos);
    }
}

// A table's sections in section_number order, by (table_id, table_id_extension, version).
std::map<std::tuple<int, int, int>, std::map<int, const Bytes *>> tablesOf(uint8_t tableId) {
    std::map<std::tuple<int, int, int>, std::map<int, const Bytes *>> tables;
    for (const Bytes &s : g_sections[tableId]) {
        psi::LongSection header;
        // A section whose header does not decode is passed over without failing the test; it then
        // shows up only if libdvbpsi reported that table.
        if (!psi::decodeLongSection(s.data(), s.size(), header)) continue;
        // If two different sections share table, version and number, the one stored later replaces
        // the earlier one. The inner map's ordering puts sections in number order whatever order
        // they arrived in.
        tables[{header.tableId, header.tableIdExtension, header.version}][header.sectionNumber] = &s;
    }
    return tables;
}

// Plays the capture twice, because the PMT PIDs are known only after the PAT has been read. The
// first pass collects PAT, NIT actual and SDT actual; the second adds the PMTs.
Descriptions ours(const std::string &ts) {
    // The parameterised cases share one process, so sections of the previous capture have to go
    // first.
    g_sections.clear();
    Filter_Initialize();
    openFilter(0x0000, 0x00);
    openFilter(0x0010, 0x40);
    openFilter(0x0011, 0x42);
    demux(ts);
    std::set<u16> pmtPids;
    for (const Bytes &s : g_sections[0x00]) {
        psi::Pat pat;
        EXPECT_TRUE(psi::decodePat(s.data(), s.size(), pat));
        for (const psi::PatProgram &p : pat.programs) {
            // Program number 0 points to the network PID, not to a PMT. The set gives a PID shared
            // by several programs a single filter.
            if (p.programNumber != 0) pmtPids.insert(p.pid);
        }
    }
    for (const u16 pid : pmtPids) openFilter(pid, 0x02);
    demux(ts);

    Descriptions out;
    // One line per table version, with the sections joined in order, because libdvbpsi reports a
    // table once it is complete. Transport stream 1, version 2, with program 1 on PID 256 reads
    // "PAT ts 1 v2: 1@256".
    for (const auto &[key, sections] : tablesOf(0x00)) {
        std::ostringstream text;
        text << "PAT ts " << std::get<1>(key) << " v" << std::get<2>(key) << ":";
        for (const auto &[number, s] : sections) {
            psi::Pat pat;
            EXPECT_TRUE(psi::decodePat(s->data(), s->size(), pat));
            for (const psi::PatProgram &p : pat.programs) text << " " << p.programNumber << "@" << p.pid;
        }
        out.insert(text.str());
    }
    // Each PMT section makes its own line; its table_id_extension is the program number, which
    // onPmt prints from i_program_number.
    for (const auto &[key, sections] : tablesOf(0x02)) {
        for (const auto &[number, s] : sections) {
            psi::Pmt pmt;
            EXPECT_TRUE(psi::decodePmt(s->data(), s->size(), pmt));
            std::ostringstream text;
            text << "PMT " << pmt.section.tableIdExtension << " v" << int(pmt.section.version) << " pcr " << pmt.pcrPid
                 << ourLoop(pmt.programDescriptors);
            for (const psi::PmtStream &es : pmt.streams) text << " | " << int(es.streamType) << "@" << es.pid << ourLoop(es.descriptors);
            out.insert(text.str());
        }
    }
    for (const auto &[key, sections] : tablesOf(0x42)) {
        std::ostringstream text;
        text << "SDT ts " << std::get<1>(key) << " v" << std::get<2>(key);
        for (const auto &[number, s] : sections) {
            psi::Sdt sdt;
            EXPECT_TRUE(psi::decodeSdt(s->data(), s->size(), sdt));
            text << " onid " << sdt.originalNetworkId;
            for (const psi::SdtService &service : sdt.services) {
                // eitFlags holds the whole broadcast byte: bit 1 is the schedule flag, bit 0
                // present/following. status is running_status shifted left by one with free_CA in
                // bit 0. So 0xFD and 3 print as "eit 01 rs 1 ca 1".
                text << " | " << service.serviceId << " eit " << ((service.eitFlags >> 1) & 1) << (service.eitFlags & 1)
                     << " rs " << (service.status >> 1) << " ca " << (service.status & 1) << ourLoop(service.descriptors);
            }
        }
        out.insert(text.str());
    }
    for (const auto &[key, sections] : tablesOf(0x40)) {
        std::ostringstream text;
        text << "NIT " << std::get<1>(key) << " v" << std::get<2>(key);
        for (const auto &[number, s] : sections) {
            psi::Nit nit;
            EXPECT_TRUE(psi::decodeNit(s->data(), s->size(), nit));
            text << ourLoop(nit.networkDescriptors);
            for (const psi::NitTransportStream &t : nit.transportStreams) {
                text << " | " << t.transportStreamId << "/" << t.originalNetworkId << ourLoop(t.descriptors);
            }
        }
        out.insert(text.str());
    }
    return out;
}

// ---- libdvbpsi ----

std::string theirLoop(dvbpsi_descriptor_t *first) {
    std::ostringstream out;
    // The list is walked twice so that all tag:length pairs come before any decoded text, as in
    // ourLoop.
    for (dvbpsi_descriptor_t *d = first; d; d = d->p_next) out << " " << int(d->i_tag) << ":" << int(d->i_length);
    for (dvbpsi_descriptor_t *d = first; d; d = d->p_next) {
        // Empty descriptors are not decoded, matching our side, where they give an EmptyDescriptor
        // without text. The decoded structure belongs to the descriptor and is freed with its
        // table, so nothing is released here.
        if (d->i_tag == 0x48 && d->i_length) {
            if (const dvbpsi_service_dr_t *s = dvbpsi_DecodeServiceDr(d)) {
                out << serviceText(s->i_service_type,
                                   name(s->i_service_provider_name, s->i_service_provider_name_length),
                                   name(s->i_service_name, s->i_service_name_length));
            }
        } else if (d->i_tag == 0x83 && d->i_length) {
            if (const dvbpsi_lcn_dr_t *lcn = dvbpsi_DecodeLCNDr(d)) {
                for (int i = 0; i < lcn->i_number_of_entries; ++i) {
                    const dvbpsi_lcn_entry_t &e = lcn->p_entries[i];
                    out << lcnText(e.i_service_id, e.b_visible_service_flag != 0, e.i_logical_channel_number);
                }
            }
        } else if (d->i_tag == 0x5A && d->i_length) {
            if (const dvbpsi_terr_deliv_sys_dr_t *t = dvbpsi_DecodeTerrDelivSysDr(d)) {
                // The field counts 10 Hz units, so dividing by 100 gives kHz: 47400000 becomes
                // 474000. The width goes through our own bandwidthFromField, so this compares the
                // coded field; the mapping itself is checked in the PsiDescriptors tests.
                out << deliveryText(t->i_centre_frequency / 100, psi::bandwidthFromField(t->i_bandwidth));
            }
        }
    }
    return out.str();
}

// State of the reference run, handed to the callbacks as their void pointer, so it must outlive
// every attached decoder. A null handle makes push() drop packets of that PID.
struct Theirs {
    dvbpsi_t *pat = nullptr;
    std::map<u16, dvbpsi_t *> pmts;  // by PID
    dvbpsi_t *sdt = nullptr;
    dvbpsi_t *nit = nullptr;
    Descriptions out;
    std::set<std::pair<u16, u16>> programs;  // (PID, program_number)
};

// libdvbpsi hands the table over to the callback, which has to delete it. Programs are only noted
// here; theirs() creates their PMT decoders once the first pass is over.
void onPat(void *data, dvbpsi_pat_t *pat) {
    auto *theirs = static_cast<Theirs *>(data);
    std::ostringstream text;
    text << "PAT ts " << pat->i_ts_id << " v" << int(pat->i_version) << ":";
    for (dvbpsi_pat_program_t *p = pat->p_first_program; p; p = p->p_next) {
        text << " " << p->i_number << "@" << p->i_pid;
        if (p->i_number != 0) theirs->programs.insert({p->i_pid, p->i_number});
    }
    theirs->out.insert(text.str());
    dvbpsi_pat_delete(pat);
}

// The text has to match the one in ours() character for character, so a change of format belongs
// in both places. The table is deleted last because theirLoop reads descriptors it owns.
void onPmt(void *data, dvbpsi_pmt_t *pmt) {
    std::ostringstream text;
    text << "PMT " << pmt->i_program_number << " v" << int(pmt->i_version) << " pcr " << pmt->i_pcr_pid
         << theirLoop(pmt->p_first_descriptor);
    for (dvbpsi_pmt_es_t *es = pmt->p_first_es; es; es = es->p_next) {
        text << " | " << int(es->i_type) << "@" << es->i_pid << theirLoop(es->p_first_descriptor);
    }
    static_cast<Theirs *>(data)->out.insert(text.str());
    dvbpsi_pmt_delete(pmt);
}

// i_extension is the transport stream id and i_network_id the original network id. Sections are
// already joined when this is called.
void onSdt(void *data, dvbpsi_sdt_t *sdt) {
    std::ostringstream text;
    text << "SDT ts " << sdt->i_extension << " v" << int(sdt->i_version) << " onid " << sdt->i_network_id;
    for (dvbpsi_sdt_service_t *s = sdt->p_first_service; s; s = s->p_next) {
        text << " | " << s->i_service_id << " eit " << int(s->b_eit_schedule) << int(s->b_eit_present) << " rs "
             << int(s->i_running_status) << " ca " << int(s->b_free_ca) << theirLoop(s->p_first_descriptor);
    }
    static_cast<Theirs *>(data)->out.insert(text.str());
    dvbpsi_sdt_delete(sdt);
}

void onNit(void *data, dvbpsi_nit_t *nit) {
    std::ostringstream text;
    text << "NIT " << nit->i_extension << " v" << int(nit->i_version) << theirLoop(nit->p_first_descriptor);
    for (dvbpsi_nit_ts_t *ts = nit->p_first_ts; ts; ts = ts->p_next) {
        text << " | " << ts->i_ts_id << "/" << ts->i_orig_network_id << theirLoop(ts->p_first_descriptor);
    }
    static_cast<Theirs *>(data)->out.insert(text.str());
    dvbpsi_nit_delete(nit);
}

// The PID also carries SDTs of other transport streams. Only table 0x42 gets a decoder, the same
// choice as the section filter in ours().
void onNewSdtSubtable(dvbpsi_t *handle, uint8_t tableId, uint16_t extension, void *data) {
    if (tableId == 0x42) dvbpsi_sdt_attach(handle, tableId, extension, onSdt, data);
}

// Table 0x41, the NIT of other networks, shares this PID and stays without a decoder, because
// ours() filters 0x40 only.
void onNewNitSubtable(dvbpsi_t *handle, uint8_t tableId, uint16_t extension, void *data) {
    if (tableId == 0x40) dvbpsi_nit_attach(handle, tableId, extension, onNit, data);
}

void push(Theirs &theirs, const std::string &ts) {
    for (size_t pos = 0; pos + kPacket <= ts.size(); pos += kPacket) {
        // dvbpsi_packet_push takes a non-const pointer, hence the cast away from the string's
        // const data.
        auto *packet = reinterpret_cast<uint8_t *>(const_cast<char *>(ts.data())) + pos;
        if (!zeb::ts::isTsPacket(packet, kPacket)) continue;
        const u16 pid = zeb::ts::TsPacketView(packet).pid();
        dvbpsi_t *handle = pid == 0 ? theirs.pat : pid == 0x10 ? theirs.nit : pid == 0x11 ? theirs.sdt : nullptr;
        // A PMT decoder takes precedence over the fixed PIDs. During the first pass this map is
        // empty, so PMT packets are dropped and need the second pass.
        if (const auto it = theirs.pmts.find(pid); it != theirs.pmts.end()) handle = it->second;
        if (handle) dvbpsi_packet_push(handle, packet);
    }
}

// Mirrors ours(): one pass to learn the programs, then a second with the PMT decoders attached.
Descriptions theirs(const std::string &ts) {
    Theirs t;
    t.pat = dvbpsi_new(nullptr, DVBPSI_MSG_NONE);
    t.sdt = dvbpsi_new(nullptr, DVBPSI_MSG_NONE);
    t.nit = dvbpsi_new(nullptr, DVBPSI_MSG_NONE);
    dvbpsi_pat_attach(t.pat, onPat, &t);
    dvbpsi_AttachDemux(t.sdt, onNewSdtSubtable, &t);
    dvbpsi_AttachDemux(t.nit, onNewNitSubtable, &t);
    push(t, ts);
    // One decoder per PMT PID; a PID shared by several programs keeps the first.
    for (const auto &[pid, program] : t.programs) {
        // The set is ordered by PID and then program number, so the program kept for a shared PID
        // is the one with the lowest number.
        if (t.pmts.count(pid)) continue;
        t.pmts[pid] = dvbpsi_new(nullptr, DVBPSI_MSG_NONE);
        dvbpsi_pmt_attach(t.pmts[pid], program, onPmt, &t);
    }
    const Descriptions before = t.out;
    t.out.clear();
    push(t, ts);
    for (const auto &[pid, handle] : t.pmts) {
        // A decoder must be detached before its handle is deleted. Detaching the demultiplexers
        // below also releases the SDT and NIT decoders attached through them.
        dvbpsi_pmt_detach(handle);
        dvbpsi_delete(handle);
    }
    dvbpsi_pat_detach(t.pat);
    dvbpsi_DetachDemux(t.sdt);
    dvbpsi_DetachDemux(t.nit);
    for (dvbpsi_t *handle : {t.pat, t.sdt, t.nit}) dvbpsi_delete(handle);
    // The result joins both passes; being a set, it holds a table reported in each of them once.
    t.out.insert(before.begin(), before.end());
    return t.out;
}

class AgainstLibdvbpsi : public ::testing::TestWithParam<const char *> {};

TEST_P(AgainstLibdvbpsi, EveryTableReadsTheSame) {
    ZEB_REQUIRE_STREAM(path, GetParam());
    const std::string ts = zeb::test::readFile(path);
    const Descriptions reference = theirs(ts);
    const Descriptions decoded = ours(ts);
    // Without this, a capture from which neither side read anything would pass as two equal empty
    // sets.
    ASSERT_FALSE(reference.empty());
    std::vector<std::string> onlyOurs;
    std::vector<std::string> onlyTheirs;
    // set_difference needs sorted input, which std::set provides. Both directions are taken, so a
    // table read differently appears once in each list and the two texts can be compared.
    std::set_difference(decoded.begin(), decoded.end(), reference.begin(), reference.end(), std::back_inserter(onlyOurs));
    std::set_difference(reference.begin(), reference.end(), decoded.begin(), decoded.end(), std::back_inserter(onlyTheirs));
    for (const std::string &line : onlyOurs) ADD_FAILURE() << "only ours:   " << line;
    for (const std::string &line : onlyTheirs) ADD_FAILURE() << "only theirs: " << line;
}

// Each file name becomes a test case of its own, so a mismatch in one capture does not stop the
// others.
INSTANTIATE_TEST_SUITE_P(Captures, AgainstLibdvbpsi,
                         ::testing::Values("it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts", "fr-dvbt-h264-eac3-dvbsub.ts",
                                           "au-dvbt-mpeg2-latm-teletext.ts", "fr-dvbt-eac3-eit-schedule.ts",
                                           "hr-hevc-corrupt.ts", "sat-tei-crc-cc-errors-teletext.ts"));

}  // namespace
