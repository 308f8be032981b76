#include "zebcontroller.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

#include "epg_time.h"
#include "ks_task.h"

namespace {

// Set while a controller exists. A callback counts itself in s_CallbacksInFlight before it looks
// at the flag and out after its emit, so the destructor can wait for the ones that saw it set.
std::atomic<bool> s_ControllerAlive{false};
std::atomic<int> s_CallbacksInFlight{0};

class AliveGuard {
public:
    explicit AliveGuard(void *user) {
        s_CallbacksInFlight.fetch_add(1);
        m_alive = user && s_ControllerAlive.load();
    }
    ~AliveGuard() { s_CallbacksInFlight.fetch_sub(1); }
    AliveGuard(const AliveGuard &) = delete;
    AliveGuard &operator=(const AliveGuard &) = delete;
    explicit operator bool() const { return m_alive; }

private:
    bool m_alive = false;
};

ZebController *controllerOf(void *user) { return static_cast<ZebController *>(user); }

// One lock per buffer kind; a callback holds it while it writes, a snapshot getter while it reads.
std::mutex s_TunerStatusLock;
tuner_status_t s_TunerStatus;
std::mutex s_SearchProgressLock;
SearchProgressInfo_t s_SearchProgress;
// Every record emitted and not yet taken, oldest first (under s_SearchProgressLock): a scan reports
// its empty frequencies faster than the event loop may turn, and the last record alone would merge
// them, losing the found services of the earlier ones.
std::deque<std::unique_ptr<SearchProgressInfo_t>> s_PendingProgress;
constexpr size_t kMaxPendingProgress = 256;
std::mutex s_MoreInfoLock;
MoreInfo_t s_MoreInfo;
// The operator message notices emitted and not yet taken, oldest first (under s_MailMessageLock):
// a forced message followed quickly by another notice must not be merged into the later one.
std::mutex s_MailMessageLock;
std::deque<IrdMsgInfo_t> s_PendingMail;
constexpr size_t kMaxPendingMail = 64;
std::mutex s_UpgradeStatusLock;
char s_UpgradeStatus[ZebController::kUpgradeStatusBytes];
std::mutex s_DongleInfoLock;
dongle_info s_DongleInfo;
std::mutex s_ForceTuneLock;
dvb_service_t s_ForceTuneService;
std::mutex s_EpgChangeLock;
EPG_EventChangeInfo_t s_EpgChangeInfo;
// Every notice emitted and not yet taken, oldest first (under s_EpgChangeLock): a burst of schedule
// notices for several services would otherwise all read the last one.
std::deque<EPG_EventChangeInfo_t> s_PendingEpgChanges;
constexpr size_t kMaxPendingEpgChanges = 256;
std::mutex s_EpgDateLock;
int s_EpgDate[6];
// The teletext planes and the shared bitmap header.
std::mutex s_DrawBitmapLock;
Bitmap_T s_DrawBitmap;
u8 s_TeletextIndexPlane[ZebController::kTeletextPlaneBytes];
u8 s_TeletextFlagPlane[ZebController::kTeletextPlaneBytes];
// Written and read only on the subtitle task (the overlay's slots are direct).
Rect_T s_TransparentRect;
u8 s_SubtitleIndexPlane[ZebController::kSubtitlePlaneBytes];
u8 s_SubtitleMaskPlane[ZebController::kSubtitlePlaneBytes];

u8 payloadByte(const void *data, u32 length) { return data && length > 0 ? *static_cast<const u8 *>(data) : 0; }

// Zeroes the record and fills it when the payload holds a whole one.
template <typename Record>
void copyRecord(Record &record, const void *data, u32 length) {
    std::memset(&record, 0, sizeof record);
    if (data && length >= sizeof record) std::memcpy(&record, data, sizeof record);
}

template <typename Record>
Record snapshot(std::mutex &lock, const Record &record) {
    std::lock_guard<std::mutex> hold(lock);
    return record;
}

// A KS_Malloc copy of `length` bytes plus a NUL, or nothing for an absent text.
void copyText(const menu_text_t &source, menu_text_t *target) {
    const int length = source.length;
    if (length <= 0 || !source.text) return;
    auto *copy = static_cast<char *>(KS_Malloc(length + 1));
    if (!copy) return;
    std::memset(copy, 0, static_cast<size_t>(length) + 1);
    std::memcpy(copy, source.text, static_cast<size_t>(length));
    target->text = copy;
    target->length = length;
}

void copyTeletextPage(u16 x, u16 y, const Bitmap_T &bitmap) {
    const u64 planeEnd = static_cast<u64>(ZebController::kTeletextRows) * ZebController::kTeletextRowBytes;
    const u64 width = bitmap.width;
    const u64 height = bitmap.height;
    const u8 *sources[2] = {bitmap.colourPlane, bitmap.foregroundPlane};
    u8 *targets[2] = {s_TeletextIndexPlane, s_TeletextFlagPlane};
    if (y != 0) {
        // A block of whole rows from row y; only what fits the planes is copied.
        const u64 start = static_cast<u64>(y) * ZebController::kTeletextRowBytes;
        if (start >= planeEnd || width == 0) return;
        // Compared by division first: width x height may not fit 64 bits.
        const u64 room = planeEnd - start;
        const u64 bytes = height > room / width ? room : std::min(width * height, room);
        for (int plane = 0; plane < 2; ++plane)
            if (sources[plane]) std::memcpy(targets[plane] + start, sources[plane], bytes);
        return;
    }
    // A piece of the top rows at column x.
    if (x >= ZebController::kTeletextRowBytes) return;
    const u64 bytes = std::min<u64>(width, ZebController::kTeletextRowBytes - x);
    const u64 rows = std::min<u64>(height, ZebController::kTeletextRows);
    for (u64 r = 0; r < rows; ++r) {
        for (int plane = 0; plane < 2; ++plane) {
            if (sources[plane])
                std::memcpy(targets[plane] + r * ZebController::kTeletextRowBytes + x, sources[plane] + r * width, bytes);
        }
    }
}

// Unpacks a region (one stream of pixels, first pixel in the high bits) into the subtitle planes at
// rows of W pixels. Pixels beyond column W or past the planes are dropped.
void copySubtitleRegion(u16 displayWidth, u16 x, u16 y, const Bitmap_T &bitmap, u8 depth) {
    const u8 *source = bitmap.colourPlane;
    if (!source) return;
    const u64 W = displayWidth;
    const u64 perByte = 8u / depth;
    const u8 mask = depth == 8 ? 0xFF : static_cast<u8>((1u << depth) - 1);
    for (u64 r = 0; r < bitmap.height; ++r) {
        const u64 rowStart = (static_cast<u64>(y) + r) * W;
        if (rowStart >= static_cast<u64>(ZebController::kSubtitlePlaneBytes)) break;
        for (u64 c = 0; c < bitmap.width && x + c < W; ++c) {
            const u64 offset = rowStart + x + c;
            if (offset >= static_cast<u64>(ZebController::kSubtitlePlaneBytes)) break;
            const u64 k = r * bitmap.width + c;
            const unsigned shift = static_cast<unsigned>((perByte - 1 - k % perByte) * depth);
            s_SubtitleIndexPlane[offset] = static_cast<u8>((source[k / perByte] >> shift) & mask);
            s_SubtitleMaskPlane[offset] = 1;
        }
    }
}

}  // namespace

