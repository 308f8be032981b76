// The operator message store "ccamsg.bin" and the operator message check of the "ccamsg" task.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ccamsg.h"
#include "ccamsg_file.h"
#include "ks_task.h"
#include "mw_startup.h"
#include "ui_event_log.h"
#include "zeb_test.h"

namespace {

using zeb::test::TempDir;
using zeb::test::UiEventLog;

// Drives the message store and the task in front of it through a file in a temporary folder, and
// checks both the records the calls return and the raw bytes on disk. A message enters as a ready
// record through save, as operator bytes given to the parser, or as bytes queued to the task,
// while a registered callback collects what would be displayed. Folder and callback are
// process-wide, so a test sets its folder before preparing the file and removes its callback
// before the collector goes away. Threads and a forked process repeat the work under concurrency
// and after a restart.
constexpr size_t kSlot = sizeof(IrdMsgInfo_t);

// Builds an unread record whose identity is its CRC, given freely here instead of computed from
// the text. The text has to fit the record's text field; it is copied without its terminator,
// which the zeroed record already supplies.
IrdMsgInfo_t message(u16 crc, u32 kind, const char *text = "mail") {
    IrdMsgInfo_t record{};
    record.m_bStatus = CCAMSG_STATUS_NEW;
    record.m_wMsgType = kind;
    record.m_wCrcValue = crc;
    record.m_wDataLen = static_cast<u16>(std::strlen(text));
    std::memcpy(record.m_szData, text, record.m_wDataLen);
    record.m_bCoverage = 50;
    // A value deep inside the attribute bytes, looked for again after a round trip to show that
    // this area is stored too.
    record.m_bAttributes[20] = 0xA5;
    return record;
}

int save(const IrdMsgInfo_t &record) { return CCAMsg_File_SaveOneMessage(&record); }

std::vector<u8> fileBytes(const std::string &path) {
    const std::string content = zeb::test::readFile(path);
    return std::vector<u8>(content.begin(), content.end());
}

// Overwrites the file behind the store's back. The stream is a temporary, so it is flushed and
// closed by the end of the statement and the next store call reads the new bytes.
void writeBytes(const std::string &path, const std::vector<u8> &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(bytes.data()),
                                                                   static_cast<std::streamsize>(bytes.size()));
}

u32 count(u32 option) {
    // Starts at a value no count can reach with ten slots, so a call that reports success without
    // writing a result is noticed.
    u32 value = 99;
    EXPECT_EQ(CCAMsg_File_Option(option, &value), 0);
    return value;
}

// Asks for each possible index and does not stop at the first failure, so a gap in the numbering
// would show up in the result instead of cutting it short.
std::vector<u32> indexesInUse() {
    std::vector<u32> out;
    for (u32 n = 0; n < CCAMSG_MAX_MSG; ++n) {
        IrdMsgInfo_t record;
        if (CCAMsg_File_GetMessage(&record, n) == 0) out.push_back(record.m_bIndex);
    }
    return out;
}

// Filled on whatever thread the store runs.
struct Notices {
    std::mutex lock;
    std::vector<IrdMsgInfo_t> records;
    // Static so that it fits the plain callback type; `user` carries the collector. The record is
    // copied under the lock, so nothing depends on the caller's pointer later.
    static void take(const IrdMsgInfo_t *record, void *user) {
        auto *self = static_cast<Notices *>(user);
        std::lock_guard<std::mutex> hold(self->lock);
        self->records.push_back(*record);
    }
    // Returns a copy made under the lock, which lets a test walk the notices without holding up a
    // callback.
    std::vector<IrdMsgInfo_t> copy() {
        std::lock_guard<std::mutex> hold(lock);
        return records;
    }
};

// Compares the whole record. Such a record stands for "no message", both as the output of a failed
// search for the next message and as the notice that nothing normal is left to read.
bool allZero(const IrdMsgInfo_t &record) {
    const IrdMsgInfo_t zero{};
    return std::memcmp(&record, &zero, sizeof(zero)) == 0;
}

// A folder in memory where there is one: the concurrency cases rewrite the store thousands of
// times, and each rewrite's fsync on a busy disk would make them minutes long.
class MemoryFolder {
public:
    // mkdtemp replaces the six X's in the string itself, so `templ` holds the real name
    // afterwards. When the shared memory folder cannot be used, the ordinary temporary folder
    // takes its place.
    MemoryFolder() {
        std::string templ = "/dev/shm/zebtest-ccamsg-XXXXXX";
        if (::mkdtemp(templ.data())) path_ = templ + "/";
        else path_ = fallback_.withSlash();
    }
    ~MemoryFolder() {
        // Removes just the folder made by mkdtemp. The store file goes first because rmdir refuses
        // a folder that is not empty.
        if (path_ != fallback_.withSlash()) {
            std::remove((path_ + CCAMSG_FILE_NAME).c_str());
            ::rmdir(path_.c_str());
        }
    }
    const std::string &path() const { return path_; }

private:
    TempDir fallback_;
    std::string path_;
};

// Gives each test an empty store in its own folder. The path is set before prepareFile, which
// creates the file there, and the display callback is removed in TearDown while `notices_` still
// exists. `folder_` is built from `dir_`, so `dir_` has to stay declared before it; as a member it
// also keeps the pointer given to MW_SetFilePath valid for the whole test.
class CCAMsgStore : public ::testing::Test {
protected:
    void SetUp() override {
        MW_SetFilePath(folder_.c_str());
        ASSERT_EQ(ccamsg::prepareFile(), 0);
        register_message_display(&Notices::take, &notices_);
    }
    void TearDown() override { register_message_display(nullptr, nullptr); }
    std::string path() const { return dir_.file(CCAMSG_FILE_NAME); }
    // Stores `n` messages with consecutive CRCs, so none is dropped as a repeat: store(3) gives
    // CRCs 100, 101 and 102 at indexes 0, 1 and 2, oldest first.
    void store(int n, u16 firstCrc = 100, u32 kind = 0) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(save(message(static_cast<u16>(firstCrc + i), kind)), 0) << i;
    }

    TempDir dir_;
    std::string folder_ = dir_.withSlash();
    Notices notices_;
};

