// The single display object: the ST_ opens and closes, the stored ES records and the routing of
// PES packets by the open mode.

#include <atomic>
#include <mutex>

#include "ks_lock.h"
#include "ks_task.h"
#include "pes.h"
#include "st_frame.h"
#include "st_teletext.h"
#include "st_subtitle_ring.h"

namespace {

constexpr u32 kFirstTeletextPage = 100;
constexpr u32 kLastTeletextPage = 899;
constexpr u32 kCloseSettleMs = 50;

// module_objectType: written by the opens and closes (play task, zapper, user interface), read by
// every task of the component.
std::atomic<u32> g_objectType{DAFAULT_MODE};
std::atomic<u32> g_selectedPage{kFirstTeletextPage};  // module_cur_page

// g_objectLock makes each ST_ open and close one step, so the object's mode and its stored record
// change together while the play task opens and the zapper closes. Taken first: g_stlock and the
// decoder lock come inside it. The host's display callbacks run under it, so they must not open or
// close an object themselves.
std::mutex g_objectLock;

// g_stlock guards the two stored records; it is taken alone.
KS_Sem_t g_stlock = 0;
std::once_flag g_stlockOnce;
TeletextEsInfo_T g_teletextEsInfo{};
SubtitleEsInfo_T g_subTitleEsInfo{};

// Made on first use, so calls that come before ST_Init are still guarded.
KS_Sem_t *stlock() {
    std::call_once(g_stlockOnce, [] { KS_OsSemCreate(&g_stlock, "g_stlock", 1); });
    return &g_stlock;
}

bool filterablePid(u16 pid) { return pid >= ST_MIN_PID && pid <= ST_MAX_PID; }

// Closes the object of a stored record of `kind`: the object, its PES filter, then the record.
// 0 when no such record is stored.
template <typename Info>
int closeStored(Info *record, u32 kind) {
    Info stored;
    {
        zeb::SemLock lock(stlock());
        stored = *record;
    }
    if (stored.kind != kind) return 0;
    const int closed = ObjectClose();
    if (closed != 0) return closed;
    if (filterablePid(stored.pid)) PES_ClosePesFilter(stored.pid);
    zeb::SemLock lock(stlock());
    *record = Info{};
    return 0;
}

void selectPageLocked(u32 page) {
    zeb::SemLock lock(stlock());
    module_teletextSetPage(page);
}

void selectDefaultPageLocked() {
    zeb::SemLock lock(stlock());
    module_teletextSetDefaultPage();
}

// The closes behind the ST_ entries, called with g_objectLock held.
int closeTeletext() { return closeStored(&g_teletextEsInfo, ST_TELETEXT_KIND); }

int closeTeletextSubtitle() {
    selectDefaultPageLocked();
    return closeTeletext();
}

// Queued DVB subtitle pictures go whether or not a subtitle object was open.
int closeSubtitle() {
    const int closed = closeStored(&g_subTitleEsInfo, ST_SUBTITLE_KIND);
    module_CleanAllSubtitleInfo();
    return closed;
}

// Every open first closes all three kinds, so at most one object is open.
int closeAllAndOpen(u32 mode) {
    closeSubtitle();
    closeTeletext();
    closeTeletextSubtitle();
    return ObjectOpen(mode);
}

void clearWholeScreen() {
    Rect_T rect;
    module_RectReset(&rect, 0, 0, ST_DISPLAY_WIDTH, ST_DISPLAY_HEIGHT);
    module_HostTransparentBox(&rect);
}

// The stored record and the PES filter of an opened teletext object.
void storeAndFilter(const TeletextEsInfo_T &info) {
    {
        zeb::SemLock lock(stlock());
        g_teletextEsInfo = info;
    }
    if (filterablePid(info.pid)) PES_StartPesFilter(info.pid, PES_TYPE_TELETEXT);
}

// The page store of another stream must not show under this one's page numbers.
void clearStoreForPid(u16 pid) {
    TeletextEsInfo_T stored;
    {
        zeb::SemLock lock(stlock());
        stored = g_teletextEsInfo;
    }
    if (stored.pid != pid && stored.kind != ST_TELETEXT_KIND) teletextClearBuffer();
}

u8 bcdValue(u8 bcd) { return static_cast<u8>((bcd >> 4) * 10 + (bcd & 0x0F)); }

}  // namespace

extern "C" {

u32 module_GetObjectType(void) { return g_objectType.load(); }

u32 *module_stlock(void) { return stlock(); }

void module_teletextSelectPage(u32 page) {
    if (page >= kFirstTeletextPage && page <= kLastTeletextPage) g_selectedPage = page;
}

u32 module_teletextGetSelectedPage(void) { return g_selectedPage.load(); }

int ST_Init(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        zeb::SemLock lock(stlock());
        g_teletextEsInfo = TeletextEsInfo_T{};
        g_subTitleEsInfo = SubtitleEsInfo_T{};
    });
    ST_RegisterDisplayCallbackInit();
    ST_RegisterOsDrivers();
    teletextInit();
    return subtitleInit();
}

int ObjectOpen(u32 mode) {
    if (mode == DAFAULT_MODE || module_GetObjectType() != DAFAULT_MODE) return -1;
    if (mode > SUBTITLEBITMAP_MODE) return 0;
    if (!module_ModeInitialised(mode)) return -1;
    u32 expected = DAFAULT_MODE;
    if (!g_objectType.compare_exchange_strong(expected, mode)) return -1;
    if (mode == TELECAPTION_MODE) module_teletextOpenOsd(1);
    if (mode == SUBTITLEBITMAP_MODE) module_DisplayStart();
    return 0;
}