ZebController::ZebController(QObject *parent) : QObject(parent) {
    std::memset(&m_stEnq, 0, sizeof m_stEnq);
    std::memset(&m_stMenu, 0, sizeof m_stMenu);
    std::memset(&m_stIrdMsg, 0, sizeof m_stIrdMsg);
    qRegisterMetaType<menu_t *>("menu_t*");
    qRegisterMetaType<mmiEnq_t *>("mmiEnq_t*");
    qRegisterMetaType<IrdMsgInfo_t *>("IrdMsgInfo_t*");
    qRegisterMetaType<SearchProgressInfo_t *>("SearchProgressInfo_t*");
    qRegisterMetaType<tuner_status_t *>("tuner_status_t*");
    qRegisterMetaType<dvb_service_t *>("dvb_service_t*");
    qRegisterMetaType<Rect_T *>("Rect_T*");
    qRegisterMetaType<Bitmap_T *>("Bitmap_T*");
    qRegisterMetaType<MoreInfo_t *>("MoreInfo_t*");
    qRegisterMetaType<dongle_info *>("dongle_info*");
    qRegisterMetaType<EPG_EventChangeInfo_t *>("EPG_EventChangeInfo_t*");
    qRegisterMetaType<const char *>("const char*");
    s_ControllerAlive.store(true);
}