TEST_F(CCAMsgStore, NewFileHasTheExactLayoutAndNoMessage) {
    const std::vector<u8> bytes = fileBytes(path());
    ASSERT_EQ(bytes.size(), static_cast<size_t>(CCAMSG_FILE_SIZE));
    for (size_t i = 0; i < CCAMSG_CRC_OFFSET; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (size_t entry = 0; entry < CCAMSG_MAX_CRC; ++entry) {
        // A CRC entry takes four bytes. 0xFF in the first marks it as empty, so a zero-filled list
        // would not read as empty.
        const u8 *p = &bytes[CCAMSG_CRC_OFFSET + 4 * entry];
        EXPECT_EQ(p[0], 0xFF);
        EXPECT_EQ(p[2], 0);
        EXPECT_EQ(p[3], 0);
    }
    EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_ALL), 0u);
    IrdMsgInfo_t record;
    // Filled with a pattern first, so the check proves that the failed search cleared the record
    // and did not merely leave it alone.
    std::memset(&record, 0x55, sizeof(record));
    EXPECT_EQ(CCAMsg_GetNextMessage(CCAMSG_CLASS_FORCED, &record), -1);
    EXPECT_TRUE(allZero(record));
    EXPECT_EQ(CCAMsg_File_GetMessage(&record, 0), -1);
}

TEST_F(CCAMsgStore, StoredMessagesComeBackWithTheirFieldsAndLayout) {
    // Kind 0 belongs to the normal class and kind 3 to the forced one. The repeat with CRC 7
    // reports success but leaves the count at 3, and the text read back is still that of the
    // first.
    store(2, 100, 0);
    ASSERT_EQ(save(message(7, 3, "forced")), 0);
    ASSERT_EQ(save(message(7, 3, "same crc")), 0);  // not stored again
    EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_ALL), 3u);
    EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_FORCED_NOT_READ), 1u);

    IrdMsgInfo_t record;
    ASSERT_EQ(CCAMsg_GetNextMessage(CCAMSG_CLASS_FORCED, &record), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(record.m_szData), record.m_wDataLen), "forced");
    EXPECT_EQ(record.m_bIndex, 2);
    EXPECT_EQ(record.m_bAttributes[20], 0xA5);
    ASSERT_EQ(CCAMsg_GetNextMessage(CCAMSG_CLASS_NORMAL, &record), 0);
    EXPECT_EQ(record.m_wCrcValue, 100);

    // Slot 2 on disk: index 2 at 0, status at 8, CRC little-endian at 530.
    const std::vector<u8> bytes = fileBytes(path());
    ASSERT_EQ(bytes.size(), static_cast<size_t>(CCAMSG_FILE_SIZE));
    // The stride is the size of the record itself, so a change to the struct's layout would also
    // change the file and fail here.
    EXPECT_EQ(bytes[2 * kSlot + 0], 2);
    EXPECT_EQ(bytes[2 * kSlot + 8], CCAMSG_STATUS_NEW);
    EXPECT_EQ(bytes[2 * kSlot + 530], 7);
    EXPECT_EQ(bytes[2 * kSlot + 524], 3);
}

// CRC 0 is a CRC like any other: empty slots (all zero) do not make such a message a repeat,
// whether the store is empty, partly filled or full; once stored, it is a repeat like any other.
TEST_F(CCAMsgStore, AMessageWithCrcZeroIsStoredOnce) {
    struct Case {
        int before;
        std::vector<u32> indexes;
    };
    // Each case ends with the new message at the highest index. With a full store the oldest
    // leaves first, so the indexes still run from 0 to 9 and the new message is at 9.
    for (const Case &c : {Case{0, {0}}, Case{3, {0, 1, 2, 3}}, Case{CCAMSG_MAX_MSG, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}}) {
        SCOPED_TRACE(c.before);
        ASSERT_EQ(CCAMsg_File_Option(MSG_OPT_DELETE_ALL_MSG, nullptr), 0);
        store(c.before);
        ASSERT_EQ(save(message(0, 1, "crc zero")), 0);
        EXPECT_EQ(indexesInUse(), c.indexes);
        IrdMsgInfo_t record;
        ASSERT_EQ(CCAMsg_File_GetMessage(&record, static_cast<u32>(c.indexes.size() - 1)), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(record.m_szData), record.m_wDataLen), "crc zero");
        ASSERT_EQ(save(message(0, 1, "crc zero again")), 0);
        EXPECT_EQ(indexesInUse(), c.indexes);
    }
}

