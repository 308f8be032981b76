// What the middleware makes of each real capture and each generated demo multiplex, written as text
// and compared with the dump checked in under tests/e2e/dumps/: the sections the demultiplexer
// delivers per PID and table, the messages the PSI/SI module sends during a scan (NIT, SDT, PAT,
// then the PMTs), and the service list the scan leaves. A change of behaviour shows as a diff.
//
// Each input is fed in 1-byte chunks (every packet split across reads), in 188-byte packets and in
// 48128-byte chunks, the USB link's read size, each run in its own process; all must give the one
// dump. ZEB_UPDATE_DUMPS=1 writes the dumps anew.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "demux.h"
#include "psi_sections.h"
#include "psisi_fixture.h"
#include "ts_packet.h"

namespace {

using namespace psitest;
namespace fs = std::filesystem;

struct Input {
    const char *name;     // the dump's name
    const char *file;     // a capture's name, or a demo multiplex's file
    bool demo;            // in the generated demo folder, else a real capture
    u32 frequencyKHz;     // the tuning the scan runs on
    u8 tunerType;
    u8 plpId;
};

const Input kInputs[] = {
    {"it-dvbt-mux-mpeg2-hevc-mp2-teletext", "it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts", false, 498000, TUNER_TYPE_TERRESTRIAL, 0},
    {"fr-dvbt-h264-eac3-dvbsub", "fr-dvbt-h264-eac3-dvbsub.ts", false, 474000, TUNER_TYPE_TERRESTRIAL, 0},
    {"fr-teletext-subtitles", "fr-teletext-subtitles.ts", false, 474000, TUNER_TYPE_TERRESTRIAL, 0},
    {"au-dvbt-mpeg2-latm-teletext", "au-dvbt-mpeg2-latm-teletext.ts", false, 474000, TUNER_TYPE_TERRESTRIAL, 0},
    {"fr-dvbt-eac3-eit-schedule", "fr-dvbt-eac3-eit-schedule.ts", false, 474000, TUNER_TYPE_TERRESTRIAL, 0},
    {"hr-hevc-corrupt", "hr-hevc-corrupt.ts", false, 474000, TUNER_TYPE_TERRESTRIAL, 0},
    {"uk-eit-syncloss", "uk-eit-syncloss.ts", false, 474000, TUNER_TYPE_TERRESTRIAL, 0},
    {"sat-tei-crc-cc-errors-teletext", "sat-tei-crc-cc-errors-teletext.ts", false, 474000, TUNER_TYPE_TERRESTRIAL, 0},
    {"tdt-tot-mjd-wrap-2038", "tdt-tot-mjd-wrap-2038.ts", false, 474000, TUNER_TYPE_TERRESTRIAL, 0},
    {"tdt-truncated-section", "tdt-truncated-section.ts", false, 474000, TUNER_TYPE_TERRESTRIAL, 0},
    {"demo-474000", "474000.ts", true, 474000, TUNER_TYPE_TERRESTRIAL, 0},
    {"demo-482000-plp0", "482000-plp0.ts", true, 482000, TUNER_TYPE_DVBT2, 0},
    {"demo-482000-plp1", "482000-plp1.ts", true, 482000, TUNER_TYPE_DVBT2, 1},
    {"demo-546000", "546000.ts", true, 546000, TUNER_TYPE_DVBT2, 0},
};

void PrintTo(const Input &input, std::ostream *out) { *out << input.name; }

constexpr u32 kChunkSizes[] = {1, zeb::ts::kPacketSize, DEMUX_CHUNK_MAX};

// Sections delivered per (PID, table_id), counted by filters that match any table.
std::mutex g_countLock;
std::map<std::pair<u16, u8>, u32> g_sections;
std::vector<Bytes> g_patSections;

int countSection(u32 handle, const u8 *data, u32 length) {
    if (length == 0) return 0;
    std::lock_guard<std::mutex> guard(g_countLock);
    ++g_sections[{static_cast<u16>(handle >> 16), data[0]}];  // FILTER_HANDLE(pid, slot)
    if (data[0] == 0x00) g_patSections.emplace_back(data, data + length);
    return 0;
}

// The bytes in hex; a run of zeros at the end (the PAT notice's unused program slots) as its count.
std::string hex(const Bytes &bytes) {
    size_t end = bytes.size();
    while (end > 0 && bytes[end - 1] == 0) --end;
    std::ostringstream out;
    out << std::hex << std::setfill('0');
    for (size_t i = 0; i < end; ++i) out << (i ? " " : "") << std::setw(2) << int(bytes[i]);
    if (end < bytes.size()) out << std::dec << (end ? " " : "") << "+" << bytes.size() - end << " zero bytes";
    return out.str();
}

class CaptureDump : public PsisiTest, public ::testing::WithParamInterface<std::tuple<Input, u32>> {
protected:
    // Counts on the PSI/SI PIDs first, then on the PMT PIDs of the PAT sections seen.
    std::string sectionCounts(const std::string &path, u32 chunk) {
        const std::set<u16> fixed = {0x0000, 0x0010, 0x0011, 0x0012, 0x0014};
        std::map<std::pair<u16, u8>, u32> counts = countOn(fixed, path, chunk);
        std::set<u16> pmtPids;
        for (const Bytes &section : g_patSections) {
            zeb::psi::Pat pat;
            if (!zeb::psi::decodePat(section.data(), section.size(), pat)) continue;
            for (const zeb::psi::PatProgram &program : pat.programs) {
                if (program.programNumber != 0 && !fixed.count(program.pid)) pmtPids.insert(program.pid);
            }
        }
        const std::map<std::pair<u16, u8>, u32> pmts = countOn(pmtPids, path, chunk);
        counts.insert(pmts.begin(), pmts.end());

        std::ostringstream out;
        out << "sections (pid table_id count):\n" << std::hex << std::setfill('0');
        for (const auto &[key, count] : counts) {
            out << "  0x" << std::setw(4) << key.first << " 0x" << std::setw(2) << int(key.second) << std::dec << " "
                << count << std::hex << "\n";
        }
        return out.str();
    }