ZebController::~ZebController() {
    s_ControllerAlive.store(false);
    // A callback that saw the flag set may still be on its way to its emit.
    while (s_CallbacksInFlight.load() != 0) QThread::yieldCurrentThread();
    {
        std::lock_guard<std::mutex> hold(s_SearchProgressLock);
        s_PendingProgress.clear();
    }
    {
        std::lock_guard<std::mutex> hold(s_MailMessageLock);
        s_PendingMail.clear();
        std::memset(&m_stIrdMsg, 0, sizeof m_stIrdMsg);
    }
    {
        std::lock_guard<std::mutex> hold(s_EpgChangeLock);
        s_PendingEpgChanges.clear();
    }
    {
        std::lock_guard<std::mutex> hold(m_ciLock);
        FreeMenu(&m_stMenu);
        KS_Free(m_stEnq.text);
        std::memset(&m_stEnq, 0, sizeof m_stEnq);
    }
}

void ZebController::RegisterCallbacks() {
    MONITOR_SetSignNotifyCallback(CallBackSignalQualityStrength, this);
    const struct {
        u32 event;
        EVENT_NotifyCallback_t callback;
    } events[] = {
        {EVENT_SEARCH_PROGRESS, CallBackSearchProgress},
        {EVENT_SEARCH_END, CallBackSearchProgress},
        {EVENT_STICK_INSERT, CallBackStickStatus},
        {EVENT_STICK_REMOVE, CallBackStickStatus},
        {EVENT_STICK_READY, CallBackStickStatus},
        {EVENT_CHANNEL_LIST_LOADED, CallBackGetService},
        {EVENT_SERVICE_NOT_IN_TS, CallBackStickNoTsInput},
        {EVENT_MORE_ES_INFO, CallBackMoreEsInfo},
        {EVENT_CHANNEL_UPDATE_RESULT, CallBackChannelUpdate},
        {EVENT_CHANNEL_NEED_UPDATE, CallBackChannelNeedUpdate},
        {EVENT_CHANNEL_FORCE_SCAN, CallBackChannelForceScan},
        {EVENT_STICK_UPDATE_AVAILABLE, CallBackStickUpdateAvailable},
        {EVENT_STICK_RUN_LOADER, CallBackStickRunLoader},
        {EVENT_STICK_STORED, CallBackStickStored},
        {EVENT_STICK_UPGRADE_STATUS, CallBackStickUpgradeStatus},
        {EVENT_NO_UPGRADE_SW, CallBackNoUpgradeSw},
        {EVENT_STICK_TRIGGER_STATUS, CallBackStickTriggerStatus},
        {EVENT_STICK_INFO, CallBackStickCamInfo},
        {EVENT_SERVICE_NOT_IN_LIST, CallBackServiceNotInList},
        // Replaces the registration of the same event above.
        {EVENT_SERVICE_NOT_IN_TS, CallBackServiceNotInTs},
        {EVENT_CURRENT_TIME, CallBackNotifyCurrentTime},
        {EVENT_FORCE_TUNE, CallBackForceTune},
    };
    for (const auto &entry : events) EVENT_RegisterNotifyCallback(entry.callback, this, EVENT_MODULE_UI, entry.event);
    register_ci_mmi_menu_display(CallBackCiMenuDisplay, this);
    register_ci_mmi_enq_display(CallBackCiEnqDisplay, this);
    register_ci_mmi_close_display(CallBackCiCloseDisplay, this);
    register_message_display(CallBackMessageDisplay, this);
    ST_RegisterOpenVideo(this, CallBackOpenVideo);
    ST_RegisterCloseVideo(this, CallBackCloseVideo);
    ST_RegisterDisplayStart(this, CallBackDisplayStart);
    ST_RegisterDisplayEnd(this, CallBackDisplayEnd);
    ST_RegisterDisplayHide(this, CallBackDisplayHide);
    ST_RegisterDisplayShow(this, CallBackDisplayShow);
    ST_RegisterTransparentBox(this, CallBackTransparentBox);
    ST_RegisterFillBox(this, CallBackFillBox);
    ST_RegisterDrawBitmap(this, CallBackDrawBitmap);
    ST_RegisterDrawBmp(this, CallBackDrawBmp);
    EPG_RegisterEventInfoChangeExCallback(this, CallBackEpgEventInfoChange);
    EPG_RegisterDateTimeChangeCallback(this, CallBackEpgDateTimeChange);
    CheckEpgDateChange();
}

