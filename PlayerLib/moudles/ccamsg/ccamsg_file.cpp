/*
 * Keeps the mails and the CRC list in one file of fixed size and tells the registered display
 * callback about changes. A read fetches only the range it needs, while a write loads the whole
 * image, patches it and puts a new file in place of the old one. Slots are read through readSlots,
 * which blanks damaged ones and renumbers the ages, so the operations can count on ages that run
 * from 0 without gaps. Operations under the lock fill in a Notice, which their caller displays
 * afterwards. prepareFile comes first, as writes need an existing file and CRC reads one of full
 * length.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "ccamsg.h"
#include "ccamsg_file.h"
#include "ks_trace.h"
#include "mw_startup.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_MSG_STORE;
constexpr u32 kSlotBytes = sizeof(IrdMsgInfo_t);
constexpr u32 kSlotsBytes = CCAMSG_MAX_MSG * kSlotBytes;
constexpr u32 kCrcBytes = CCAMSG_MAX_CRC * sizeof(MsgCRCInfo_t);
// The slots take 10 * 556 = 5560 bytes and so end below 8192; the 40 * 4 = 160 bytes of CRC
// entries end exactly at 8352.
static_assert(kSlotsBytes <= CCAMSG_CRC_OFFSET && CCAMSG_CRC_OFFSET + kCrcBytes == CCAMSG_FILE_SIZE, "file layout");

using Slots = std::array<IrdMsgInfo_t, CCAMSG_MAX_MSG>;
using Crcs = std::array<MsgCRCInfo_t, CCAMSG_MAX_CRC>;
using Image = std::array<u8, CCAMSG_FILE_SIZE>;

std::atomic<CCAMsg_Display_t> g_display{nullptr};
std::atomic<void *> g_displayUser{nullptr};
// The store's lock: held over each whole operation on the file (read, change, write back), by the
// user interface's thread and the "ccamsg" task alike. Taken alone; the display callback runs after
// it is released.
std::mutex g_storeLock;

// What an operation tells the user interface once the lock is released.
using Notice = std::optional<IrdMsgInfo_t>;

// Must be called without g_storeLock: a callback that calls the store would otherwise lock a
// non-recursive mutex twice. The record lives only as long as the call, so the callback has to
// copy what it wants to keep.
void display(const Notice &notice) {
    const CCAMsg_Display_t callback = g_display.load();
    if (notice && callback) callback(&*notice, g_displayUser.load());
}

bool filePath(char (&path)[MW_FILE_PATH_SIZE]) {
    // The path is passed as a reference to an array, so sizeof gives the buffer's size and not
    // that of a pointer.
    return MW_GetFileDirectorAndName(CCAMSG_FILE_NAME, path, sizeof(path)) == 1;
}

bool isForced(u32 kind) { return kind == 1 || kind == 3 || kind == 5; }
bool isNormal(u32 kind) { return kind == 0 || kind == 2 || kind == 4; }
bool inUse(const IrdMsgInfo_t &slot) {
    return slot.m_bStatus == CCAMSG_STATUS_NEW || slot.m_bStatus == CCAMSG_STATUS_READ;
}

// A slot the user interface could not show safely (it reads m_wDataLen bytes of text) counts as
// empty; the other slots stay.
bool slotSane(const IrdMsgInfo_t &slot) {
    return slot.m_bStatus <= CCAMSG_STATUS_READ && slot.m_wDataLen <= CCAMSG_MAX_TEXT &&
           slot.m_wMsgType <= CCAMSG_MAX_MSG_TYPE && slot.m_bIndex < CCAMSG_MAX_MSG;
}

// Zero filling would not do here: index 0 is the rank of the oldest entry, so an unused one needs
// the value 255.
void emptyCrcs(Crcs &crcs) {
    for (MsgCRCInfo_t &entry : crcs) entry = MsgCRCInfo_t{CCAMSG_CRC_EMPTY, 0, 0};
}

// The file helpers below run under g_storeLock.

int _msgFile_read(u32 offset, void *buf, u32 size) {
    char path[MW_FILE_PATH_SIZE];
    if (!filePath(path)) return -1;
    FILE *file = std::fopen(path, "rb");
    if (!file) return -1;
    // All or nothing: a file that ends inside the range gives -1, and the buffer may then be
    // partly filled. The CRC range reaches the last byte of the file, so reading it needs all 8352
    // bytes.
    const bool ok = std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(buf, 1, size, file) == size;
    std::fclose(file);
    return ok ? 0 : -1;
}

// Whole file as it stands; a short file yields its whole slots and CRC entries, the rest empty.
// false when it does not open.
bool loadImage(const char *path, Image &image, size_t *found) {
    // The image is made a valid empty store first. When the file does not open it stays that way,
    // and prepareFile writes it out as the new store.
    image.fill(0);
    Crcs empty;
    emptyCrcs(empty);
    std::memcpy(image.data() + CCAMSG_CRC_OFFSET, empty.data(), kCrcBytes);
    FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    Image raw{};
    const size_t got = std::fread(raw.data(), 1, raw.size(), file);
    std::fclose(file);
    // At most 8352, the size of the buffer, so a longer file reports the full size too.
    if (found) *found = got;
    // A slot cut off by the end of the file is dropped: 1200 bytes hold 1200 / 556 = 2 whole
    // slots, so 1112 bytes are copied and the last 88 are not.
    const size_t wholeSlots = std::min<size_t>(got / kSlotBytes, CCAMSG_MAX_MSG) * kSlotBytes;
    std::memcpy(image.data(), raw.data(), wholeSlots);
    if (got > CCAMSG_CRC_OFFSET) {
        // Rounds down to whole entries: a file of 8202 bytes has 10 bytes of CRCs, of which 8, two
        // entries, are taken.
        const size_t wholeCrcs = (got - CCAMSG_CRC_OFFSET) / sizeof(MsgCRCInfo_t) * sizeof(MsgCRCInfo_t);
        std::memcpy(image.data() + CCAMSG_CRC_OFFSET, raw.data() + CCAMSG_CRC_OFFSET, wholeCrcs);
    }
    return true;
}

// Writes the image to a temporary file in the same folder and renames it over the store, so a crash
// or a full disk leaves the old file whole.
bool replaceFile(const char *path, const Image &image) {
    // The suffix adds seven characters, so a path that fits its own buffer fits here with its
    // terminator. The name stays in the store's folder because rename cannot cross file systems.
    char temp[MW_FILE_PATH_SIZE + 8];
    if (std::snprintf(temp, sizeof(temp), "%s.XXXXXX", path) >= static_cast<int>(sizeof(temp))) return false;
    const int fd = ::mkstemp(temp);
    if (fd < 0) return false;
    // mkstemp makes the file private; the store keeps the mode it had (a new one: rw-r--r--).
    struct stat old {};
    ::fchmod(fd, ::stat(path, &old) == 0 ? (old.st_mode & 07777) : 0644);
    // write may accept fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from what is done. Another error, or no progress, ends it with `done` short, which counts as
    // a failure below.
    size_t done = 0;
    while (done < image.size()) {
        const ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the store's
    // name on a file without its contents.
    const bool written = done == image.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // A failed close counts as a failed write. The temporary file is removed on each of these
    // failures, so no leftovers pile up beside the store.
    if (!written || !closed || std::rename(temp, path) != 0) {
        ::unlink(temp);
        return false;
    }
    return true;
}

// Replaces `size` bytes at `offset`; the file must exist (writes never create it).
int _msgFile_write(u32 offset, const void *buf, u32 size) {
    char path[MW_FILE_PATH_SIZE];
    if (!filePath(path)) return -1;
    Image image;
    if (!loadImage(path, image, nullptr)) return -1;
    // There is no range check: offset + size must stay within the 8352 bytes of the image, as it
    // does for writeSlots and writeCrcs. The rest of the image goes back as it was read, so
    // storing slots keeps the CRCs and the other way round.
    std::memcpy(image.data() + offset, buf, size);
    return replaceFile(path, image) ? 0 : -1;
}

// Ages of a damaged file may leave gaps or repeat; they are taken as ranks in their order (a tie goes
// to the lower slot), so each stored message has its own index below the count, as lookups and
// erasures expect. A sound file is left as it is.
void rankAges(Slots &slots) {
    // Holds slot numbers, sorted by age; the slots themselves do not move. Ages 0, 3, 3, 7 in
    // slots 0 to 3 become 0, 1, 2, 3, and the stable sort lets slot 1 stay ahead of slot 2.
    std::array<size_t, CCAMSG_MAX_MSG> order{};
    size_t used = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (inUse(slots[i])) order[used++] = i;
    }
    std::stable_sort(order.begin(), order.begin() + used,
                     [&](size_t a, size_t b) { return slots[a].m_bIndex < slots[b].m_bIndex; });
    for (size_t rank = 0; rank < used; ++rank) slots[order[rank]].m_bIndex = static_cast<u8>(rank);
}

int readSlots(Slots &slots) {
    if (_msgFile_read(0, slots.data(), kSlotsBytes) != 0) return -1;
    for (IrdMsgInfo_t &slot : slots) {
        // Repairs are made in memory only; they reach the file when a caller writes the slots
        // back. Blanking comes before ranking, so that a dropped slot takes no rank.
        if (!slotSane(slot)) slot = IrdMsgInfo_t{};
    }
    rankAges(slots);
    return 0;
}
int writeSlots(const Slots &slots) { return _msgFile_write(0, slots.data(), kSlotsBytes); }
int readCrcs(Crcs &crcs) { return _msgFile_read(CCAMSG_CRC_OFFSET, crcs.data(), kCrcBytes); }
int writeCrcs(const Crcs &crcs) { return _msgFile_write(CCAMSG_CRC_OFFSET, crcs.data(), kCrcBytes); }

u32 _msgFile_getNotReadCnt(bool forced) {
    Slots slots;
    // A store that cannot be read counts as having no new messages, which also makes
    // noticeWhenNoneLeft give its notice.
    if (readSlots(slots) != 0) return 0;
    u32 count = 0;
    for (const IrdMsgInfo_t &slot : slots) {
        if (slot.m_bStatus == CCAMSG_STATUS_NEW && (forced ? isForced(slot.m_wMsgType) : isNormal(slot.m_wMsgType))) {
            ++count;
        }
    }
    return count;
}

// Tells the user interface that no new normal message is left.
Notice noticeWhenNoneLeft() {
    // The all-zero record is the signal itself, not a message; startNotice differs from it by an
    // m_MotionType of 1.
    if (_msgFile_getNotReadCnt(false) == 0) return IrdMsgInfo_t{};
    return std::nullopt;
}

int _msgFile_deleteAllMsg(Notice &notice) {
    const Slots slots{};
    const int rc = writeSlots(slots);
    notice = IrdMsgInfo_t{};
    return rc;
}

int _msgFile_eraseCrc() {
    Crcs crcs;
    emptyCrcs(crcs);
    return writeCrcs(crcs);
}

// Only a new message matches; an index whose message is already read is traced like an unknown
// one. The result is 0 in either case, so callers learn of a failure from the trace alone.
int setRead(u32 index, Notice &notice) {
    Slots slots;
    bool matched = false;
    if (readSlots(slots) == 0) {
        for (IrdMsgInfo_t &slot : slots) {
            if (slot.m_bStatus == CCAMSG_STATUS_NEW && slot.m_bIndex == index) {
                slot.m_bStatus = CCAMSG_STATUS_READ;
                matched = true;
            }
        }
    }
    // `matched` stays false when the slots could not be read, so a partly filled array is never
    // written over the store.
    if (!matched || writeSlots(slots) != 0) {
        diag_printf_error(kTraceModule, "%s set message read failed, Index:%d\n", "CCAMsg_File_Option", static_cast<int>(index));
    }
    notice = noticeWhenNoneLeft();
    return 0;
}

// Closes the gap that the erased message leaves: with ages 0, 1, 2, 3, erasing 1 turns 2 and 3
// into 1 and 2. Indexes a caller read earlier may thus name another message afterwards.
int eraseOne(u32 index, Notice &notice) {
    Slots slots;
    if (index < CCAMSG_MAX_MSG && readSlots(slots) == 0) {
        for (IrdMsgInfo_t &slot : slots) {
            if (slot.m_bIndex == index) {
                slot = IrdMsgInfo_t{};
            } else if (inUse(slot) && slot.m_bIndex > index) {
                --slot.m_bIndex;
            }
        }
        if (writeSlots(slots) != 0) diag_printf_error(kTraceModule, "%s erase message failed\n", "CCAMsg_File_Option");
    } else {
        diag_printf_error(kTraceModule, "%s erase message failed, Index:%d\n", "CCAMsg_File_Option", static_cast<int>(index));
    }
    notice = noticeWhenNoneLeft();
    return 0;
}

// Runs under g_storeLock. `arg` must point to a value for the first four options, which
// CCAMsg_File_Option checks beforehand; the others do not use it. The counting options leave the
// notice empty, so they display nothing.
int optionLocked(u32 option, u32 *arg, Notice &notice) {
    switch (option) {
        case MSG_OPT_GET_MSG_CNT_ALL: {
            Slots slots;
            u32 count = 0;
            if (readSlots(slots) == 0) {
                for (const IrdMsgInfo_t &slot : slots) count += inUse(slot) ? 1 : 0;
            }
            *arg = count;
            return 0;
        }
        case MSG_OPT_GET_MSG_CNT_FORCED_NOT_READ:
            *arg = _msgFile_getNotReadCnt(true);
            return 0;
        case MSG_OPT_SET_MSG_READ:
            return setRead(*arg, notice);
        case MSG_OPT_ERASE_ONE_MSG:
            return eraseOne(*arg, notice);
        case MSG_OPT_DELETE_ALL_MSG:
            _msgFile_deleteAllMsg(notice);
            return 0;
        case MSG_OPT_ERASE_CRC:
            _msgFile_eraseCrc();
            return 0;
        case MSG_OPT_DELETE_ALL_AND_CRC: {
            int rc = _msgFile_deleteAllMsg(notice);
            // The CRC list is cleared only after the messages are gone, so a failure in the first
            // step leaves it as it was.
            if (rc == 0) rc = _msgFile_eraseCrc();
            if (rc != 0) {
                diag_printf_error(kTraceModule, "_msgFile_deleteAllMsg or _msgFile_eraseCrc failed!rc:0x%x\n", static_cast<unsigned>(rc));
            }
            return rc;
        }
        default:
            diag_printf_error(kTraceModule, "%s Param error, or not support yet!\n", "CCAMsg_File_Option");
            return 0;
    }
}

// The stored index of the message with this CRC (the lowest, should a foreign file hold two).
bool indexOfCrc(u16 crc, u32 &index) {
    Slots slots;
    if (readSlots(slots) != 0) return false;
    bool found = false;
    for (const IrdMsgInfo_t &slot : slots) {
        if (inUse(slot) && slot.m_wCrcValue == crc && (!found || slot.m_bIndex < index)) {
            index = slot.m_bIndex;
            found = true;
        }
    }
    return found;
}

// Stores the record; `stored` gets the index it took, or stays empty when the store already had it.
int saveLocked(const IrdMsgInfo_t &record, std::optional<IrdMsgInfo_t> &stored) {
    // The record's status is stored as given, so it must be new or read: with the empty status the
    // slot would count as free at the next read. Its m_bIndex is replaced below.
    Slots slots;
    if (readSlots(slots) != 0) {
        diag_printf_error(kTraceModule, "%s _msgFile_read failed!\n", "CCAMsg_File_SaveOneMessage");
        return -1;
    }
    // Only stored messages count: an empty slot's CRC of 0 is no message.
    for (const IrdMsgInfo_t &slot : slots) {
        if (inUse(slot) && slot.m_wCrcValue == record.m_wCrcValue) {
            diag_printf_info(kTraceModule, "%s same crc, do not save.\r\n", "CCAMsg_File_SaveOneMessage");
            return 0;
        }
    }
    u32 used = 0;
    for (const IrdMsgInfo_t &slot : slots) used += inUse(slot) ? 1 : 0;
    size_t position = 0;
    // readSlots leaves only the statuses empty, new and read, so with fewer than ten in use the
    // search is sure to stop at an empty slot. The newest message gets the highest rank: with four
    // stored, the new one gets index 4.
    if (used < CCAMSG_MAX_MSG) {
        while (slots[position].m_bStatus != CCAMSG_STATUS_EMPTY) ++position;
        slots[position] = record;
        slots[position].m_bIndex = static_cast<u8>(used);
    } else {
        // With all ten in use the ranks are 0 to 9, so exactly one slot has 0 and is overwritten.
        // The others move down to 0 to 8 and the new message takes 9.
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].m_bIndex == 0) position = i;
        }
        for (IrdMsgInfo_t &slot : slots) {
            if (slot.m_bIndex > 0) --slot.m_bIndex;
        }
        slots[position] = record;
        slots[position].m_bIndex = CCAMSG_MAX_MSG - 1;
    }
    if (writeSlots(slots) != 0) return -1;
    diag_printf_info(kTraceModule, "%s save the msg info to position:%d, m_bIndex:%d\r\n", "CCAMsg_File_SaveOneMessage",
                     static_cast<int>(position), static_cast<int>(slots[position].m_bIndex));
    stored = slots[position];
    return 0;
}

}  // namespace

namespace ccamsg {

int prepareFile() {
    char path[MW_FILE_PATH_SIZE];
    if (!filePath(path)) return -1;
    std::lock_guard<std::mutex> guard(g_storeLock);
    Image image;
    size_t found = 0;
    // Both a missing file and a short one go on to replaceFile: the first with an empty image, the
    // second with its whole slots and entries. `found` is set only when the file opened.
    if (!loadImage(path, image, &found)) {
        diag_printf_error(KS_TRACE_MOD_CHANNEL, "%s first use, create msgfile:%s. \r\n", "CCAMsg_Init", path);
    } else if (found == CCAMSG_FILE_SIZE) {
        return 0;
    }
    if (!replaceFile(path, image)) {
        diag_printf_error(KS_TRACE_MOD_CHANNEL, "%s big error!create file:%s failed\r\n", "CCAMsg_Init", path);
        return -1;
    }
    return 0;
}

bool hasNewNormal() {
    std::lock_guard<std::mutex> guard(g_storeLock);
    return _msgFile_getNotReadCnt(false) > 0;
}

void startNotice() {
    IrdMsgInfo_t notice{};
    notice.m_MotionType = 1;
    display(notice);
}

// `stored` stays empty for a duplicate or a failed save, so nothing is shown then. Otherwise the
// callback gets the record with the index it took in the store.
int storeAndShow(const IrdMsgInfo_t &record) {
    std::optional<IrdMsgInfo_t> stored;
    int rc;
    {
        std::lock_guard<std::mutex> guard(g_storeLock);
        rc = saveLocked(record, stored);
    }
    display(stored);
    return rc;
}

}  // namespace ccamsg

extern "C" {

void register_message_display(CCAMsg_Display_t callback, void *user) {
    // The user pointer is stored first and display loads the callback first, so a newly registered
    // callback is never called with the earlier user pointer.
    g_displayUser = user;
    g_display = callback;
}

int CCAMsg_File_Option(u32 option, u32 *arg) {
    // Indexed by the option's value, so the order must follow MsgFileOption_e from 0 to 3.
    static const char *const kNoArg[] = {"MSG_OPT_GET_MSG_CNT_ALL param invalid!\n",
                                         "MSG_OPT_GET_MSG_CNT_FORCED_NOT_READ param invalid!\n",
                                         "MSG_OPT_SET_MSG_READ param invalid!\n", "MSG_OPT_ERASE_ONE_MSG param invalid!\n"};
    if (option <= MSG_OPT_ERASE_ONE_MSG && !arg) {
        diag_printf_error(kTraceModule, "%s", kNoArg[option]);
        return -1;
    }
    Notice notice;
    int rc;
    {
        std::lock_guard<std::mutex> guard(g_storeLock);
        rc = optionLocked(option, arg, notice);
    }
    display(notice);
    return rc;
}

int CCAMsg_File_OptionByCrc(u32 option, u16 crc) {
    if (option != MSG_OPT_SET_MSG_READ && option != MSG_OPT_ERASE_ONE_MSG) {
        diag_printf_error(kTraceModule, "%s param invalid!\n", "CCAMsg_File_OptionByCrc");
        return -1;
    }
    Notice notice;
    u32 index = 0;
    {
        // Lookup and change share one lock; if it were released between them, a save could shift
        // the ages and the index would hit another message.
        std::lock_guard<std::mutex> guard(g_storeLock);
        if (!indexOfCrc(crc, index)) {
            diag_printf_error(kTraceModule, "%s can not find the message of crc:0x%x\n", "CCAMsg_File_OptionByCrc",
                              static_cast<unsigned>(crc));
            return -1;
        }
        // The result is not used: once the message is found this returns 0, even if writing the
        // store back fails, which is only traced.
        optionLocked(option, &index, notice);
    }
    display(notice);
    return 0;
}

int CCAMsg_GetNextMessage(u32 msgClass, IrdMsgInfo_t *record) {
    if (msgClass > CCAMSG_CLASS_FORCED || !record) {
        diag_printf_error(kTraceModule, "%s param invalid!\n", "CCAMsg_GetNextMessage");
        return -1;
    }
    *record = IrdMsgInfo_t{};
    // The slots are a private copy, so the search below needs no lock.
    Slots slots;
    {
        std::lock_guard<std::mutex> guard(g_storeLock);
        if (readSlots(slots) != 0) return -1;
    }
    const IrdMsgInfo_t *best = nullptr;
    for (const IrdMsgInfo_t &slot : slots) {
        const bool ofClass = msgClass == CCAMSG_CLASS_FORCED ? isForced(slot.m_wMsgType) : isNormal(slot.m_wMsgType);
        // Picks the oldest new message of the class. It is not marked read here, so the next call
        // returns the same one until the caller marks or erases it.
        if (slot.m_bStatus == CCAMSG_STATUS_NEW && ofClass && (!best || slot.m_bIndex < best->m_bIndex)) best = &slot;
    }
    if (!best) {
        diag_printf_error(kTraceModule, "%s no forced message left!\n", "CCAMsg_GetNextMessage");
        return -1;
    }
    *record = *best;
    return 0;
}

int CCAMsg_File_GetMessage(IrdMsgInfo_t *record, u32 n) {
    if (!record || n >= CCAMSG_MAX_MSG) {
        diag_printf_error(kTraceModule, "%s param invalid!\n", "CCAMsg_File_GetMessage");
        return -1;
    }
    Slots slots;
    {
        std::lock_guard<std::mutex> guard(g_storeLock);
        if (readSlots(slots) != 0) return -1;
    }
    for (const IrdMsgInfo_t &slot : slots) {
        // `n` is the age rank and not the slot's position, so 0 is the oldest message wherever it
        // lies in the file.
        if (inUse(slot) && slot.m_bIndex == n) {
            *record = slot;
            return 0;
        }
    }
    diag_printf_error(kTraceModule, "%s can not find the message:%d\n", "CCAMsg_File_GetMessage", static_cast<int>(n));
    return -1;
}

int CCAMsg_File_SaveOneMessage(const IrdMsgInfo_t *record) {
    if (!record) return -1;
    // Unlike ccamsg::storeAndShow this discards the stored record and displays nothing.
    std::optional<IrdMsgInfo_t> stored;
    std::lock_guard<std::mutex> guard(g_storeLock);
    return saveLocked(*record, stored);
}

int CCAMsg_File_SaveCRC(u16 crc) {
    std::lock_guard<std::mutex> guard(g_storeLock);
    Crcs crcs;
    if (readCrcs(crcs) != 0) return -1;
    u32 used = 0;
    for (const MsgCRCInfo_t &entry : crcs) {
        if (entry.m_bIndex == CCAMSG_CRC_EMPTY) continue;
        if (entry.m_wCrc == crc) {
            diag_printf_info(kTraceModule, "%s same crc, do not save.\r\n", "CCAMsg_File_SaveCRC");
            return 0;
        }
        ++used;
    }
    // Entries are emptied only all together, so the free ones follow the used ones and the
    // position serves as the age: the first CRC gets index 0, the fortieth 39.
    if (used < CCAMSG_MAX_CRC) {
        for (size_t i = 0; i < crcs.size(); ++i) {
            if (crcs[i].m_bIndex == CCAMSG_CRC_EMPTY) {
                crcs[i] = MsgCRCInfo_t{static_cast<u8>(i), 0, crc};
                break;
            }
        }
    } else {
        // The list is full: the 41st CRC overwrites the entry of index 0, the entries 1 to 39
        // become 0 to 38, and the new one gets 39. Entries keep their places, so from here on
        // position and age differ.
        MsgCRCInfo_t *oldest = nullptr;
        for (MsgCRCInfo_t &entry : crcs) {
            if (entry.m_bIndex == 0 && !oldest) {
                oldest = &entry;
            } else if (entry.m_bIndex > 0) {
                --entry.m_bIndex;
            }
        }
        if (oldest) *oldest = MsgCRCInfo_t{CCAMSG_MAX_CRC - 1, 0, crc};
    }
    return writeCrcs(crcs);
}

int CCAMsg_File_GetCRC(MsgCRCInfo_t *out, u32 n) {
    // `n` is a count, so 40 is allowed. Entries come in file order, not by age, and unused ones
    // have index 255.
    if (!out || n > CCAMSG_MAX_CRC) return -1;
    Crcs crcs;
    int rc;
    {
        std::lock_guard<std::mutex> guard(g_storeLock);
        rc = readCrcs(crcs);
    }
    if (rc != 0) {
        // The zeroed entries look like used ones of index 0, so the caller must go by the result
        // and not by the contents.
        std::memset(out, 0, n * sizeof(MsgCRCInfo_t));
        return -1;
    }
    std::memcpy(out, crcs.data(), n * sizeof(MsgCRCInfo_t));
    return 0;
}

}  // extern "C"