int ObjectClose(void) {
    teletextCancelVBIOutput();
    const u32 mode = g_objectType.exchange(DAFAULT_MODE);
    // A task may be drawing under the old mode: let it finish before the clear and the return.
    if (mode != DAFAULT_MODE) module_WaitForHostDraws();
    switch (mode) {
        case DAFAULT_MODE:
            return -1;
        case SUBTITLETEXT_MODE:
            module_teletextDropSubtitleRows();
            clearWholeScreen();
            module_teletextCloseOsd();
            return 0;
        case TELECAPTION_MODE:
            clearWholeScreen();
            module_teletextCloseOsd();
            return 0;
        case SUBTITLEBITMAP_MODE:
            // Packets already routed finish their intake first.
            module_TaskWait(kCloseSettleMs);
            clearWholeScreen();
            module_DisplayEnd();
            module_release_buffer();
            return 0;
        default:
            return 0;
    }
}

int ST_TeletextOpen(TeletextEsInfo_T info) {
    const std::lock_guard<std::mutex> object(g_objectLock);
    if (info.kind != ST_TELETEXT_KIND) return -1;
    const int opened = closeAllAndOpen(TELECAPTION_MODE);
    if (opened != 0) return opened;
    clearStoreForPid(info.pid);
    storeAndFilter(info);
    selectDefaultPageLocked();
    return 0;
}

int ST_TeletextSubtitleOpen(u8 magazine, u8 bcdPage, TeletextEsInfo_T info) {
    const std::lock_guard<std::mutex> object(g_objectLock);
    if (info.kind != ST_TELETEXT_KIND) return -1;
    const int opened = closeAllAndOpen(SUBTITLETEXT_MODE);
    if (opened != 0) return opened;
    clearStoreForPid(info.pid);
    storeAndFilter(info);
    const u32 hundreds = magazine == 0 ? 800u : static_cast<u32>(magazine) * 100u;
    selectPageLocked(hundreds + bcdValue(bcdPage));
    return 0;
}

int ST_SubtitleOpen(SubtitleEsInfo_T info) {
    if (info.kind != ST_SUBTITLE_KIND) return -1;
    const std::lock_guard<std::mutex> object(g_objectLock);
    const int opened = closeAllAndOpen(SUBTITLEBITMAP_MODE);
    if (opened != 0) return opened;
    {
        zeb::SemLock lock(stlock());
        g_subTitleEsInfo = info;
    }
    if (filterablePid(info.pid)) PES_StartPesFilter(info.pid, PES_TYPE_SUBTITLE);
    subtitleSetPageID(info.compositionPageId, info.ancillaryPageId);
    return 0;
}

int ST_TeletextClose(void) {
    const std::lock_guard<std::mutex> object(g_objectLock);
    return closeTeletext();
}

int ST_TeletextSubtitleClose(void) {
    const std::lock_guard<std::mutex> object(g_objectLock);
    return closeTeletextSubtitle();
}

int ST_SubtitleClose(void) {
    const std::lock_guard<std::mutex> object(g_objectLock);
    return closeSubtitle();
}

int ST_ObjectClose(void) {
    const std::lock_guard<std::mutex> object(g_objectLock);
    // One after the other: the operands of | may be evaluated in any order.
    int result = closeSubtitle();
    result |= closeTeletext();
    result |= closeTeletextSubtitle();
    return result;
}

int ST_StartTeletextFilter(TeletextEsInfo_T info) {
    if (info.kind != ST_TELETEXT_KIND || !filterablePid(info.pid)) return -1;
    return PES_StartPesFilter(info.pid, PES_TYPE_TELETEXT);
}

int ST_CloseTeletextFilter(TeletextEsInfo_T info) {
    if (info.kind != ST_TELETEXT_KIND || !filterablePid(info.pid)) return -1;
    return PES_ClosePesFilter(info.pid);
}

int ST_StartSubTitleFilter(SubtitleEsInfo_T info) {
    if (info.kind != ST_SUBTITLE_KIND || !filterablePid(info.pid)) return -1;
    return PES_StartPesFilter(info.pid, PES_TYPE_SUBTITLE);
}

int ST_CloseSubTitleFilter(SubtitleEsInfo_T info) {
    if (info.kind != ST_SUBTITLE_KIND || !filterablePid(info.pid)) return -1;
    return PES_ClosePesFilter(info.pid);
}

int PesPacketSend(const u8 *packet, u64 length) {
    const u32 mode = module_GetObjectType();
    if (mode == DAFAULT_MODE || !module_ModeInitialised(mode)) return -1;
    // The intakes' own refusals stay inside the component.
    switch (mode) {
        case TELECAPTION_MODE:
        case SUBTITLETEXT_MODE:
            module_teletextGetPes(packet, length);
            return 0;
        case SUBTITLEBITMAP_MODE:
            module_subtitleGetPes(packet, length);
            return 0;
        default:  // the video caption drops what it gets
            return 0;
    }
}

int ST_PesPacketSend(const u8 *packet, u64 length) { return PesPacketSend(packet, length); }

}  // extern "C"