void ZebController::CheckEpgDateChange() {
    const u64 now = EPG_GetCurrentTimeStamp();
    int date[6] = {};
    EPG_TransTimestampToDateTime(now, &date[0], &date[1], &date[2], &date[3], &date[4], &date[5]);
    bool newDay = false;
    {
        std::lock_guard<std::mutex> hold(s_EpgDateLock);
        newDay = date[0] != s_EpgDate[0] || date[1] != s_EpgDate[1] || date[2] != s_EpgDate[2];
        std::copy(std::begin(date), std::end(date), std::begin(s_EpgDate));
    }
    if (newDay) emit EpgDateTimeChangeSig();
}

// ---- copies ----

void ZebController::FreeMenu(menu_t *menu) {
    if (!menu) return;
    KS_Free(menu->title.text);
    KS_Free(menu->subtitle.text);
    KS_Free(menu->bottom.text);
    for (int i = 0; i < menu->itemCount; ++i) KS_Free(menu->items[i].text);
    std::memset(menu, 0, sizeof *menu);
}

void ZebController::CopyMenu(const menu_t *source, menu_t *target) {
    if (!source || !target) return;
    FreeMenu(target);
    copyText(source->title, &target->title);
    copyText(source->subtitle, &target->subtitle);
    copyText(source->bottom, &target->bottom);
    target->itemCount = source->itemCount;
    for (int i = 0; i < source->itemCount; ++i) copyText(source->items[i], &target->items[i]);
}

void ZebController::CopyMmiEnq(mmiEnq_t *target, const mmiEnq_t *source) {
    if (!source || !target) return;
    KS_Free(target->text);
    target->text = nullptr;
    target->textLength = 0;
    target->blindAnswer = source->blindAnswer;
    target->answerLength = source->answerLength;
    target->textLength = source->textLength;
    auto *text = static_cast<char *>(KS_Malloc(static_cast<int>(source->textLength) + 1));
    if (!text) {
        target->textLength = 0;
        return;
    }
    std::memset(text, 0, source->textLength + 1);
    if (source->text) std::memcpy(text, source->text, source->textLength);
    target->text = text;
}

void ZebController::MenuDeleter::operator()(menu_t *menu) const {
    FreeMenu(menu);
    delete menu;
}

// ---- snapshots ----

ZebController::MenuCopy ZebController::GetCiMenu() const {
    MenuCopy copy(new menu_t{});
    std::lock_guard<std::mutex> hold(m_ciLock);
    CopyMenu(&m_stMenu, copy.get());
    return copy;
}

ZebController::MmiEnqCopy ZebController::GetMmiEnq() const {
    std::lock_guard<std::mutex> hold(m_ciLock);
    MmiEnqCopy copy;
    copy.blindAnswer = m_stEnq.blindAnswer;
    copy.answerLength = m_stEnq.answerLength;
    if (m_stEnq.text && m_stEnq.textLength > 0) {
        // The whole prompt: a table selector 0x10 0x00 n holds a zero byte.
        copy.text = QByteArray(m_stEnq.text, static_cast<int>(m_stEnq.textLength));
    }
    return copy;
}