TEST_F(CCAMsgStore, RewriteKeepsTheFileMode) {
    // An unusual mode is set before the rewrite, because the store replaces the file by way of a
    // temporary one and has to carry the mode over. The mask 07777 drops the file type bits from
    // the comparison.
    ASSERT_EQ(chmod(path().c_str(), 0640), 0);
    store(1);
    struct stat after {};
    ASSERT_EQ(stat(path().c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST_F(CCAMsgStore, EleventhMessageReplacesTheOldest) {
    // CRCs 100 to 110 are offered to ten slots. 100 leaves, the others count down by one, and so
    // 101 is at index 0 and 110 at index 9.
    store(11);
    EXPECT_EQ(indexesInUse(), (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    IrdMsgInfo_t record;
    ASSERT_EQ(CCAMsg_File_GetMessage(&record, 9), 0);
    EXPECT_EQ(record.m_wCrcValue, 110);
    ASSERT_EQ(CCAMsg_File_GetMessage(&record, 0), 0);
    EXPECT_EQ(record.m_wCrcValue, 101);
}

TEST_F(CCAMsgStore, EraseOneRenumbersTheYounger) {
    store(6);
    // Index 3 is CRC 103. Once it is gone, 104 moves from 4 to 3 and 105 from 5 to 4, while the
    // three older messages keep their indexes.
    u32 index = 3;
    EXPECT_EQ(CCAMsg_File_Option(MSG_OPT_ERASE_ONE_MSG, &index), 0);
    EXPECT_EQ(indexesInUse(), (std::vector<u32>{0, 1, 2, 3, 4}));
    IrdMsgInfo_t record;
    ASSERT_EQ(CCAMsg_File_GetMessage(&record, 3), 0);
    EXPECT_EQ(record.m_wCrcValue, 104);
}

TEST_F(CCAMsgStore, LastNormalMessageReadSendsTheAllZeroNotice) {
    store(2);
    // The first mark leaves one normal message unread and sends nothing; the second leaves none
    // and sends the notice. Marking does not remove a message, so the total stays 2 although the
    // search for an unread one fails.
    for (u32 index : {0u, 1u}) {
        u32 arg = index;
        EXPECT_EQ(CCAMsg_File_Option(MSG_OPT_SET_MSG_READ, &arg), 0);
    }
    ASSERT_EQ(notices_.records.size(), 1u);
    EXPECT_TRUE(allZero(notices_.records[0]));
    EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_ALL), 2u);
    IrdMsgInfo_t record;
    EXPECT_EQ(CCAMsg_GetNextMessage(CCAMSG_CLASS_NORMAL, &record), -1);
}

TEST_F(CCAMsgStore, DeleteAllAndEraseCrcs) {
    store(3);
    // The second 5 reports success but takes no entry, which is why the third entry is still
    // empty.
    for (u16 crc : {5, 6, 5}) EXPECT_EQ(CCAMsg_File_SaveCRC(crc), 0);
    MsgCRCInfo_t crcs[3];
    ASSERT_EQ(CCAMsg_File_GetCRC(crcs, 3), 0);
    EXPECT_EQ(crcs[0].m_wCrc, 5);
    EXPECT_EQ(crcs[1].m_bIndex, 1);
    EXPECT_EQ(crcs[2].m_bIndex, CCAMSG_CRC_EMPTY);
    u32 unused = 0;
    EXPECT_EQ(CCAMsg_File_Option(MSG_OPT_DELETE_ALL_AND_CRC, &unused), 0);
    EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_ALL), 0u);
    ASSERT_EQ(CCAMsg_File_GetCRC(crcs, 1), 0);
    EXPECT_EQ(crcs[0].m_bIndex, CCAMSG_CRC_EMPTY);
    EXPECT_EQ(CCAMsg_File_Option(MSG_OPT_GET_MSG_CNT_ALL, nullptr), -1);
}

TEST_F(CCAMsgStore, FullCrcListDropsTheOldest) {
    // One more CRC than the list holds pushes out the first.
    for (u16 crc = 1; crc <= CCAMSG_MAX_CRC + 1; ++crc) ASSERT_EQ(CCAMsg_File_SaveCRC(crc), 0);
    MsgCRCInfo_t crcs[CCAMSG_MAX_CRC];
    ASSERT_EQ(CCAMsg_File_GetCRC(crcs, CCAMSG_MAX_CRC), 0);
    // GetCRC returns the entries by their place in the file, not by age. The newest CRC took over
    // the first place, which CRC 1 had, and carries the highest index; CRC 2 in the second place
    // has become the oldest and counts down to 0.
    EXPECT_EQ(crcs[0].m_wCrc, CCAMSG_MAX_CRC + 1);
    EXPECT_EQ(crcs[0].m_bIndex, CCAMSG_MAX_CRC - 1);
    EXPECT_EQ(crcs[1].m_bIndex, 0);
}

// A write that cannot finish (here the file size limit) leaves the old file whole and no temporary.
TEST_F(CCAMsgStore, FailedWriteKeepsTheOldFile) {
    store(3);
    const std::vector<u8> before = fileBytes(path());
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 4096 bytes is less than the ten slots need, so a full rewrite cannot finish. Lowering just
    // the soft limit allows it to be raised again below.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int rc = save(message(500, 0));
    u32 index = 0;
    // An erasure rewrites the file as well, so it is tried under the same limit; that it changed
    // nothing is shown by the byte comparison.
    CCAMsg_File_Option(MSG_OPT_ERASE_ONE_MSG, &index);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(fileBytes(path()), before);
    DIR *folder = opendir(dir_.path().c_str());
    ASSERT_NE(folder, nullptr);
    int entries = 0;
    while (dirent *entry = readdir(folder)) entries += entry->d_name[0] != '.' ? 1 : 0;
    closedir(folder);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(indexesInUse(), (std::vector<u32>{0, 1, 2}));
}

// A short file (cut creation or rewrite) keeps its whole slots and is restored to full size.
TEST_F(CCAMsgStore, ShortFileKeepsWholeSlotsAndIsRewritten) {
    struct Case {
        size_t length;
        std::vector<u32> kept;
    };
    // The lengths are an empty file, one byte short of a slot, two slots with part of a third, and
    // the full slot area with one and a half CRC entries. The last one keeps the three messages
    // and the first CRC, while the half entry comes back empty.
    for (const Case &c : {Case{0, {}}, Case{kSlot - 1, {}}, Case{2 * kSlot + 100, {0, 1}}, Case{CCAMSG_CRC_OFFSET + 6, {0, 1, 2}}}) {
        SCOPED_TRACE(c.length);
        ASSERT_EQ(CCAMsg_File_Option(MSG_OPT_DELETE_ALL_MSG, nullptr), 0);
        store(3, static_cast<u16>(200 + c.length));
        ASSERT_EQ(CCAMsg_File_SaveCRC(9), 0);
        std::vector<u8> bytes = fileBytes(path());
        bytes.resize(c.length);
        writeBytes(path(), bytes);
        // Cut within the slots, nothing can be read until the file is restored.
        EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_ALL), c.length >= CCAMSG_MAX_MSG * kSlot ? 3u : 0u);
        ASSERT_EQ(ccamsg::prepareFile(), 0);
        EXPECT_EQ(fileBytes(path()).size(), static_cast<size_t>(CCAMSG_FILE_SIZE));
        EXPECT_EQ(indexesInUse(), c.kept);
        MsgCRCInfo_t crc[2];
        ASSERT_EQ(CCAMsg_File_GetCRC(crc, 2), 0);
        EXPECT_EQ(crc[0].m_bIndex, c.length >= CCAMSG_CRC_OFFSET + 4 ? 0 : CCAMSG_CRC_EMPTY);
        EXPECT_EQ(crc[1].m_bIndex, CCAMSG_CRC_EMPTY);
        // The repaired file has to accept a new message. Its CRC is outside the ones stored for
        // this case, so it is not skipped as a repeat.
        EXPECT_EQ(save(message(static_cast<u16>(900 + c.length), 0)), 0);
        // The CRC list outlives the deletion of the messages at the top of the loop, so it is
        // emptied here for the next case.
        ASSERT_EQ(CCAMsg_File_Option(MSG_OPT_ERASE_CRC, nullptr), 0);
    }
}

