// Teletext packet decoding (main task): data units out of the PES payload, Hamming 8/4 of the
// addresses and headers, the page store of all eight magazines, and the hand-over of the selected
// page, header refreshes and subtitle rows to the OSD task.

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "byte_reader.h"
#include "st_teletext.h"
#include "st_teletext_lock.h"

namespace {

constexpr u8 kUnitTeletext = 0x02;
constexpr u8 kUnitSubtitle = 0x03;
constexpr u8 kUnitLength = 44;
constexpr u32 kMaxUnitsPerPacket = 32;
constexpr size_t kPageBytes = TTX_PACKETS * TTX_UNIT_SIZE;
constexpr size_t kStoreBytes = TTX_MAGAZINES * TTX_PAGES * kPageBytes;
constexpr u32 kLastStoredRow = 23;
constexpr u32 kLastSubtitleRow = 24;
constexpr u32 kNoSubtitlePage = 255;
constexpr u64 kOsdPage = 2;
constexpr u64 kOsdSubtitleRow = 3;

// Hamming 8/4 decoding table of bytes as carried (first bit on air in the top bit).
struct HammingTable {
    std::array<u8, 256> data{};
    HammingTable() {
        std::array<u8, 16> codewords{};
        for (u8 d = 0; d < 16; ++d) {
            const u8 d1 = d & 1, d2 = (d >> 1) & 1, d3 = (d >> 2) & 1, d4 = (d >> 3) & 1;
            const u8 p1 = 1 ^ d1 ^ d3 ^ d4, p2 = 1 ^ d1 ^ d2 ^ d4, p3 = 1 ^ d1 ^ d2 ^ d3;
            const u8 p4 = 1 ^ p1 ^ d1 ^ p2 ^ d2 ^ p3 ^ d3 ^ d4;
            // b1 (P1) goes first on air, so it is the top bit of the carried byte.
            codewords[d] = static_cast<u8>(p1 << 7 | d1 << 6 | p2 << 5 | d2 << 4 | p3 << 3 | d3 << 2 | p4 << 1 | d4);
        }
        for (int byte = 0; byte < 256; ++byte) {
            data[byte] = TTX_NO_PAGE;
            for (u8 d = 0; d < 16; ++d) {
                if (__builtin_popcount(static_cast<unsigned>(byte ^ codewords[d])) <= 1) data[byte] = d;
            }
        }
    }
};
const HammingTable g_hamming;

// Characters as carried: 7 bits and odd parity, bit-reversed; a parity failure gives a space.
struct CharacterTable {
    std::array<u8, 256> code{};
    CharacterTable() {
        for (int raw = 0; raw < 256; ++raw) {
            u8 reversed = 0;
            for (int bit = 0; bit < 8; ++bit) reversed |= static_cast<u8>(((raw >> bit) & 1) << (7 - bit));
            code[raw] = (__builtin_popcount(static_cast<unsigned>(raw)) & 1) ? reversed & 0x7F : 0x20;
        }
    }
};
const CharacterTable g_characters;

// The page store: [magazine - 1][page][packet] slots of one unit each.
u8 *g_store = nullptr;
bool g_storeWritten = false;  // since it was last zeroed
std::mutex g_teletextAccess;  // module_teletext_access

// Without a page store only the selected page is kept.
struct FallbackPage {
    u32 page = 0;  // magazine x 100 + page, 0 for none
    std::array<u8, kPageBytes> slots{};
};
FallbackPage g_fallback;

std::atomic<bool> g_request{false};
// The selected page whose rows a magazine is sending (magazine x 100 + page, 0 for none): a page
// may end without row 23, at the next header of its magazine, or of any magazine in serial mode.
// Under module_teletext_access.
std::array<u32, TTX_MAGAZINES> g_selectedPageOpen{};
std::atomic<ST_VbiOutput_T> g_vbiOutput{nullptr};

// Main task state.
struct DecoderState {
    // Page of the last good header of each magazine; TTX_NO_PAGE until one came, after a packet
    // that may have been a header of it but could not be read, and for pages with a digit above 9.
    // Written by the main task; forgotten with the store when another stream opens.
    std::array<std::atomic<u8>, TTX_MAGAZINES> magazinePage;
    // C11 of the last good header: in serial mode every header ends the page of every magazine.
    std::atomic<bool> serial{false};
    u32 subtitlePage = kNoSubtitlePage;
    u8 clockDigit = 0;
    DecoderState() { forgetPages(); }
    void forgetPages() {
        for (std::atomic<u8> &page : magazinePage) page.store(TTX_NO_PAGE, std::memory_order_relaxed);
        serial.store(false, std::memory_order_relaxed);
    }
};
DecoderState g_decoder;

u8 *slot(u32 magazine, u32 page, u32 packet) {
    return g_store + ((static_cast<size_t>(magazine - 1) * TTX_PAGES + page) * TTX_PACKETS + packet) * TTX_UNIT_SIZE;
}

bool validUnit(const u8 *unit) { return (unit[0] == kUnitTeletext || unit[0] == kUnitSubtitle) && unit[1] == kUnitLength; }

bool inStore(u32 magazine, u32 page) { return magazine >= 1 && magazine <= TTX_MAGAZINES && page < TTX_PAGES; }

// The store operations with module_teletext_access held by the caller.
void fillLocked(u32 magazine, u32 page, u32 packet, const u8 *unit) {
    const u32 number = magazine * 100 + page;
    const bool selected = number == module_teletextGetSelectedPage();
    if (g_store) {
        std::memcpy(slot(magazine, page, packet), unit, TTX_UNIT_SIZE);
        g_storeWritten = true;
    } else if (selected) {
        if (g_fallback.page != number) {
            g_fallback.slots.fill(0);
            g_fallback.page = number;
        }
        std::memcpy(g_fallback.slots.data() + packet * TTX_UNIT_SIZE, unit, TTX_UNIT_SIZE);
    }
    if (!selected) return;
    if (packet == kLastStoredRow) {
        g_request = true;
        g_selectedPageOpen[magazine - 1] = 0;
    } else if (packet > 0) {
        g_selectedPageOpen[magazine - 1] = number;
    }
}

// A header ends the page its magazine was sending (every magazine's in serial mode): a selected
// page that came without row 23 is handed over now.
void endPagesLocked(u32 magazine, bool serial) {
    const u32 selected = module_teletextGetSelectedPage();
    for (u32 m = 1; m <= TTX_MAGAZINES; ++m) {
        if (m != magazine && !serial) continue;
        if (g_selectedPageOpen[m - 1] != 0 && g_selectedPageOpen[m - 1] == selected) g_request = true;
        g_selectedPageOpen[m - 1] = 0;
    }
}

// The slots of a page, or null when the store (or the fallback page) does not hold it.
const u8 *pageSlotsLocked(u32 magazine, u32 page) {
    if (g_store) return slot(magazine, page, 0);
    return g_fallback.page == magazine * 100 + page ? g_fallback.slots.data() : nullptr;
}

void clearHeaderLocked(u32 magazine, u32 page) {
    if (g_store) {
        for (u32 packet = 0; packet < TTX_STORED_ROWS; ++packet) {
            u8 *unit = slot(magazine, page, packet);
            unit[0] = unit[1] = 0;
        }
    } else if (g_fallback.page == magazine * 100 + page && g_fallback.page == module_teletextGetSelectedPage()) {
        g_fallback.slots.fill(0);
    }
}

// The page store's lock held across the units of a packet, let go around all that calls out of
// the decoder (the hand-over reads the store itself).
class StoreHold {
public:
    void hold() {
        if (!lock_.owns_lock()) lock_.lock();
    }
    void release() {
        if (lock_.owns_lock()) lock_.unlock();
    }

private:
    std::unique_lock<std::mutex> lock_{g_teletextAccess, std::defer_lock};
};

void sendOsd(u64 kind, u64 fullPage, u64 count, u8 *packets) {
    const ST_TeletextOsdMsg_T msg{kind, fullPage, count, packets};
    if (module_QueueSend(module_GetOsdQueue(), &msg) != 0) module_MemoryFree(packets);
}

void sendUnitCopy(u64 kind, const u8 *unit) {
    auto *copy = static_cast<u8 *>(module_MemoryAllocate(TTX_UNIT_SIZE));
    if (!copy) return;
    std::memcpy(copy, unit, TTX_UNIT_SIZE);
    sendOsd(kind, 0, 1, copy);
}

// The selected page to the OSD task, or the search title while the store lacks it. The planes are
// left to the OSD task, which clears them before it composes a page: cleared here, they could
// lose part of a page it is still composing, or keep an older page queued before this one.
void handOverPage(u32 selected) {
    auto *units = static_cast<u8 *>(module_MemoryAllocate(TTX_STORED_ROWS * TTX_UNIT_SIZE));
    if (!units) return;
    u32 count = 0;
    module_teletextGetPage(units, selected / 100, selected % 100, &count, nullptr);
    if (count < 2) {
        module_teletextSetSearchState(1);
        module_teletextShowSearchTitle(1);
        module_MemoryFree(units);
        return;
    }
    module_teletextSetSearchState(1);
    module_teletextShowSearchTitle(0);
    module_teletextSetSearchState(0);
    sendOsd(kOsdPage, 1, count, units);
}

// Header fields this decoder needs, from the Hamming-protected bytes 6 to 13.
struct Header {
    u8 page;   // tens x 10 + units, TTX_NO_PAGE for a hex page
    bool c4;   // erase page
    bool c8;   // update indicator
    bool serial;  // C11: a header ends the page of every magazine
    u8 option; // national option C12 C13 C14, C12 the top bit
    u16 subcode;  // S4 S3 S2 S1
};

bool decodeHeader(const u8 *unit, Header *header) {
    u8 nibbles[8];
    for (int i = 0; i < 8; ++i) {
        nibbles[i] = g_hamming.data[unit[6 + i]];
        if (nibbles[i] == TTX_NO_PAGE) return false;
    }
    const u8 units = nibbles[0];
    const u8 tens = nibbles[1];
    header->page = units <= 9 && tens <= 9 ? static_cast<u8>(tens * 10 + units) : TTX_NO_PAGE;
    header->c4 = nibbles[3] & 0x8;
    header->c8 = nibbles[6] & 0x2;
    header->subcode = static_cast<u16>(nibbles[2] | (nibbles[3] & 0x7) << 4 | nibbles[4] << 8 | (nibbles[5] & 0x3) << 12);
    const u8 c11to14 = nibbles[7];
    header->serial = c11to14 & 1;
    header->option = static_cast<u8>(((c11to14 >> 1) & 1) << 2 | ((c11to14 >> 2) & 1) << 1 | ((c11to14 >> 3) & 1));
    return true;
}

// A header of another sub-page than the one stored: the rows of that one are not this one's.
bool otherSubPageLocked(u32 magazine, u32 page, u16 subcode) {
    const u8 *slots = pageSlotsLocked(magazine, page);
    Header stored{};
    return slots && validUnit(slots) && decodeHeader(slots, &stored) && stored.subcode != subcode;
}

void passToVbiOutput(const std::array<const u8 *, kMaxUnitsPerPacket> &units, u32 count) {
    const ST_VbiOutput_T output = g_vbiOutput.load();
    if (!output) return;
    constexpr size_t kHalf = sizeof(u64) + kMaxUnitsPerPacket * TTX_UNIT_SIZE;
    std::array<u8, 2 * kHalf> record{};
    for (int half = 0; half < 2; ++half) {
        const u8 parity = half == 0 ? 0x20 : 0x00;
        u64 n = 0;
        for (u32 i = 0; i < count; ++i) {
            if ((units[i][2] & 0x20) != parity) continue;
            std::memcpy(record.data() + half * kHalf + sizeof(u64) + n * TTX_UNIT_SIZE, units[i], TTX_UNIT_SIZE);
            ++n;
        }
        std::memcpy(record.data() + half * kHalf, &n, sizeof n);
    }
    output(record.data(), record.size());
}

u32 magazineOf(u8 address0) { return (address0 & 7) ? (address0 & 7) : 8; }

// Rows after a header belong to the page it opens; until the next good header of their magazine
// (of any magazine in serial mode) they have none. Magazine 0: a header whose magazine is not
// known, which may have ended any page.
void endPages(u32 magazine, bool serial, u32 mode, StoreHold &store) {
    const bool all = serial || magazine == 0;
    for (u32 m = 1; m <= TTX_MAGAZINES; ++m) {
        if (all || m == magazine) g_decoder.magazinePage[m - 1].store(TTX_NO_PAGE, std::memory_order_relaxed);
    }
    if (mode == TELECAPTION_MODE) {
        store.hold();
        endPagesLocked(magazine, all);
    }
}

void handOverIfRequested(u32 mode, StoreHold &store) {
    // Taken at once, so a page selected while this one is handed over gets its own turn.
    if (g_request.load(std::memory_order_relaxed) && g_request.exchange(false) && mode == TELECAPTION_MODE) {
        store.release();
        handOverPage(module_teletextGetSelectedPage());
    }
}

void decodeUnit(const u8 *unit, u32 mode, u32 selected, StoreHold &store) {
    if (unit[1] != kUnitLength) return;
    const u8 address0 = g_hamming.data[unit[4]];
    const u8 address1 = g_hamming.data[unit[5]];
    if (address0 == TTX_NO_PAGE || address1 == TTX_NO_PAGE) {
        // Unless its row bits rule out 0 it may have been a header: the rows after it may be
        // another page's.
        const bool mayBeHeader = (address0 == TTX_NO_PAGE || !(address0 & 8)) && (address1 == TTX_NO_PAGE || address1 == 0);
        if (mayBeHeader) {
            const u32 magazine = address0 == TTX_NO_PAGE ? 0 : magazineOf(address0);
            endPages(magazine, g_decoder.serial.load(std::memory_order_relaxed), mode, store);
            handOverIfRequested(mode, store);
        }
        return;
    }
    const u32 magazine = magazineOf(address0);
    const u32 packet = static_cast<u32>(address0 >> 3) | static_cast<u32>(address1) << 1;
    std::atomic<u8> &magazinePage = g_decoder.magazinePage[magazine - 1];
    Header header{};
    if (packet == 0) {
        // A damaged header still ends pages, but which page its rows belong to is not known.
        if (!decodeHeader(unit, &header)) {
            endPages(magazine, g_decoder.serial.load(std::memory_order_relaxed), mode, store);
            handOverIfRequested(mode, store);
            return;
        }
        g_decoder.serial.store(header.serial, std::memory_order_relaxed);
        // A page number with hex digits (a filler) ends pages too.
        endPages(magazine, header.serial, mode, store);
        // The page it ended goes as it stands, before this header can erase it.
        handOverIfRequested(mode, store);
        magazinePage.store(header.page, std::memory_order_relaxed);
    }
    const u32 page = magazinePage.load(std::memory_order_relaxed);

    if (mode == TELECAPTION_MODE && packet <= kLastStoredRow && page != TTX_NO_PAGE && page < TTX_PAGES) {
        store.hold();
        if (packet == 0 && (header.c4 || header.c8 || otherSubPageLocked(magazine, page, header.subcode))) {
            clearHeaderLocked(magazine, page);
        }
        fillLocked(magazine, page, packet, unit);
    }
    handOverIfRequested(mode, store);

    if (mode == TELECAPTION_MODE && packet == 0 && g_decoder.subtitlePage != selected) {
        const u8 digit = module_teletextInvChar(unit[45]);
        if (digit == g_decoder.clockDigit + 1 || (digit == '0' && g_decoder.clockDigit == '9')) {
            store.release();
            module_teletextShowSearchTitle(1);
            sendUnitCopy(kOsdPage, unit);
        }
        g_decoder.clockDigit = digit;
    }
    if (mode == SUBTITLETEXT_MODE && magazine == selected / 100 && page == selected % 100 &&
        packet <= kLastSubtitleRow) {
        g_decoder.subtitlePage = selected;
        store.release();
        // The erase is left to the OSD task, which forgets the rows drawn when it meets the header:
        // forgotten here, rows of the transmission before still queued would be taken as drawn
        // after the erase's clear, and the same rows sent again skipped.
        if (packet == 0) module_runtimesubtitlelanguagechange(header.option);
        sendUnitCopy(kOsdSubtitleRow, unit);
    }
}

}  // namespace