tuner_status_t ZebController::GetTunerStatus() { return snapshot(s_TunerStatusLock, s_TunerStatus); }
SearchProgressInfo_t ZebController::GetSearchProgress() { return snapshot(s_SearchProgressLock, s_SearchProgress); }

SearchProgressInfo_t ZebController::TakeSearchProgress() {
    std::lock_guard<std::mutex> hold(s_SearchProgressLock);
    if (s_PendingProgress.empty()) return s_SearchProgress;
    const std::unique_ptr<SearchProgressInfo_t> oldest = std::move(s_PendingProgress.front());
    s_PendingProgress.pop_front();
    return *oldest;
}
MoreInfo_t ZebController::GetMoreInfo() { return snapshot(s_MoreInfoLock, s_MoreInfo); }

bool ZebController::TakeMailMessage(IrdMsgInfo_t *message) {
    std::lock_guard<std::mutex> hold(s_MailMessageLock);
    if (s_PendingMail.empty() || !message) return false;
    *message = s_PendingMail.front();
    s_PendingMail.pop_front();
    return true;
}
dongle_info ZebController::GetDongleInfo() { return snapshot(s_DongleInfoLock, s_DongleInfo); }
dvb_service_t ZebController::GetForceTuneService() { return snapshot(s_ForceTuneLock, s_ForceTuneService); }
EPG_EventChangeInfo_t ZebController::GetEpgChangeInfo() { return snapshot(s_EpgChangeLock, s_EpgChangeInfo); }

EPG_EventChangeInfo_t ZebController::TakeEpgChangeInfo() {
    std::lock_guard<std::mutex> hold(s_EpgChangeLock);
    if (s_PendingEpgChanges.empty()) return s_EpgChangeInfo;
    const EPG_EventChangeInfo_t oldest = s_PendingEpgChanges.front();
    s_PendingEpgChanges.pop_front();
    return oldest;
}

QByteArray ZebController::GetUpgradeStatus() {
    std::lock_guard<std::mutex> hold(s_UpgradeStatusLock);
    return QByteArray(s_UpgradeStatus, 1) + QByteArray(s_UpgradeStatus + 1);
}

ZebController::TeletextSnapshot ZebController::GetTeletextSnapshot() {
    std::lock_guard<std::mutex> hold(s_DrawBitmapLock);
    TeletextSnapshot page{s_DrawBitmap, {}, {}};
    page.indexPlane.assign(std::begin(s_TeletextIndexPlane), std::end(s_TeletextIndexPlane));
    page.flagPlane.assign(std::begin(s_TeletextFlagPlane), std::end(s_TeletextFlagPlane));
    return page;
}

void ZebController::ClearTeletextPlanes() {
    std::lock_guard<std::mutex> hold(s_DrawBitmapLock);
    std::memset(s_TeletextIndexPlane, 0, sizeof s_TeletextIndexPlane);
    std::memset(s_TeletextFlagPlane, 0, sizeof s_TeletextFlagPlane);
}

// ---- callbacks ----

void ZebController::CallBackSignalQualityStrength(const tuner_status_t *status, u32, void *user) {
    {
        std::lock_guard<std::mutex> hold(s_TunerStatusLock);
        // The monitor hands 16 bytes or more.
        copyRecord(s_TunerStatus, status, status ? static_cast<u32>(sizeof s_TunerStatus) : 0);
    }
    if (AliveGuard alive{user}) emit controllerOf(user)->SignalQualityStrengthChangedSig(&s_TunerStatus);
}

void ZebController::CallBackSearchProgress(u32 module, u32 event, void *user, const void *data, u32 length) {
    auto record = std::make_unique<SearchProgressInfo_t>();
    if (event == EVENT_SEARCH_PROGRESS) {
        copyRecord(*record, data, length);
        record->m_bKind = 1;
    } else {
        std::memset(record.get(), 0, sizeof *record);
        record->m_bKind = 2;
    }
    {
        std::lock_guard<std::mutex> hold(s_SearchProgressLock);
        s_SearchProgress = *record;
    }
    if (module != EVENT_MODULE_UI) return;
    if (AliveGuard alive{user}) {
        // Kept only for a signal that goes out, so each signal finds its own record.
        {
            std::lock_guard<std::mutex> hold(s_SearchProgressLock);
            if (s_PendingProgress.size() == kMaxPendingProgress) s_PendingProgress.pop_front();
            s_PendingProgress.push_back(std::move(record));
        }
        emit controllerOf(user)->SearchProgressChangedSig(&s_SearchProgress);
    }
}

