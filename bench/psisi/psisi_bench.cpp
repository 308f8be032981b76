// Sections decoded per second for the PAT, PMT, SDT and NIT of a real multiplex, by the PSI/SI
// module's decoders and by libdvbpsi over the same section bytes in the same run.
//
// Both sides do the same work per section: the table with its loops, then the descriptors the
// service lists are fed from (service list, service, terrestrial delivery, logical channel). Our
// decoders return records pointing into the section; libdvbpsi copies the section into its own
// section record, builds its table with a copy of every descriptor and frees it all again. The
// sections come from the capture through the demultiplexer's section filters (CRC checked).
// Each table makes its records fresh for every section, as the section parsers do. The two sides
// run in turns, seven times each; the median run of each counts.

// libdvbpsi's headers rely on these being included first.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/psi.h>
#include <dvbpsi/descriptor.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/pmt.h>
#include <dvbpsi/sdt.h>
#include <dvbpsi/nit.h>
#include <dvbpsi/dr_41.h>
#include <dvbpsi/dr_48.h>
#include <dvbpsi/dr_5a.h>
#include <dvbpsi/dr_83.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_report.h"
#include "filter.h"
#include "psi_sections.h"

// libdvbpsi's section decoders are exported but declared only in its private headers.
extern "C" {
void dvbpsi_pat_sections_decode(dvbpsi_pat_t *pat, dvbpsi_psi_section_t *section);
void dvbpsi_pmt_sections_decode(dvbpsi_pmt_t *pmt, dvbpsi_psi_section_t *section);
void dvbpsi_sdt_sections_decode(dvbpsi_sdt_t *sdt, dvbpsi_psi_section_t *section);
void dvbpsi_nit_sections_decode(dvbpsi_nit_t *nit, dvbpsi_psi_section_t *section);
}