// A slot the user interface would read past counts as empty; the others stay, in their order and
// with indexes that leave no gap.
TEST_F(CCAMsgStore, CorruptSlotIsTreatedAsEmpty) {
    struct Case {
        const char *name;
        size_t offset;
        std::vector<u8> value;
    };
    // Each value is just past what the store accepts: status 3, text length 513 (bytes 0x01, 0x02
    // in little-endian order), type 6 and index 10. The last case sets the top bit of the
    // four-byte type, which a signed comparison would take for a small number.
    const Case cases[] = {{"status", 8, {3}},         {"length", 522, {0x01, 0x02}}, {"type", 524, {6}},
                          {"index", 0, {10}},         {"type high", 527, {0x80}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(CCAMsg_File_Option(MSG_OPT_DELETE_ALL_MSG, nullptr), 0);
        store(3, static_cast<u16>(300 + c.offset));
        std::vector<u8> bytes = fileBytes(path());
        // Damages the middle slot, so a correct reader has to step over it and still find the one
        // behind it.
        std::memcpy(&bytes[kSlot + c.offset], c.value.data(), c.value.size());
        writeBytes(path(), bytes);
        EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_ALL), 2u);
        EXPECT_EQ(indexesInUse(), (std::vector<u32>{0, 1}));
        IrdMsgInfo_t record;
        ASSERT_EQ(CCAMsg_File_GetMessage(&record, 1), 0);
        // The message from the third slot, saved with index 2, is now found at index 1.
        EXPECT_EQ(record.m_wCrcValue, 302 + c.offset);
        ASSERT_EQ(CCAMsg_GetNextMessage(CCAMSG_CLASS_NORMAL, &record), 0);
        EXPECT_EQ(record.m_bIndex, 0);
    }
}

// Ages in a damaged file that leave gaps or repeat are read as ranks in their order (a tie goes to
// the lower slot): every message can be looked up by an index below the count, and erasing one
// message erases no other.
TEST_F(CCAMsgStore, DamagedAgesAreReadAsRanks) {
    struct Case {
        const char *name;
        std::vector<u8> ages;  // of slots 0, 1, 2, holding CRCs 100, 101, 102
        std::vector<u16> crcsByIndex;
    };
    // In the gap case the ages 0, 5 and 2 rank as 0, 2 and 1, so index 1 is CRC 102 and index 2 is
    // CRC 101. In the repeat case both zeros belong to slots 0 and 1, and the lower slot counts as
    // older.
    const Case cases[] = {{"gap", {0, 5, 2}, {100, 102, 101}},
                          {"repeat", {0, 0, 2}, {100, 101, 102}},
                          {"reversed and high", {9, 8, 7}, {102, 101, 100}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(CCAMsg_File_Option(MSG_OPT_DELETE_ALL_MSG, nullptr), 0);
        store(3);
        std::vector<u8> bytes = fileBytes(path());
        for (size_t slot = 0; slot < c.ages.size(); ++slot) bytes[slot * kSlot] = c.ages[slot];
        writeBytes(path(), bytes);
        std::vector<u16> crcs;
        for (u32 n = 0; n < 3; ++n) {
            IrdMsgInfo_t record;
            ASSERT_EQ(CCAMsg_File_GetMessage(&record, n), 0) << n;
            EXPECT_EQ(record.m_bIndex, n);
            crcs.push_back(record.m_wCrcValue);
        }
        EXPECT_EQ(crcs, c.crcsByIndex);
        IrdMsgInfo_t oldest;
        ASSERT_EQ(CCAMsg_GetNextMessage(CCAMSG_CLASS_NORMAL, &oldest), 0);
        EXPECT_EQ(oldest.m_wCrcValue, c.crcsByIndex[0]);

        // CRC 101 has a different rank from case to case, so the erasure is tried at the end and
        // in the middle of the order. The message saved next must get index 2 and not an age left
        // over from the damaged bytes.
        ASSERT_EQ(CCAMsg_File_OptionByCrc(MSG_OPT_ERASE_ONE_MSG, 101), 0);
        EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_ALL), 2u);
        EXPECT_EQ(indexesInUse(), (std::vector<u32>{0, 1}));
        ASSERT_EQ(save(message(200, 0)), 0);
        EXPECT_EQ(indexesInUse(), (std::vector<u32>{0, 1, 2}));
        IrdMsgInfo_t newest;
        ASSERT_EQ(CCAMsg_File_GetMessage(&newest, 2), 0);
        EXPECT_EQ(newest.m_wCrcValue, 200);
    }
}