extern "C" {

u8 module_teletextHamming84(u8 raw) { return g_hamming.data[raw]; }

u8 module_teletextInvChar(u8 raw) { return g_characters.code[raw]; }

int module_teletextBuild(void) {
    if (module_teletextBuildRenderer() != 0) return -1;
    std::lock_guard<std::mutex> store(g_teletextAccess);
    g_fallback.page = 0;
    if (!g_store) {
        g_store = static_cast<u8 *>(module_MemoryAllocate(kStoreBytes));
        if (g_store) {
            std::lock_guard<std::mutex> screen(ttx::screenAccess());
            std::memset(g_store, 0, kStoreBytes);
        }
    }
    return 0;
}

void teletextClearBuffer(void) {
    module_teletextClearPlanes();
    std::lock_guard<std::mutex> store(g_teletextAccess);
    if (g_store && g_storeWritten) std::memset(g_store, 0, kStoreBytes);
    g_storeWritten = false;
    g_fallback.page = 0;
    g_selectedPageOpen.fill(0);
    g_decoder.forgetPages();
}

void module_teletextFillBuffer(u32 magazine, u32 page, u32 packet, const u8 *unit) {
    if (packet >= TTX_PACKETS || !inStore(magazine, page) || !unit) return;
    std::lock_guard<std::mutex> store(g_teletextAccess);
    fillLocked(magazine, page, packet, unit);
}

void module_teletextClearBufferHeader(u32 magazine, u32 page) {
    if (!inStore(magazine, page)) return;
    std::lock_guard<std::mutex> store(g_teletextAccess);
    clearHeaderLocked(magazine, page);
}

void module_teletextGetPage(u8 *out, u32 magazine, u32 page, u32 *count, u32 *rowMask) {
    u32 copied = 0;
    u32 mask = 0;
    if (out && inStore(magazine, page)) {
        std::lock_guard<std::mutex> store(g_teletextAccess);
        const u8 *slots = pageSlotsLocked(magazine, page);
        for (u32 packet = 0; slots && packet < TTX_STORED_ROWS; ++packet) {
            const u8 *unit = slots + packet * TTX_UNIT_SIZE;
            if (!validUnit(unit)) continue;
            std::memcpy(out + copied * TTX_UNIT_SIZE, unit, TTX_UNIT_SIZE);
            ++copied;
            mask |= 1u << packet;
        }
        if (!(mask & 1)) copied = 0;
    }
    if (count) *count = copied;
    if (rowMask) *rowMask = mask;
}

void module_teletextSetRequestState(int on) { g_request = on != 0; }
int module_teletextGetRequestState(void) { return g_request.load() ? 1 : 0; }

void teletextRegisterVBIOutput(ST_VbiOutput_T output) { g_vbiOutput = output; }
void teletextCancelVBIOutput(void) { g_vbiOutput = nullptr; }
ST_VbiOutput_T teletextGetVBIOutput(void) { return g_vbiOutput.load(); }

void module_teletextMainStage(const u8 *block, u64 length) {
    zeb::ByteReader reader(block, length);
    const u8 dataIdentifier = reader.u8();
    if (!reader.ok() || dataIdentifier < 0x10 || dataIdentifier > 0x1F) return;
    std::array<const u8 *, kMaxUnitsPerPacket> units;
    u32 count = 0;
    while (count < kMaxUnitsPerPacket && reader.remaining() >= 2) {
        const u8 id = reader.peek(0);
        if (id != kUnitTeletext && id != kUnitSubtitle) {
            reader.skip(static_cast<size_t>(reader.peek(1)) + 2);
            if (!reader.ok()) break;  // its length runs past the block
            continue;
        }
        const u8 *unit = reader.bytes(TTX_UNIT_SIZE);
        if (!unit) break;
        units[count++] = unit;
    }
    const u32 mode = module_GetObjectType();
    if (mode != DAFAULT_MODE) {
        const u32 selected = module_teletextGetSelectedPage();
        if (g_decoder.subtitlePage != selected) g_decoder.subtitlePage = kNoSubtitlePage;
        StoreHold store;
        for (u32 i = 0; i < count; ++i) decodeUnit(units[i], mode, selected, store);
    }
    passToVbiOutput(units, count);
}

}  // extern "C"