namespace {

namespace psi = zeb::psi;
using Bytes = std::vector<uint8_t>;

constexpr size_t kPacket = 188;
constexpr int kRuns = 7;
constexpr size_t kTargetSections = 400000;

std::map<uint8_t, std::vector<Bytes>> g_sections;  // by table_id, each section once

int keepSection(u32, const u8 *data, u32 length) {
    std::vector<Bytes> &list = g_sections[data[0]];
    Bytes section(data, data + length);
    if (std::find(list.begin(), list.end(), section) == list.end()) list.push_back(std::move(section));
    return 0;
}

void openSection(u16 pid, u8 tableId) {
    const u8 pairs[2] = {tableId, 0xFF};
    const Filter_SectionParam_t param{pid, 1, 1, pairs, keepSection};
    u32 handle = FILTER_INVALID_HANDLE;
    Filter_StartSectionFilter(&param, &handle);
}

void demux(const Bytes &stream) {
    for (size_t pos = 0; pos + kPacket <= stream.size(); pos += kPacket) {
        TSPacketCallbackDataGet(static_cast<u32>(kPacket), stream.data() + pos);
    }
}

// ---- ours ----

size_t g_sink = 0;

using DescriptorList = std::vector<psi::Descriptor>;

// As the section parsers do: a fresh descriptor list for the table's own loop when it has one,
// then one for each entry's loop, decoded straight from the table.
template <typename Entries>
void ourDescriptors(const psi::Span *tableLoop, const Entries &entries) {
    std::vector<DescriptorList> loops(entries.size() + (tableLoop ? 1 : 0));
    auto loop = loops.begin();
    if (tableLoop) psi::decodeDescriptors(*tableLoop, *loop++);
    for (const auto &entry : entries) psi::decodeDescriptors(entry.descriptors, *loop++);
    for (const DescriptorList &list : loops) g_sink += list.size();
}

// Each section into tables made for it, as the section parsers make them.
void ourDecode(const Bytes &s) {
    switch (s[0]) {
    case 0x00: {
        psi::Pat pat;
        psi::decodePat(s.data(), s.size(), pat);
        g_sink += pat.programs.size();
        break;
    }
    case 0x02: {
        psi::Pmt pmt;
        psi::decodePmt(s.data(), s.size(), pmt);
        ourDescriptors(&pmt.programDescriptors, pmt.streams);
        break;
    }
    case 0x42: {
        psi::Sdt sdt;
        psi::decodeSdt(s.data(), s.size(), sdt);
        ourDescriptors(nullptr, sdt.services);
        break;
    }
    case 0x40: {
        psi::Nit nit;
        psi::decodeNit(s.data(), s.size(), nit);
        ourDescriptors(&nit.networkDescriptors, nit.transportStreams);
        break;
    }
    }
}

// ---- libdvbpsi ----

dvbpsi_psi_section_t *dvbpsiSection(const Bytes &s) {
    dvbpsi_psi_section_t *section = dvbpsi_NewPSISection(static_cast<int>(s.size()));
    std::memcpy(section->p_data, s.data(), s.size());
    section->i_table_id = s[0];
    section->b_syntax_indicator = s[1] & 0x80;
    section->b_private_indicator = s[1] & 0x40;
    section->i_length = static_cast<uint16_t>((s[1] & 0x0F) << 8 | s[2]);
    section->i_extension = static_cast<uint16_t>(s[3] << 8 | s[4]);
    section->i_version = (s[5] >> 1) & 0x1F;
    section->b_current_next = s[5] & 0x01;
    section->i_number = s[6];
    section->i_last_number = s[7];
    section->p_payload_start = section->p_data + 8;
    section->p_payload_end = section->p_data + s.size() - 4;
    return section;
}

void dvbpsiDescriptors(dvbpsi_descriptor_t *d) {
    for (; d; d = d->p_next) {
        void *decoded = nullptr;
        switch (d->i_tag) {
        case 0x41: decoded = dvbpsi_DecodeServiceListDr(d); break;
        case 0x48: decoded = dvbpsi_DecodeServiceDr(d); break;
        case 0x5A: decoded = dvbpsi_DecodeTerrDelivSysDr(d); break;
        case 0x83: decoded = dvbpsi_DecodeLCNDr(d); break;
        }
        g_sink += decoded != nullptr;
    }
}

void dvbpsiDecode(const Bytes &s) {
    dvbpsi_psi_section_t *section = dvbpsiSection(s);
    const uint16_t extension = section->i_extension;
    switch (s[0]) {
    case 0x00: {
        dvbpsi_pat_t *pat = dvbpsi_pat_new(extension, section->i_version, section->b_current_next);
        dvbpsi_pat_sections_decode(pat, section);
        for (dvbpsi_pat_program_t *p = pat->p_first_program; p; p = p->p_next) ++g_sink;
        dvbpsi_pat_delete(pat);
        break;
    }
    case 0x02: {
        dvbpsi_pmt_t *pmt = dvbpsi_pmt_new(extension, section->i_version, section->b_current_next, 0);
        dvbpsi_pmt_sections_decode(pmt, section);
        dvbpsiDescriptors(pmt->p_first_descriptor);
        for (dvbpsi_pmt_es_t *es = pmt->p_first_es; es; es = es->p_next) dvbpsiDescriptors(es->p_first_descriptor);
        dvbpsi_pmt_delete(pmt);
        break;
    }
    case 0x42: {
        dvbpsi_sdt_t *sdt = dvbpsi_sdt_new(s[0], extension, section->i_version, section->b_current_next, 0);
        dvbpsi_sdt_sections_decode(sdt, section);
        for (dvbpsi_sdt_service_t *service = sdt->p_first_service; service; service = service->p_next) {
            dvbpsiDescriptors(service->p_first_descriptor);
        }
        dvbpsi_sdt_delete(sdt);
        break;
    }
    case 0x40: {
        dvbpsi_nit_t *nit = dvbpsi_nit_new(s[0], extension, extension, section->i_version, section->b_current_next);
        dvbpsi_nit_sections_decode(nit, section);
        dvbpsiDescriptors(nit->p_first_descriptor);
        for (dvbpsi_nit_ts_t *ts = nit->p_first_ts; ts; ts = ts->p_next) dvbpsiDescriptors(ts->p_first_descriptor);
        dvbpsi_nit_delete(nit);
        break;
    }
    }
    dvbpsi_DeletePSISections(section);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Sections a second of ours and of libdvbpsi, the two run in turns; the median run of each counts.
std::pair<double, double> sectionsPerSecond(const std::vector<Bytes> &sections) {
    const size_t rounds = std::max<size_t>(1, kTargetSections / sections.size());
    auto loop = [&](void (*decode)(const Bytes &)) {
        for (size_t r = 0; r < rounds; ++r) {
            for (const Bytes &s : sections) decode(s);
        }
    };
    std::vector<double> ours, theirs;
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(zeb::bench::seconds([&] { loop(ourDecode); }));
        theirs.push_back(zeb::bench::seconds([&] { loop(dvbpsiDecode); }));
    }
    const double count = static_cast<double>(rounds * sections.size());
    return {count / median(ours), count / median(theirs)};
}

}  // namespace

int main() {
    const std::string path = zeb::bench::streamPath("it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts");
    std::ifstream in(path, std::ios::binary);
    const Bytes capture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (capture.size() < kPacket) {
        // No figure: a run that measured nothing must not pass for one that did.
        std::printf("psisi_bench: skipped, %s not present\n", path.c_str());
        return 1;
    }
    Filter_Initialize();
    openSection(0x0000, 0x00);
    openSection(0x0010, 0x40);
    openSection(0x0011, 0x42);
    demux(capture);
    for (const Bytes &pat : g_sections[0x00]) {
        psi::Pat decoded;
        if (!psi::decodePat(pat.data(), pat.size(), decoded)) continue;
        for (const psi::PatProgram &p : decoded.programs) {
            if (p.programNumber != 0) openSection(p.pid, 0x02);
        }
    }
    demux(capture);

    const struct {
        uint8_t tableId;
        const char *name;
    } tables[] = {{0x00, "pat"}, {0x02, "pmt"}, {0x42, "sdt"}, {0x40, "nit"}};
    for (const auto &table : tables) {
        const std::vector<Bytes> &sections = g_sections[table.tableId];
        if (sections.empty()) continue;
        const auto [ours, reference] = sectionsPerSecond(sections);
        const std::string name = table.name;
        zeb::bench::report((name + "_distinct_sections").c_str(), static_cast<double>(sections.size()), "sections");
        zeb::bench::report(("psisi_" + name + "_decode").c_str(), ours, "sections/s");
        zeb::bench::report(("libdvbpsi_" + name + "_decode").c_str(), reference, "sections/s");
        zeb::bench::report(("psisi_" + name + "_speedup_vs_libdvbpsi").c_str(), ours / reference, "x");
    }
    return g_sink == 0 ? 1 : 0;
}