void ZebController::CallBackStickStatus(u32, u32 event, void *user, const void *, u32) {
    if (AliveGuard alive{user}) emit controllerOf(user)->StickPullOutSig(event);
}

void ZebController::CallBackGetService(u32, u32, void *user, const void *, u32) {
    if (AliveGuard alive{user}) emit controllerOf(user)->GetService(0);
}

void ZebController::CallBackStickNoTsInput(u32, u32, void *user, const void *, u32) {
    if (AliveGuard alive{user}) emit controllerOf(user)->StickNoTsInputSig();
}

void ZebController::CallBackMoreEsInfo(u32, u32, void *user, const void *data, u32 length) {
    {
        std::lock_guard<std::mutex> hold(s_MoreInfoLock);
        copyRecord(s_MoreInfo, data, length);
    }
    if (AliveGuard alive{user}) emit controllerOf(user)->BackMoreEsInfoSig(&s_MoreInfo);
}

void ZebController::CallBackChannelUpdate(u32, u32, void *user, const void *data, u32 length) {
    if (AliveGuard alive{user}) emit controllerOf(user)->ChannelUppdateSig(payloadByte(data, length));
}

void ZebController::CallBackChannelNeedUpdate(u32, u32, void *user, const void *, u32) {
    if (AliveGuard alive{user}) emit controllerOf(user)->ChannelNeedUpdateSig();
}

void ZebController::CallBackChannelForceScan(u32, u32, void *user, const void *, u32) {
    if (AliveGuard alive{user}) emit controllerOf(user)->ChannelForceSacnSig();
}

void ZebController::CallBackStickUpdateAvailable(u32, u32, void *user, const void *data, u32 length) {
    if (AliveGuard alive{user}) emit controllerOf(user)->StickUpdateAvailableSig(payloadByte(data, length) != 0);
}

void ZebController::CallBackStickRunLoader(u32, u32, void *user, const void *data, u32 length) {
    if (AliveGuard alive{user}) emit controllerOf(user)->StickRunLoaderSig(payloadByte(data, length) != 0);
}

void ZebController::CallBackStickStored(u32, u32, void *user, const void *data, u32 length) {
    if (AliveGuard alive{user}) emit controllerOf(user)->StickStoredSig(payloadByte(data, length) != 0);
}

void ZebController::CallBackStickUpgradeStatus(u32, u32, void *user, const void *data, u32 length) {
    bool success = false;
    {
        std::lock_guard<std::mutex> hold(s_UpgradeStatusLock);
        std::memset(s_UpgradeStatus, 0, sizeof s_UpgradeStatus);
        // The last byte stays zero, so the text from byte 1 always ends within the buffer.
        if (data) std::memcpy(s_UpgradeStatus, data, std::min<u32>(length, sizeof s_UpgradeStatus - 1));
        success = s_UpgradeStatus[0] != 0;
    }
    if (AliveGuard alive{user}) emit controllerOf(user)->StickUpgradeStatusSig(success, s_UpgradeStatus + 1);
}

void ZebController::CallBackNoUpgradeSw(u32, u32, void *user, const void *, u32) {
    if (AliveGuard alive{user}) emit controllerOf(user)->NoUpgradeSwSig();
}

void ZebController::CallBackStickTriggerStatus(u32, u32, void *user, const void *data, u32 length) {
    if (AliveGuard alive{user}) emit controllerOf(user)->StickTriggerStatusSig(payloadByte(data, length) != 0);
}