TEST_F(CCAMsgStore, BadArgumentsAreRefused) {
    IrdMsgInfo_t record;
    EXPECT_EQ(CCAMsg_File_GetMessage(&record, CCAMSG_MAX_MSG), -1);
    EXPECT_EQ(CCAMsg_GetNextMessage(2, &record), -1);
    EXPECT_EQ(CCAMsg_GetNextMessage(0, nullptr), -1);
    MsgCRCInfo_t crcs[1];
    // The array holds a single entry, so the call has to refuse the oversized request before it
    // writes anything.
    EXPECT_EQ(CCAMsg_File_GetCRC(crcs, CCAMSG_MAX_CRC + 1), -1);
    for (u32 option = 0; option <= MSG_OPT_ERASE_ONE_MSG; ++option) EXPECT_EQ(CCAMsg_File_Option(option, nullptr), -1);
    // An option number the store does not know is ignored and reported as success, unlike a known
    // option that lacks its argument.
    EXPECT_EQ(CCAMsg_File_Option(7, nullptr), 0);
    u32 index = CCAMSG_MAX_MSG;
    // An index outside the slots is no error either; the call succeeds without erasing.
    EXPECT_EQ(CCAMsg_File_Option(MSG_OPT_ERASE_ONE_MSG, &index), 0);
}

