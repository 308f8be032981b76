/*
 * Checks how the service list is written to channellist.txt and read back, and how the erase and
 * last-watched calls treat their files. Small builders assemble expected or deliberately broken
 * file images; the fixture saves or loads through the CHANNEL functions in a temporary directory
 * and the tests compare bytes, list content, results, traces and the names left in the folder. The
 * list is process-wide state, emptied by the base fixture before a test body runs. The last tests
 * depend on the middleware file directory, which MW_SetFilePath has to set before those calls can
 * succeed.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include "channel_fixture.h"
#include "channel_list_file.h"
#include "mw_startup.h"
#include "trace_capture.h"
#include "zeb_test.h"

using namespace channel_test;
using zeb::channel::SnapshotOriginalList;

namespace {

// Emits the lowest byte first whatever the byte order of the host: 0xDEADBEEF becomes EF BE AD DE.
void putLe32(std::string &out, u32 value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// Builds the 12 bytes that stand in front of the whole file and of each record. The third word is
// non-zero garbage so that a reader depending on it would fail; the writer stores zero there, so
// expected output has to be patched.
std::string header(u32 type, u32 length) {
    std::string out;
    putLe32(out, type);
    putLe32(out, length);
    putLe32(out, 0xDEADBEEF);  // reserved, ignored on reading
    return out;
}

// Takes the raw memory, padding included, because records lie in the file as they do in memory.
// The literal 300 in record() and the 312-byte steps below require sizeof(service_info_t) to be
// 300.
std::string body(const service_info_t &info) { return std::string(reinterpret_cast<const char *>(&info), sizeof(info)); }

std::string record(const service_info_t &info) { return header(2, 300) + body(info); }

// The length in the file header leaves out its own 12 bytes: three records of 312 bytes give 936.
std::string fileOf(const std::string &payload) { return header(1, static_cast<u32>(payload.size())) + payload; }

void writeFile(const std::string &path, const std::string &bytes) {
    // The temporary stream is closed at the end of the statement, so a load() right after it sees
    // the complete content.
    std::ofstream(path, std::ios::binary) << bytes;
}

class ChannelFile : public ChannelTest {
protected:
    std::string listPath() const { return dir_.withSlash() + "channellist.txt"; }
    int save() const { return CHANNEL_SaveAllServiceInfoToFile(dir_.withSlash().c_str(), length()); }
    int load() const { return CHANNEL_GetAllServiceInfoFromFile(dir_.withSlash().c_str(), length()); }
    u16 length() const { return static_cast<u16>(dir_.withSlash().size()); }
    // Names come in whatever order readdir yields, so callers compare with a single name or just
    // the count.
    std::vector<std::string> folderContent() const {
        std::vector<std::string> names;
        DIR *dir = opendir(dir_.path().c_str());
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        }
        closedir(dir);
        return names;
    }
    zeb::test::TempDir dir_;
};

// A list with every field and padding byte in use, and an invalid service.
std::vector<service_info_t> richList() {
    std::vector<service_info_t> list;
    for (u16 sid = 1; sid <= 3; ++sid) {
        service_info_t info = service(sid, 474000 + 8000u * sid, sid, 0x20FA);
        info.m_stService.m_bReserv = 0x11;
        info.m_stService.m_bUnused[1] = 0x22;
        info.m_stService.m_dwModulation = 0x33445566;
        info.m_bPrvdNameLen = 3;
        std::memcpy(info.m_pbProNetName, "ZDF", 3);
        info.m_bVolume = static_cast<u8>(40 + sid);
        info.m_bSublangIndex = 2;
        info.m_bSdtEitFlags = 3;
        info.m_bSdtStatus = 0x08;
        info.m_bIsLcnValid = 1;
        info.m_bIsVisible = 1;
        info.m_dwLcn = sid;
        info.m_bUnused[1] = 0x77;
        list.push_back(info);
    }
    // Three nodes are saved but only two count as services afterwards, which shows that the flag
    // is stored and that invalid nodes keep their place.
    list[1].m_bIsVaild = 0;
    return list;
}

TEST_F(ChannelFile, RoundTripsByteForByte) {
    const std::vector<service_info_t> list = richList();
    addAll(list);
    ASSERT_EQ(save(), 0);
    const std::string written = zeb::test::readFile(listPath());
    std::string expected;
    for (const service_info_t &info : list) expected += record(info);
    expected = fileOf(expected);
    // The writer stores zero where header() puts garbage. The offsets are 8 for the file header
    // and 12 + 312 * i + 8 for record i: 20, 332 and 644.
    for (size_t reserved : {8u, 20u, 332u, 644u}) expected.replace(reserved, 4, std::string(4, '\0'));
    EXPECT_EQ(written, expected) << "header 1/936/0, records 2/300/0 and the records as in memory";

    ASSERT_EQ(CHANNEL_Init(), 0);
    ASSERT_EQ(load(), 0);
    const zeb::channel::ServiceList loaded = SnapshotOriginalList();
    ASSERT_EQ(loaded.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(sameBytes(loaded[i], list[i])) << i;
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 2u) << "the invalid service stays invalid";

    ASSERT_EQ(save(), 0);
    EXPECT_EQ(zeb::test::readFile(listPath()), written);
    EXPECT_EQ(folderContent(), std::vector<std::string>{"channellist.txt"}) << "no temporary file left";
}

TEST_F(ChannelFile, EmptyListWritesTheHeaderOnlyAndLoadsAsEmpty) {
    ASSERT_EQ(save(), 0);
    // The explicit length is needed because the literal contains NULs and would otherwise end
    // after its first byte.
    EXPECT_EQ(zeb::test::readFile(listPath()), std::string("\x01\0\0\0\0\0\0\0\0\0\0\0", 12));
    // Gives the load something to remove: a valid header without records replaces the list,
    // whereas a file of zero bytes leaves it alone.
    add(service(1));
    ASSERT_EQ(load(), 0);
    EXPECT_TRUE(SnapshotOriginalList().empty());
}

// One file image and the outcome of loading it over a list that holds just service 99. Where 99 is
// expected, the file was rejected as a whole and the old list survived; otherwise the list was
// replaced, even if by nothing.
struct ReadCase {
    const char *what;
    std::string file;
    std::vector<u16> services;  // service ids loaded, in order
    bool damaged;               // reported, and the file kept as "channellist.txt.bad"
};

std::string withType(u32 type, u32 length, const std::string &content) { return header(type, length) + content; }

// The bound is computed as int while sid has 16 bits, so firstSid + count must not exceed 65535 or
// the loop never ends. The same holds for sids().
std::string records(u16 firstSid, u16 count) {
    std::string out;
    for (u16 sid = firstSid; sid < firstSid + count; ++sid) out += record(service(sid));
    return out;
}

std::vector<u16> sids(u16 firstSid, u16 count) {
    std::vector<u16> out;
    for (u16 sid = firstSid; sid < firstSid + count; ++sid) out.push_back(sid);
    return out;
}

TEST_F(ChannelFile, ReaderKeepsEveryGoodRecordAndReportsDamage) {
    const std::string a = record(service(1)), b = record(service(2)), c = record(service(3));
    std::string garbage(1000, '\0');
    // A fixed formula gives the same garbage on each run, so a failure can be repeated.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7919 % 251);
    // The odd lengths aim at 32-bit arithmetic. 0xFFFFFFF4 + 12 wraps to 0, which would keep a
    // reader on the same record forever; 0xFFFFFEC8 equals -312, which would send it back by one
    // whole record. The 1 MB length points far past the end, yet the ten records behind it must
    // still be found. The truncated file keeps 200 of the 312 bytes of its second record.
    const ReadCase cases[] = {
        {"plain", fileOf(a + b + c), {1, 2, 3}, false},
        {"header promises more than the file holds", header(1, 624) + a, {1}, true},
        {"header promises less than the file holds", header(1, 312) + a + b, {1, 2}, true},
        {"header promises nothing in front of records", header(1, 0) + a + b, {1, 2}, true},
        {"header promises 4 GiB", header(1, 0xFFFFFFFF) + a + b, {1, 2}, true},
        {"record of another type between two services", fileOf(a + withType(3, 20, std::string(20, 'x')) + b), {1, 2},
         false},
        {"service record of length 299 is skipped", fileOf(withType(2, 299, body(service(1)).substr(0, 299)) + b),
         {2}, true},
        {"service record of length 400: 300 bytes used, next record 312 bytes after its start",
         fileOf(withType(2, 400, body(service(1))) + b), {1, 2}, false},
        {"duplicate service: one node", fileOf(a + b + a), {1, 2}, false},
        {"truncated inside the last record", fileOf(a + b).substr(0, 12 + 312 + 200), {1}, true},
        {"truncated inside the header", fileOf(a).substr(0, 8), {99}, true},
        {"fewer than 13 bytes left", fileOf(a + std::string(12, '\x02')), {1}, true},
        {"other type running past the end is skipped up to the next record", fileOf(a + withType(5, 4000, "") + b),
         {1, 2}, true},
        {"other type whose length wraps to 0", fileOf(a + withType(5, 0xFFFFFFF4, "") + b), {1, 2}, true},
        {"other type whose length wraps back to the start", fileOf(a + withType(5, 0xFFFFFEC8, "") + b), {1, 2}, true},
        {"service record running past the end", fileOf(a + withType(2, 0xFFFFFFF4, "") + b), {1, 2}, true},
        {"service record of huge length", fileOf(withType(2, 0xFFFFFFFF, "") + b), {2}, true},
        {"a record declaring 1 MB in front of 10 good records",
         fileOf(withType(2, 1u << 20, body(service(1))) + records(2, 10)), sids(2, 10), true},
        {"a header with a garbage payload", fileOf(garbage), {}, true},
    };
    for (const ReadCase &rc : cases) {
        SCOPED_TRACE(rc.what);
        // Resets the list and drops the .bad file of the case before, so leftovers cannot pass for
        // a result of this load.
        zeb::channel::ReplaceOriginalList({});
        add(service(99));
        std::remove((listPath() + ".bad").c_str());
        writeFile(listPath(), rc.file);
        zeb::test::TraceCapture trace;
        ASSERT_EQ(load(), rc.damaged ? CHANNEL_FILE_DAMAGED : 0);
        std::vector<u16> ids;
        for (const service_info_t &info : SnapshotOriginalList()) ids.push_back(info.m_stService.m_dwServiceId);
        EXPECT_EQ(ids, rc.services);
        // A damaged load is reported once, however many records had to be skipped.
        EXPECT_EQ(trace.count("CHANNEL_GetAllServiceInfoFromFile()- " + listPath()), rc.damaged ? 1u : 0u);
        if (rc.damaged) {
            EXPECT_EQ(zeb::test::readFile(listPath() + ".bad"), rc.file) << "the damaged file is kept";
        } else {
            EXPECT_EQ(folderContent(), std::vector<std::string>{"channellist.txt"});
        }
    }
}

TEST_F(ChannelFile, ADamagedFileKeptAsBadOutlivesTheNextSave) {
    // The header promises two records and one follows, so service 1 is loaded although the file
    // counts as damaged.
    const std::string damaged = header(1, 624) + record(service(1));
    writeFile(listPath(), damaged);
    ASSERT_EQ(load(), CHANNEL_FILE_DAMAGED);
    add(service(2));
    ASSERT_EQ(save(), 0);
    EXPECT_EQ(zeb::test::readFile(listPath() + ".bad"), damaged);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(originalIds(), (std::vector<u16>{1, 2}));
}

TEST_F(ChannelFile, ListStopsAtTheLastSixteenBitIndexWithOneTrace) {
    const u32 count = 70000;
    std::string payload;
    payload.reserve(count * 312);
    // A 16-bit id cannot number 70000 services, so eight frequencies share one id and each key
    // stays distinct. The last index kept, 65534, is id 8191 on 474006, and 70000 - 65535 = 4465
    // records are refused.
    for (u32 i = 0; i < count; ++i) payload += record(service(static_cast<u16>(i / 8), 474000 + i % 8));
    writeFile(listPath(), fileOf(payload));
    zeb::test::TraceCapture trace;
    // A full list is not damage: the result is 0 although records were dropped.
    ASSERT_EQ(load(), 0);
    const zeb::channel::ServiceList list = SnapshotOriginalList();
    ASSERT_EQ(list.size(), 65535u);
    EXPECT_EQ(list.back().m_stService.m_dwServiceId, 65534 / 8);
    EXPECT_EQ(list.back().m_stService.m_dwFrqn, 474000u + 65534 % 8);
    EXPECT_EQ(trace.count("list full at 65535 services, 4465 refused"), 1u);
    EXPECT_EQ(trace.count("CHANNEL_GetServiceInfoFromBuff()"), 1u);
}

TEST_F(ChannelFile, LaterDuplicateOverwritesTheEarlierRecord) {
    service_info_t second = service(1);
    // The key stays that of the first record, so this field tells which one won. The winner is
    // expected at index 0: a duplicate is replaced in place, not moved to the end.
    second.m_bSerType = 2;
    writeFile(listPath(), fileOf(record(service(1)) + record(service(2)) + record(second)));
    ASSERT_EQ(load(), 0);
    const zeb::channel::ServiceList list = SnapshotOriginalList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(sameBytes(list[0], second));
}

TEST_F(ChannelFile, FileThatIsNoServiceListLeavesTheListAlone) {
    // An empty file is no error, while a cut header or a leading type other than 1 is damage. None
    // of the three replaces the list.
    const struct {
        std::string content;
        int result;
    } cases[] = {{std::string(), 0},
                 {std::string("\x01\0\0", 3), CHANNEL_FILE_DAMAGED},
                 {header(2, 312) + record(service(5)), CHANNEL_FILE_DAMAGED}};
    for (const auto &c : cases) {
        ASSERT_EQ(CHANNEL_Init(), 0);
        add(service(9));
        writeFile(listPath(), c.content);
        EXPECT_EQ(load(), c.result);
        EXPECT_EQ(SnapshotOriginalList().size(), 1u);
        if (c.result != 0) {
            // In the third case the .bad file of the second still exists and has to be replaced.
            EXPECT_EQ(zeb::test::readFile(listPath() + ".bad"), c.content);
        }
    }
}

TEST_F(ChannelFile, ADirectoryInPlaceOfTheFileIsMovedAsideSoTheNextSaveWorks) {
    ASSERT_EQ(mkdir(listPath().c_str(), 0755), 0);
    add(service(9));
    zeb::test::TraceCapture trace;
    EXPECT_EQ(load(), CHANNEL_FILE_DAMAGED);
    EXPECT_EQ(trace.count("not a regular file"), 1u);
    EXPECT_EQ(SnapshotOriginalList().size(), 1u);
    // The directory was renamed, not copied, which frees the name for the save below.
    EXPECT_EQ(folderContent(), std::vector<std::string>{"channellist.txt.bad"});
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(originalIds(), std::vector<u16>{9});
}

TEST_F(ChannelFile, PathIsTheDirectoryTextFollowedByTheName) {
    add(service(1));
    const std::string inside = dir_.withSlash();
    ASSERT_EQ(CHANNEL_SaveAllServiceInfoToFile(inside.c_str(), static_cast<u16>(inside.size())), 0);
    EXPECT_FALSE(zeb::test::readFile(dir_.file("channellist.txt")).empty());

    // Without a trailing slash the last part of the text becomes a prefix of the file name.
    const std::string beside = dir_.file("mylist");
    ASSERT_EQ(CHANNEL_SaveAllServiceInfoToFile(beside.c_str(), static_cast<u16>(beside.size())), 0);
    EXPECT_FALSE(zeb::test::readFile(dir_.file("mylistchannellist.txt")).empty());

    const std::string cut = dir_.withSlash() + "ignored";
    ASSERT_EQ(CHANNEL_SaveAllServiceInfoToFile(cut.c_str(), static_cast<u16>(inside.size())), 0)
        << "the text is taken up to its given length";
    // The length covers the NUL and the text behind it, but the path ends at the NUL. The four
    // saves therefore leave just two files.
    const std::string upToNul = dir_.withSlash() + std::string(1, '\0') + "ignored";
    ASSERT_EQ(CHANNEL_SaveAllServiceInfoToFile(upToNul.c_str(), static_cast<u16>(upToNul.size())), 0);
    ASSERT_EQ(CHANNEL_GetAllServiceInfoFromFile(upToNul.c_str(), static_cast<u16>(upToNul.size())), 0);
    EXPECT_EQ(folderContent().size(), 2u);
}

TEST_F(ChannelFile, BadArgumentsAreRefused) {
    add(service(1));
    EXPECT_EQ(CHANNEL_SaveAllServiceInfoToFile(nullptr, 10), -1);
    EXPECT_EQ(CHANNEL_SaveAllServiceInfoToFile(dir_.withSlash().c_str(), 0), -1);
    EXPECT_EQ(CHANNEL_GetAllServiceInfoFromFile(nullptr, 10), -1);
    EXPECT_EQ(CHANNEL_GetAllServiceInfoFromFile(dir_.withSlash().c_str(), 0), -1);

    // The path buffer holds 1023 characters: 1008 for the directory, 15 for the name.
    const std::string longest = dir_.withSlash() + std::string(1008 - dir_.withSlash().size(), 'd');
    // 1009 + 15 characters are one more than the buffer holds.
    const std::string tooLong = longest + "d";
    EXPECT_EQ(CHANNEL_SaveAllServiceInfoToFile(tooLong.c_str(), static_cast<u16>(tooLong.size())), -1);
    EXPECT_EQ(CHANNEL_GetAllServiceInfoFromFile(tooLong.c_str(), static_cast<u16>(tooLong.size())), -1);
    EXPECT_EQ(CHANNEL_SaveAllServiceInfoToFile(longest.c_str(), static_cast<u16>(longest.size())), -1)
        << "fits the buffer; the name is too long for the file system";
    const std::string lengthBeyondText = dir_.withSlash();
    EXPECT_EQ(CHANNEL_GetAllServiceInfoFromFile(lengthBeyondText.c_str(), 1024), -1) << "length above 1023";

    // A missing file is an error, unlike an empty one, and the list stays as it was. The empty
    // folder shows that no refused call created anything.
    EXPECT_EQ(load(), -1) << "no file yet";
    EXPECT_EQ(SnapshotOriginalList().size(), 1u);
    EXPECT_TRUE(folderContent().empty());
}

TEST_F(ChannelFile, FailedWriteLeavesThePreviousFileWhole) {
    addAll({service(1), service(2)});
    ASSERT_EQ(save(), 0);
    const std::string previous = zeb::test::readFile(listPath());
    // Raises the list to 39 services, 12 + 39 * 312 = 12180 bytes, so that the save below runs
    // into the 4096-byte limit. The previous file takes 636.
    for (u16 sid = 3; sid < 40; ++sid) add(service(sid));

    const std::string missing = dir_.withSlash() + "absent/";
    EXPECT_EQ(CHANNEL_SaveAllServiceInfoToFile(missing.c_str(), static_cast<u16>(missing.size())), -1);

    // A full disk: files may grow to 4 KiB only.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit before = limit;
    // Only the soft limit is lowered, because an unprivileged process cannot raise a hard limit
    // again. With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
    // process.
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int result = save();
    // Restored before the result is checked, so that the limit affects nothing but the save.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(zeb::test::readFile(listPath()), previous);
    EXPECT_EQ(folderContent(), std::vector<std::string>{"channellist.txt"}) << "the partial file is removed";
    EXPECT_EQ(save(), 0) << "and the next write succeeds";
}

// The middleware file directory is kept by pointer for the life of the process.
class DataDirectory : public ChannelFile {
protected:
    // Call this after the checks that expect no directory, since nothing here unsets it again. The
    // string is static so that its characters outlive the fixture.
    void useDataDirectory() {
        static std::string s_directory;
        s_directory = dir_.withSlash();
        ASSERT_EQ(MW_SetFilePath(s_directory.c_str()), 0);
    }
};

TEST_F(DataDirectory, EraserEmptiesTheListFileOfTheDataDirectory) {
    zeb::test::TraceCapture trace;
    EXPECT_EQ(CHANNEL_EraseAllServiceInfoFromFile(), -1) << "no data directory yet";
    EXPECT_EQ(trace.count("CHANNEL_EraseAllServiceInfoFromFile()- fail to get file directory and file name\r\n"), 1u);

    useDataDirectory();
    addAll({service(1), service(2)});
    ASSERT_EQ(save(), 0);
    // Erasing truncates the file without deleting it and does not touch the list in memory, which
    // still holds both services at the end.
    ASSERT_EQ(CHANNEL_EraseAllServiceInfoFromFile(), 0);
    EXPECT_TRUE(zeb::test::readFile(listPath()).empty());
    EXPECT_EQ(folderContent(), std::vector<std::string>{"channellist.txt"});
    EXPECT_EQ(load(), 0) << "an empty file opens";
    EXPECT_EQ(SnapshotOriginalList().size(), 2u) << "and changes nothing";
}

TEST_F(DataDirectory, LastServiceFileHoldsExactlyTheKey) {
    zeb::test::TraceCapture trace;
    const dvb_service_t first = key(0x0102, 530000, 0x0304, 0x20FA);
    EXPECT_EQ(CHANNEL_SaveLastWatchedServiceToFile(&first), -1) << "no data directory yet";
    EXPECT_EQ(trace.count("GetLastWatchedServiceFromFile()- fail to get file directory and file name\r\n"), 1u);

    useDataDirectory();
    ASSERT_EQ(CHANNEL_SaveLastWatchedServiceToFile(&first), 0);
    dvb_service_t second = key(7, 474000);
    second.m_dwModulation = 0x01020304;
    // Replaces the first key. The comparison below would fail if the file were appended to or held
    // anything besides the raw struct.
    ASSERT_EQ(CHANNEL_SaveLastWatchedServiceToFile(&second), 0);
    EXPECT_EQ(zeb::test::readFile(dir_.file("configfile.txt")),
              std::string(reinterpret_cast<const char *>(&second), sizeof(second)));
    EXPECT_EQ(folderContent(), std::vector<std::string>{"configfile.txt"});
    EXPECT_EQ(CHANNEL_SaveLastWatchedServiceToFile(nullptr), -1);
    EXPECT_EQ(trace.count("GetLastWatchedServiceFromFile()- invalid parameters. \r\n"), 1u);
}

TEST(DataDirectoryMissing, FilesThatCannotBeOpenedAreReported) {
    // The subdirectory is never created, so neither file can be opened.
    static const std::string s_absent = zeb::test::TempDir().withSlash() + "absent/";
    ASSERT_EQ(MW_SetFilePath(s_absent.c_str()), 0);
    const dvb_service_t service = key(1);
    EXPECT_EQ(CHANNEL_SaveLastWatchedServiceToFile(&service), -1);
    EXPECT_EQ(CHANNEL_EraseAllServiceInfoFromFile(), -1);
}

}  // namespace