void ZebController::CallBackStickCamInfo(u32, u32, void *user, const void *data, u32 length) {
    {
        std::lock_guard<std::mutex> hold(s_DongleInfoLock);
        copyRecord(s_DongleInfo, data, length);
    }
    if (AliveGuard alive{user}) emit controllerOf(user)->StickCamInfoSig(&s_DongleInfo);
}

void ZebController::CallBackServiceNotInList(u32, u32, void *user, const void *, u32) {
    if (AliveGuard alive{user}) emit controllerOf(user)->ServiceNotInListSig();
}

void ZebController::CallBackServiceNotInTs(u32, u32, void *user, const void *, u32) {
    if (AliveGuard alive{user}) emit controllerOf(user)->ServiceNotInTsSig();
}

void ZebController::CallBackNotifyCurrentTime(u32, u32, void *user, const void *data, u32 length) {
    u64 now = 0;
    if (data && length >= sizeof now) std::memcpy(&now, data, sizeof now);
    if (AliveGuard alive{user}) emit controllerOf(user)->NotifyCurrentTimeSig(static_cast<qint64>(now));
}

void ZebController::CallBackForceTune(u32, u32, void *user, const void *data, u32 length) {
    {
        std::lock_guard<std::mutex> hold(s_ForceTuneLock);
        copyRecord(s_ForceTuneService, data, length);
    }
    if (AliveGuard alive{user}) emit controllerOf(user)->ForceTuneSig(&s_ForceTuneService);
}

int ZebController::CallBackCiMenuDisplay(menu_t *menu, void *user) {
    if (AliveGuard alive{user}) {
        ZebController *controller = controllerOf(user);
        {
            std::lock_guard<std::mutex> hold(controller->m_ciLock);
            CopyMenu(menu, &controller->m_stMenu);
        }
        emit controller->CiMenuUpadtaSig(&controller->m_stMenu);
    }
    return -1;
}

int ZebController::CallBackCiEnqDisplay(mmiEnq_t *enquiry, u8 *, void *user) {
    if (AliveGuard alive{user}) {
        ZebController *controller = controllerOf(user);
        {
            std::lock_guard<std::mutex> hold(controller->m_ciLock);
            CopyMmiEnq(&controller->m_stEnq, enquiry);
        }
        emit controller->MmiEnqInputSig(&controller->m_stEnq);
    }
    return 0;
}

int ZebController::CallBackCiCloseDisplay(void *user) {
    if (AliveGuard alive{user}) emit controllerOf(user)->CloseMmiDisplaySig();
    return 0;
}

void ZebController::CallBackMessageDisplay(const IrdMsgInfo_t *message, void *user) {
    if (!message) return;
    if (AliveGuard alive{user}) {
        ZebController *controller = controllerOf(user);
        {
            std::lock_guard<std::mutex> hold(s_MailMessageLock);
            controller->m_stIrdMsg = *message;
            if (s_PendingMail.size() >= kMaxPendingMail) s_PendingMail.pop_front();
            s_PendingMail.push_back(*message);
        }
        emit controller->MailMessageSig(&controller->m_stIrdMsg);
    }
}

void ZebController::CallBackOpenVideo(void *) {}
void ZebController::CallBackCloseVideo(void *) {}
void ZebController::CallBackDisplayStart(void *) {}
void ZebController::CallBackDisplayEnd(void *) {}
void ZebController::CallBackDisplayHide(void *) {}
void ZebController::CallBackDisplayShow(void *) {}

void ZebController::CallBackTransparentBox(void *user, const Rect_T *rect) {
    if (rect) s_TransparentRect = *rect;
    else std::memset(&s_TransparentRect, 0, sizeof s_TransparentRect);
    if (AliveGuard alive{user}) {
        // The overlay clears its pictures in its direct slot; the planes are emptied after it.
        emit controllerOf(user)->TransparentBoxSig(&s_TransparentRect);
        std::memset(s_SubtitleMaskPlane, 0, sizeof s_SubtitleMaskPlane);
        std::memset(s_SubtitleIndexPlane, 0, sizeof s_SubtitleIndexPlane);
    }
}

void ZebController::CallBackFillBox(void *user, const Rect_T *rect, i64 colour) {
    if (AliveGuard alive{user}) emit controllerOf(user)->FillBoxSig(const_cast<Rect_T *>(rect), static_cast<long>(colour));
}