// Marks and erasures by CRC find the message wherever the store moved it since it was read.
TEST_F(CCAMsgStore, ByCrcFollowsTheMessageThroughARenumbering) {
    store(10);
    IrdMsgInfo_t shown;
    ASSERT_EQ(CCAMsg_File_GetMessage(&shown, 4), 0);  // CRC 104, read while the store moves on
    ASSERT_EQ(save(message(200, 0)), 0);              // full: the oldest goes, every index counts down
    // Index 4 now belongs to CRC 105, so a mark by the remembered index would hit the wrong
    // message. The CRC still leads to 104, which has moved to index 3.
    EXPECT_EQ(CCAMsg_File_OptionByCrc(MSG_OPT_SET_MSG_READ, shown.m_wCrcValue), 0);
    IrdMsgInfo_t record;
    ASSERT_EQ(CCAMsg_File_GetMessage(&record, 3), 0);
    EXPECT_EQ(record.m_wCrcValue, 104);
    EXPECT_EQ(record.m_bStatus, CCAMSG_STATUS_READ);
    ASSERT_EQ(CCAMsg_File_GetMessage(&record, 4), 0);
    EXPECT_EQ(record.m_bStatus, CCAMSG_STATUS_NEW) << "the message now at the old index is untouched";

    EXPECT_EQ(CCAMsg_File_OptionByCrc(MSG_OPT_ERASE_ONE_MSG, 104), 0);
    EXPECT_EQ(indexesInUse(), (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(CCAMsg_File_GetMessage(&record, 3), 0);
    EXPECT_EQ(record.m_wCrcValue, 105);

    // A message the store no longer holds: nothing changes.
    const std::vector<u8> before = fileBytes(path());
    // CRC 100 was pushed out by the eleventh message, so both options have to fail and leave the
    // file as it is.
    for (u32 option : {u32{MSG_OPT_SET_MSG_READ}, u32{MSG_OPT_ERASE_ONE_MSG}}) {
        EXPECT_EQ(CCAMsg_File_OptionByCrc(option, 100), -1) << option;
    }
    // CRC 105 is in the store, so the refusal comes from the option: deleting everything is not
    // accepted by way of a single CRC.
    EXPECT_EQ(CCAMsg_File_OptionByCrc(MSG_OPT_DELETE_ALL_MSG, 105), -1);
    EXPECT_EQ(fileBytes(path()), before);
}

// The "ccamsg" task stores while the user interface marks and erases: every operation reads,
// changes and writes the file under one lock, so neither side undoes the other. The adder keeps the
// store below full, so no message leaves it but by an erasure.
TEST_F(CCAMsgStore, ConcurrentStoresMarksAndErasuresLoseNothing) {
    MemoryFolder memory;
    MW_SetFilePath(memory.path().c_str());
    ASSERT_EQ(ccamsg::prepareFile(), 0);
    constexpr int kMessages = 2000;
    // Two below the ten slots. The adder waits while the count is at 8, so a store never has to
    // push out the oldest.
    constexpr u32 kKeep = 8;
    std::atomic<bool> adding{true};
    std::thread adder([&] {
        for (int i = 0; i < kMessages; ++i) {
            u32 all = 0;
            while (CCAMsg_File_Option(MSG_OPT_GET_MSG_CNT_ALL, &all) == 0 && all >= kKeep) std::this_thread::yield();
            ASSERT_EQ(ccamsg::storeAndShow(message(static_cast<u16>(1000 + i), i % 3 == 0 ? 1 : 0)), 0);
        }
        // Cleared after the last store, so once the main loop sees false, its count includes the
        // last message.
        adding = false;
    });
    std::set<u16> erased;
    std::set<u16> markedRead;
    // Runs until the adder has finished and the store is empty, which makes the later count of
    // erased messages complete.
    while (adding || count(MSG_OPT_GET_MSG_CNT_ALL) > 0) {
        IrdMsgInfo_t oldest;
        if (CCAMsg_File_GetMessage(&oldest, 0) != 0) {
            std::this_thread::yield();
            continue;
        }
        IrdMsgInfo_t newest;
        // Cannot go below zero: a message was just read, and this thread is the one that erases.
        const u32 last = count(MSG_OPT_GET_MSG_CNT_ALL) - 1;
        if (last > 0 && CCAMsg_File_GetMessage(&newest, last) == 0 &&
            CCAMsg_File_OptionByCrc(MSG_OPT_SET_MSG_READ, newest.m_wCrcValue) == 0) {
            markedRead.insert(newest.m_wCrcValue);
        }
        // While the adder is running, a few messages are left in the store, so marking the newest
        // and storing the next one overlap. Afterwards the rest is drained.
        if (count(MSG_OPT_GET_MSG_CNT_ALL) >= kKeep / 2 || !adding) {
            // The oldest message must still be there, as no other thread removes any. A failure
            // here, or a CRC erased twice, means that one side wrote back an outdated file.
            ASSERT_EQ(CCAMsg_File_OptionByCrc(MSG_OPT_ERASE_ONE_MSG, oldest.m_wCrcValue), 0);
            ASSERT_TRUE(erased.insert(oldest.m_wCrcValue).second) << oldest.m_wCrcValue << " came back";
        }
    }
    adder.join();
    // Every stored message was shown once, with the index it took.
    std::set<u16> shown;
    for (const IrdMsgInfo_t &record : notices_.copy()) {
        // Leaves out the all-zero notices, which marking or erasing the last unread normal message
        // can send.
        if (record.m_bStatus == CCAMSG_STATUS_NEW) {
            EXPECT_TRUE(shown.insert(record.m_wCrcValue).second);
        }
    }
    EXPECT_EQ(shown.size(), static_cast<size_t>(kMessages));
    EXPECT_EQ(erased.size(), static_cast<size_t>(kMessages)) << "each message was there to erase";
    EXPECT_GT(markedRead.size(), 0u);
}

// A running store (the adder) and marks that must stay: a message marked read is read until erased.
TEST_F(CCAMsgStore, AMarkIsNotUndoneByAConcurrentStore) {
    MemoryFolder memory;
    MW_SetFilePath(memory.path().c_str());
    ASSERT_EQ(ccamsg::prepareFile(), 0);
    constexpr int kRounds = 300;
    std::atomic<bool> adding{true};
    std::thread adder([&] {
        for (int i = 0; i < kRounds; ++i) {
            ASSERT_EQ(ccamsg::storeAndShow(message(static_cast<u16>(5000 + i), 0)), 0);
            u32 index = 0;
            u32 all = 0;
            CCAMsg_File_Option(MSG_OPT_GET_MSG_CNT_ALL, &all);
            // Erases the oldest at nine messages, so the next store fills the last slot at most
            // and does not push out a message itself.
            if (all >= CCAMSG_MAX_MSG - 1) CCAMsg_File_Option(MSG_OPT_ERASE_ONE_MSG, &index);
        }
        adding = false;
    });
    while (adding) {
        for (u32 n = 0; n < CCAMSG_MAX_MSG; ++n) {
            IrdMsgInfo_t record;
            if (CCAMsg_File_GetMessage(&record, n) != 0 || record.m_bStatus != CCAMSG_STATUS_NEW) continue;
            if (CCAMsg_File_OptionByCrc(MSG_OPT_SET_MSG_READ, record.m_wCrcValue) != 0) continue;  // erased meanwhile
            // The message may have moved to another index since it was marked, so it is searched
            // for by CRC. Not finding it is fine, because the adder may have erased it; finding it
            // unread is the failure.
            for (u32 m = 0; m < CCAMSG_MAX_MSG; ++m) {
                IrdMsgInfo_t again;
                if (CCAMsg_File_GetMessage(&again, m) == 0 && again.m_wCrcValue == record.m_wCrcValue) {
                    ASSERT_EQ(again.m_bStatus, CCAMSG_STATUS_READ) << "the mark of " << record.m_wCrcValue << " was lost";
                }
            }
        }
    }
    adder.join();
}

TEST(CCAMsgCrc, Crc16Arc) {
    // 0xBB3D is the published check value of CRC-16/ARC for these nine digits. An empty input
    // returns the starting value, 0.
    EXPECT_EQ(CRCCode16(reinterpret_cast<const u8 *>("123456789"), 9), 0xBB3D);
    EXPECT_EQ(CRCCode16(reinterpret_cast<const u8 *>(""), 0), 0);
}

// Wraps a body as the operator sends it: four bits of destination, a 12-bit body length L, the
// body, and a CRC over all of that with the high byte first. Destination 1 with the body 0x50 0x20
// starts 0x10 0x02 0x50 0x20 and is L + 4 = 6 bytes long. The body has to stay below 4096 bytes,
// or its length would run into the destination bits.
std::vector<u8> operatorMessage(u32 destination, std::vector<u8> body) {
    std::vector<u8> out;
    out.reserve(body.size() + 4);
    out.push_back(static_cast<u8>(destination << 4 | body.size() >> 8));
    out.push_back(static_cast<u8>(body.size()));
    for (u8 byte : body) out.push_back(byte);
    const u16 crc = CRCCode16(out.data(), static_cast<u32>(out.size()));
    out.push_back(static_cast<u8>(crc >> 8));
    out.push_back(static_cast<u8>(crc));
    return out;
}

// Each message goes through the task, followed by a rescan request: the events up to that one's
// show whether the message raised one of its own.
TEST(CCAMsgTask, OnlyACheckedRescanRequestRaisesEvent25) {
    // The system layer has to be up and the folder set before CCAMsg_Init, which starts the task
    // that works on both.
    KS_OSInitialise();
    TempDir dir;
    const std::string folder = dir.withSlash();
    MW_SetFilePath(folder.c_str());
    UiEventLog &log = UiEventLog::instance();
    ASSERT_EQ(CCAMsg_Init(), 0);
    const std::vector<u8> rescan = operatorMessage(1, {0x50, 0x20});
    std::vector<u8> badCrc = rescan;
    badCrc[badCrc.size() - 1] ^= 1;
    std::vector<u8> longer = rescan;
    longer.push_back(0);
    struct Case {
        const char *name;
        std::vector<u8> bytes;
        size_t events;
    };
    const Case cases[] = {
        {"rescan", rescan, 1},
        {"wrong crc", badCrc, 0},
        {"longer than L + 4", longer, 0},
        {"shorter than L + 4", std::vector<u8>(rescan.begin(), rescan.end() - 1), 0},
        {"destination 2", operatorMessage(2, {0x50, 0x20}), 0},
        {"recovery 1", operatorMessage(1, {0x50, 0x10}), 0},
        {"type 4", operatorMessage(1, {0x40, 0x20}), 0},
        {"no body", operatorMessage(1, {}), 0},
        {"one body byte", operatorMessage(1, {0x50}), 0},
        {"three bytes", {0x10, 0x00, 0x00}, 0},
        {"one byte", {0x10}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the log is taken before sending, so events of earlier cases are not
        // counted.
        const size_t from = log.mark();
        // Returns 0 for malformed bytes too, because the call just queues them; the checks are
        // made in the task. A null pointer is refused at once, as the last line of the test shows.
        ASSERT_EQ(CCAMsg_SasDataProc(c.bytes.data(), static_cast<u32>(c.bytes.size())), 0);
        ASSERT_EQ(CCAMsg_SasDataProc(rescan.data(), static_cast<u32>(rescan.size())), 0);
        ASSERT_TRUE(log.waitFor(EVENT_CHANNEL_FORCE_SCAN, c.events + 1, from));
        // The task works in order, so an event raised by the case comes before the one from the
        // trailing request. The valid request therefore gives two events and each of the others
        // one.
        EXPECT_EQ(log.count(EVENT_CHANNEL_FORCE_SCAN, from), c.events + 1);
    }
    EXPECT_EQ(CCAMsg_SasDataProc(nullptr, 4), -1);
}

// The body of a text message as the operator sends it: types, kind, seconds, flash, banner, size,
// text.
std::vector<u8> textBody(u8 kind, u16 seconds, u8 flash, u8 banner, u8 size, const std::string &text) {
    // The head is eight bytes with the seconds high byte first, so 0x1234 is written as 0x12 0x34.
    // The text follows without a length of its own; the parser takes whatever is left of the body.
    std::vector<u8> body = {0x10, 0x00, kind, static_cast<u8>(seconds >> 8), static_cast<u8>(seconds), flash, banner, size};
    for (char c : text) body.push_back(static_cast<u8>(c));
    return body;
}

TEST(CCAMsgText, TheBodyBecomesANewRecord) {
    struct Case {
        const char *name;
        std::vector<u8> body;
        bool accepted;
    };
    const Case cases[] = {
        {"kind 5, all display bytes", textBody(5, 0x1234, 0, 1, 50, "Hello"), true},
        {"kind 0, empty text", textBody(0, 0, 1, 0, 0, ""), true},
        {"512-byte text", textBody(1, 10, 0, 0, 100, std::string(512, 'x')), true},
        {"513-byte text", textBody(1, 10, 0, 0, 100, std::string(513, 'x')), false},
        {"kind 6", textBody(6, 10, 0, 0, 50, "x"), false},
        {"kind 255", textBody(255, 10, 0, 0, 50, "x"), false},
        {"no size byte", std::vector<u8>{0x10, 0x00, 1, 0, 10, 0, 1}, false},
        {"types only", std::vector<u8>{0x10, 0x00}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IrdMsgInfo_t record;
        // Fills the record with a pattern so that a field the parser forgets to set, or text left
        // uncleared behind the end, does not pass for zero.
        std::memset(&record, 0x5A, sizeof record);
        // The CRC is an arbitrary value here: the parser copies it into the record and does not
        // check it against the body.
        const int rc = CCAMsg_ParseTextMessage(c.body.data(), static_cast<u32>(c.body.size()), 0xBEEF, &record);
        EXPECT_EQ(rc, c.accepted ? 0 : -1);
        if (!c.accepted) continue;
        const size_t textLength = c.body.size() - CCAMSG_TEXT_HEAD_SIZE;
        EXPECT_EQ(record.m_bStatus, CCAMSG_STATUS_NEW);
        EXPECT_EQ(record.m_bIndex, 0);
        EXPECT_EQ(record.m_MotionType, 0u);
        EXPECT_EQ(record.m_wMsgType, c.body[2]);
        EXPECT_EQ(record.m_wDuration, c.body[3] << 8 | c.body[4]);
        EXPECT_EQ(record.m_bFlashing, c.body[5]);
        EXPECT_EQ(record.m_bBanner, c.body[6]);
        EXPECT_EQ(record.m_bCoverage, c.body[7]);
        EXPECT_EQ(record.m_wCrcValue, 0xBEEF);
        EXPECT_EQ(record.m_wDataLen, textLength);
        EXPECT_EQ(std::memcmp(record.m_szData, c.body.data() + CCAMSG_TEXT_HEAD_SIZE, textLength), 0);
        // Goes one past the longest text, so even 512 bytes of text must be followed by a zero.
        for (size_t i = textLength; i <= CCAMSG_MAX_TEXT; ++i) ASSERT_EQ(record.m_szData[i], 0) << i;
    }
    EXPECT_EQ(CCAMsg_ParseTextMessage(nullptr, 0, 0, nullptr), -1);
}

// Text messages through the task: stored once, shown with their index; refused ones leave nothing.
TEST(CCAMsgTask, ATextMessageIsStoredOnceAndShown) {
    KS_OSInitialise();
    TempDir dir;
    const std::string folder = dir.withSlash();
    MW_SetFilePath(folder.c_str());
    Notices notices;
    register_message_display(&Notices::take, &notices);
    ASSERT_EQ(CCAMsg_Init(), 0);
    UiEventLog &log = UiEventLog::instance();
    const std::vector<u8> rescan = operatorMessage(1, {0x50, 0x20});
    // Each case is followed by a rescan request: once its event came, the case was handled.
    const auto send = [&](const std::vector<u8> &bytes) {
        const size_t from = log.mark();
        // A failed assertion inside the lambda leaves just the lambda, which is why the calls
        // below are wrapped to end the test as well.
        ASSERT_EQ(CCAMsg_SasDataProc(bytes.data(), static_cast<u32>(bytes.size())), 0);
        ASSERT_EQ(CCAMsg_SasDataProc(rescan.data(), static_cast<u32>(rescan.size())), 0);
        ASSERT_TRUE(log.waitFor(EVENT_CHANNEL_FORCE_SCAN, 1, from));
    };
    const std::vector<u8> hello = operatorMessage(1, textBody(5, 10, 0, 1, 50, "Hello"));
    std::vector<u8> wrongCrc = operatorMessage(1, textBody(5, 10, 0, 1, 50, "Hullo"));
    wrongCrc.back() ^= 1;
    // The first message is new, the second a repeat, and the others fail on the CRC, the kind, the
    // text length or the destination. One notice in the end therefore covers all six.
    for (const std::vector<u8> &bytes : {hello, hello, wrongCrc, operatorMessage(1, textBody(6, 10, 0, 1, 50, "Six")),
                                          operatorMessage(1, textBody(0, 0, 0, 0, 0, std::string(513, 'y'))),
                                          operatorMessage(2, textBody(0, 0, 0, 0, 0, "other destination"))}) {
        ASSERT_NO_FATAL_FAILURE(send(bytes));
    }
    const std::vector<IrdMsgInfo_t> shown = notices.copy();
    // Removed before the assertions: one that fails returns from the test and would leave the
    // callback pointing at a destroyed collector.
    register_message_display(nullptr, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].m_bIndex, 0);
    // The record carries the CRC from the end of the message, high byte first, and not a new one
    // over the text.
    EXPECT_EQ(shown[0].m_wCrcValue, hello[hello.size() - 2] << 8 | hello.back());
    IrdMsgInfo_t record;
    ASSERT_EQ(CCAMsg_File_GetMessage(&record, 0), 0);
    EXPECT_EQ(std::memcmp(&record, &shown[0], sizeof record), 0);
    EXPECT_EQ(record.m_wMsgType, 5u);
    EXPECT_EQ(record.m_wDuration, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(record.m_szData), record.m_wDataLen), "Hello");
    EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_ALL), 1u);
}