    std::map<std::pair<u16, u8>, u32> countOn(const std::set<u16> &pids, const std::string &path, u32 chunk) {
        static const u8 kAnyTable[2] = {0x00, 0x00};
        std::vector<u32> handles;
        for (u16 pid : pids) {
            Filter_SectionParam_t param{};
            param.pid = pid;
            param.pairCount = 1;
            param.crcCheck = 1;
            param.pairs = kAnyTable;
            param.callback = countSection;
            u32 handle = FILTER_INVALID_HANDLE;
            EXPECT_EQ(Filter_StartSectionFilter(&param, &handle), 0) << pid;
            handles.push_back(handle);
        }
        feedFile(path, chunk);
        for (u32 handle : handles) Filter_StopSectionFilter(handle);
        std::lock_guard<std::mutex> guard(g_countLock);
        return std::exchange(g_sections, {});
    }

    // The scan's steps over the file (psisi_fixture.h), then what it sent and the list it left.
    std::string scan(const std::string &path, u32 chunk, const Input &input) {
        tune(input.frequencyKHz, input.tunerType, input.plpId);
        const std::vector<Message> all = scanFile(path, chunk);
        std::ostringstream out;
        out << "messages (receiver command param bytes):\n";
        for (const Message &m : all) {
            out << "  " << receiverName(m.receiver) << " " << m.command << " " << m.param << " [" << hex(m.bytes) << "]\n";
        }
        out << "current ids: onid " << PSISI_GetCurOrgNetId() << " tsid " << PSISI_GetCurTsId() << "\n";
        out << "services (onid tsid sid type valid visible lcn-valid lcn frequency plp \"name\" \"provider\"):\n";
        const u32 count = CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL);
        for (u16 i = 0; i < count; ++i) {
            service_info_t s{};
            if (CHANNEL_GetServiceInfoFromListByIndex(&s, i) != 0) continue;
            out << "  " << s.m_stService.m_dwNetId << " " << s.m_stService.m_dwTsId << " " << s.m_stService.m_dwServiceId
                << " " << int(s.m_bSerType) << " " << int(s.m_bIsVaild) << " " << int(s.m_bIsVisible) << " "
                << int(s.m_bIsLcnValid) << " " << s.m_dwLcn << " " << s.m_stService.m_dwFrqn << " " << int(s.m_bPlpId)
                << " \"" << nameOf(s) << "\" \"" << providerOf(s) << "\"\n";
        }
        return out.str();
    }
};

TEST_P(CaptureDump, MatchesTheCheckedInDump) {
    const auto &[input, chunk] = GetParam();
    std::string path;
    if (input.demo) {
        path = std::string(E2E_DEMO_FOLDER) + "/" + input.file;
    } else {
        path = zeb::test::streamPath(input.file);
        if (path.empty()) GTEST_SKIP() << "capture " << input.file << " not present";
    }
    const std::string dump = std::string("input ") + input.file + "\n" + sectionCounts(path, chunk) + scan(path, chunk, input);
    const fs::path expected = fs::path(E2E_DUMP_FOLDER) / (std::string(input.name) + ".txt");
    const char *update = std::getenv("ZEB_UPDATE_DUMPS");
    if (update && std::string(update) == "1") {
        if (chunk == zeb::ts::kPacketSize) std::ofstream(expected, std::ios::binary) << dump;
        return;
    }
    const std::string want = zeb::test::readFile(expected.string());
    ASSERT_FALSE(want.empty()) << expected << " is missing: run with ZEB_UPDATE_DUMPS=1 to write it";
    EXPECT_EQ(dump, want) << "what the middleware makes of " << input.file << " changed; if that is meant, run with "
                          << "ZEB_UPDATE_DUMPS=1 and check the diff of " << expected;
}

std::string paramName(const ::testing::TestParamInfo<std::tuple<Input, u32>> &info) {
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, CaptureDump, ::testing::Combine(::testing::ValuesIn(kInputs), ::testing::ValuesIn(kChunkSizes)),
                         paramName);

}  // namespace