void ZebController::CallBackDrawBitmap(void *user, u16 width, u16 height, u16 x, u16 y, const Bitmap_T *bitmap) {
    if (!bitmap) return;
    if (bitmap->objectMode == TELECAPTION_MODE) {
        {
            std::lock_guard<std::mutex> hold(s_DrawBitmapLock);
            s_DrawBitmap.format = bitmap->format;
            s_DrawBitmap.objectMode = bitmap->objectMode;
            s_DrawBitmap.width = bitmap->width;
            s_DrawBitmap.height = bitmap->height;
            s_DrawBitmap.bitsPerPixel = bitmap->bitsPerPixel;
            s_DrawBitmap.colourPlane = s_TeletextIndexPlane;
            s_DrawBitmap.foregroundPlane = s_TeletextFlagPlane;
            copyTeletextPage(x, y, *bitmap);
        }
        if (AliveGuard alive{user}) emit controllerOf(user)->DrawBitmapSig(x, y, &s_DrawBitmap);
        return;
    }
    if (bitmap->objectMode != SUBTITLEBITMAP_MODE) return;
    // Depths that do not divide a byte into whole pixels are dropped; deeper ones read as 8 bits.
    const u8 depth = bitmap->bitsPerPixel > 8 ? 8 : bitmap->bitsPerPixel;
    if (depth != 2 && depth != 4 && depth != 8) return;
    {
        std::lock_guard<std::mutex> hold(s_DrawBitmapLock);
        s_DrawBitmap.format = bitmap->format;
        s_DrawBitmap.objectMode = bitmap->objectMode;
        s_DrawBitmap.x = bitmap->x;
        s_DrawBitmap.y = bitmap->y;
        s_DrawBitmap.width = bitmap->width;
        s_DrawBitmap.height = bitmap->height;
        s_DrawBitmap.bitsPerPixel = depth;
        s_DrawBitmap.lastRegion = bitmap->lastRegion;
        std::memcpy(s_DrawBitmap.clut, bitmap->clut, sizeof s_DrawBitmap.clut);
        s_DrawBitmap.colourPlane = s_SubtitleIndexPlane;
        s_DrawBitmap.foregroundPlane = s_SubtitleMaskPlane;
    }
    copySubtitleRegion(width, x, y, *bitmap, depth);
    if (!bitmap->lastRegion) return;
    if (AliveGuard alive{user}) emit controllerOf(user)->DrawSubtitleBitmap(width, height, x, y, &s_DrawBitmap);
}

void ZebController::CallBackDrawBmp(void *user, u16 width, u16 height, u16 x, u16 y, i64 size, const u8 *picture) {
    if (size <= 0 || !picture) return;
    if (AliveGuard alive{user}) {
        // A failed allocation drops the picture: nothing may throw across the C callback.
        u8 *copy = new (std::nothrow) u8[static_cast<size_t>(size)];
        if (!copy) return;
        std::memcpy(copy, picture, static_cast<size_t>(size));
        emit controllerOf(user)->DrawSubtitleBmp(width, height, x, y, size, copy);
    }
}

void ZebController::CallBackEpgEventInfoChange(void *user, int type, EPG_EventChangeInfo_t info) {
    {
        std::lock_guard<std::mutex> hold(s_EpgChangeLock);
        s_EpgChangeInfo = info;
    }
    if (AliveGuard alive{user}) {
        // Kept only for a signal that goes out, so each signal finds its own notice.
        {
            std::lock_guard<std::mutex> hold(s_EpgChangeLock);
            if (s_PendingEpgChanges.size() == kMaxPendingEpgChanges) s_PendingEpgChanges.pop_front();
            s_PendingEpgChanges.push_back(info);
        }
        emit controllerOf(user)->EpgEventInfoChangeSig(&s_EpgChangeInfo, type);
    }
}

void ZebController::CallBackEpgDateTimeChange(void *user) {
    if (AliveGuard alive{user}) controllerOf(user)->CheckEpgDateChange();
}