// A text message from the stick whose CRC-16 comes out as 0 is stored and shown like any other.
TEST(CCAMsgText, AMessageWhoseCrcIsZeroIsStoredAndShown) {
    TempDir dir;
    const std::string folder = dir.withSlash();
    MW_SetFilePath(folder.c_str());
    ASSERT_EQ(ccamsg::prepareFile(), 0);
    Notices notices;
    register_message_display(&Notices::take, &notices);
    // The last two text bytes are chosen so that the CRC is 0.
    std::vector<u8> zero;
    // Two free bytes at the end of the covered data can turn a 16-bit CRC into any value, so one
    // of the 65536 tails has to give 0 and the search cannot come up empty.
    for (int tail = 0; tail < 0x10000 && zero.empty(); ++tail) {
        const std::string text = std::string("Service notice ") + static_cast<char>(tail >> 8) + static_cast<char>(tail);
        const std::vector<u8> candidate = operatorMessage(1, textBody(5, 10, 0, 1, 50, text));
        if (candidate[candidate.size() - 2] == 0 && candidate.back() == 0) zero = candidate;
    }
    ASSERT_FALSE(zero.empty());
    // Calls the parser directly instead of the task, so the notices are complete on return. The
    // second call is the repeat, which must be neither stored nor shown.
    CCAMsg_Parse(zero.data(), static_cast<u32>(zero.size()));
    CCAMsg_Parse(zero.data(), static_cast<u32>(zero.size()));
    const std::vector<IrdMsgInfo_t> shown = notices.copy();
    register_message_display(nullptr, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].m_wCrcValue, 0);
    EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_ALL), 1u);
    // Kind 5 counts as forced, so the message also shows up as unread in that class.
    EXPECT_EQ(count(MSG_OPT_GET_MSG_CNT_FORCED_NOT_READ), 1u);
}

// A second process on the same folder finds the stored messages and gets the start notice.
TEST(CCAMsgRestart, SecondProcessReadsTheMessagesBack) {
    TempDir dir;
    const std::string folder = dir.withSlash();
    MW_SetFilePath(folder.c_str());
    ASSERT_EQ(ccamsg::prepareFile(), 0);
    ASSERT_EQ(save(message(1, 0, "first")), 0);
    ASSERT_EQ(save(message(2, 1, "second")), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Notices notices;
        // Registered before CCAMsg_Init, because the start notice is sent during that call and
        // would otherwise be missed.
        register_message_display(&Notices::take, &notices);
        KS_OSInitialise();
        CCAMsg_Init();
        IrdMsgInfo_t record;
        u32 all = 0;
        CCAMsg_File_Option(MSG_OPT_GET_MSG_CNT_ALL, &all);
        // The start notice has motion type 1, which sets it apart from the notice for a text
        // message, where the parser leaves that field at 0.
        const bool notice = notices.records.size() == 1 && notices.records[0].m_MotionType == 1;
        const bool read = CCAMsg_File_GetMessage(&record, 1) == 0 && std::memcmp(record.m_szData, "second", 6) == 0;
        // Leaves at once, so the child neither returns into the test runner nor destroys its copy
        // of `dir`. The exit status is what brings the result back to the parent.
        _exit(notice && read && all == 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a normal exit from a death by signal, for which the exit status would have no meaning.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
