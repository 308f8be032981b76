#pragma once
// The bridge between the middleware and the user interface: module 2 of the event bus and the
// receiver of the monitor, teletext/subtitle and EPG callbacks. Each callback copies its payload
// into a static buffer of its kind and re-emits it as a signal carrying a pointer into that buffer.
//
// The callbacks run on middleware tasks. A queued slot reads its report through the snapshot getter
// of its kind, which takes the lock the callback writes under, so it sees the newest whole report.
// The subtitle planes and their bitmap header are read only by the direct slots of the subtitle
// overlay, on the subtitle task itself.

#include <QMetaType>
#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

#include "channel.h"
#include "cimmirecords.h"
#include "epg.h"
#include "mw_event.h"
#include "play.h"
#include "search.h"
#include "signal_monitor.h"
#include "st_api.h"

class ZebController : public QObject {
    Q_OBJECT

public:
    // The teletext planes: the engine's 492-pixel-wide page canvas, at most 845 rows.
    static constexpr int kTeletextRowBytes = 492;
    static constexpr int kTeletextRows = 845;
    static constexpr int kTeletextPlaneBytes = 415744;
    static constexpr int kSubtitlePlaneWidth = 1920;
    static constexpr int kSubtitlePlaneHeight = 1080;
    static constexpr int kSubtitlePlaneBytes = kSubtitlePlaneWidth * kSubtitlePlaneHeight;
    static constexpr int kUpgradeStatusBytes = 10;

    // A teletext page as the last DrawBitmapSig left it: the header and both planes.
    struct TeletextSnapshot {
        Bitmap_T bitmap;
        std::vector<u8> indexPlane;
        std::vector<u8> flagPlane;
    };

    explicit ZebController(QObject *parent = nullptr);
    ~ZebController() override;

    // Registers every callback with this controller as user pointer, then runs the date check once.
    void RegisterCallbacks();
    // Emits EpgDateTimeChangeSig when the calendar day of the host clock differs from the last check.
    void CheckEpgDateChange();

    // Deep copies of CI records (KS allocator, NUL-terminated texts); null pointers do nothing.
    static void CopyMenu(const menu_t *source, menu_t *target);
    static void FreeMenu(menu_t *menu);
    static void CopyMmiEnq(mmiEnq_t *target, const mmiEnq_t *source);

    // A menu of its own, its texts freed with it.
    struct MenuDeleter {
        void operator()(menu_t *menu) const;
    };
    using MenuCopy = std::unique_ptr<menu_t, MenuDeleter>;
    // An enquiry's flag, length and prompt (all its bytes).
    struct MmiEnqCopy {
        u8 blindAnswer = 0;
        u8 answerLength = 0;
        QByteArray text;
    };
    // The last CI menu and enquiry, copied whole under the lock their callbacks write under: the
    // next one may come while a queued slot still reads.
    MenuCopy GetCiMenu() const;
    MmiEnqCopy GetMmiEnq() const;

    // Snapshots of the static buffers, taken under their locks.
    static tuner_status_t GetTunerStatus();
    static SearchProgressInfo_t GetSearchProgress();
    // The oldest progress record emitted and not yet taken (the last record when none is left):
    // taken once for each SearchProgressChangedSig, it gives every report in its order.
    static SearchProgressInfo_t TakeSearchProgress();
    static MoreInfo_t GetMoreInfo();
    // The oldest operator message notice emitted and not yet taken; false when none is left (the
    // oldest go beyond 64 waiting). Taken once for each MailMessageSig, it gives every notice in
    // its order.
    static bool TakeMailMessage(IrdMsgInfo_t *message);
    // Byte 0 the flag, then the text, always ending within the buffer.
    static QByteArray GetUpgradeStatus();
    static dongle_info GetDongleInfo();
    static dvb_service_t GetForceTuneService();
    static EPG_EventChangeInfo_t GetEpgChangeInfo();
    // The oldest change notice emitted and not yet taken (the last notice when none is left): taken
    // once for each EpgEventInfoChangeSig, it gives every notice once, in its order.
    static EPG_EventChangeInfo_t TakeEpgChangeInfo();
    static TeletextSnapshot GetTeletextSnapshot();
    // Zeroes the teletext planes under the lock the callback writes them under, so the next page
    // starts from empty rows.
    static void ClearTeletextPlanes();

    // The middleware callbacks.
    static void CallBackSignalQualityStrength(const tuner_status_t *status, u32 length, void *user);
    static void CallBackSearchProgress(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackStickStatus(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackGetService(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackStickNoTsInput(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackMoreEsInfo(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackChannelUpdate(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackChannelNeedUpdate(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackChannelForceScan(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackStickUpdateAvailable(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackStickRunLoader(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackStickStored(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackStickUpgradeStatus(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackNoUpgradeSw(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackStickTriggerStatus(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackStickCamInfo(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackServiceNotInList(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackServiceNotInTs(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackNotifyCurrentTime(u32 module, u32 event, void *user, const void *data, u32 length);
    static void CallBackForceTune(u32 module, u32 event, void *user, const void *data, u32 length);
    static int CallBackCiMenuDisplay(menu_t *menu, void *user);
    static int CallBackCiEnqDisplay(mmiEnq_t *enquiry, u8 *answer, void *user);
    static int CallBackCiCloseDisplay(void *user);
    static void CallBackMessageDisplay(const IrdMsgInfo_t *message, void *user);
    static void CallBackOpenVideo(void *user);
    static void CallBackCloseVideo(void *user);
    static void CallBackDisplayStart(void *user);
    static void CallBackDisplayEnd(void *user);
    static void CallBackDisplayHide(void *user);
    static void CallBackDisplayShow(void *user);
    static void CallBackTransparentBox(void *user, const Rect_T *rect);
    static void CallBackFillBox(void *user, const Rect_T *rect, i64 colour);
    static void CallBackDrawBitmap(void *user, u16 width, u16 height, u16 x, u16 y, const Bitmap_T *bitmap);
    static void CallBackDrawBmp(void *user, u16 width, u16 height, u16 x, u16 y, i64 size, const u8 *picture);
    static void CallBackEpgEventInfoChange(void *user, int type, EPG_EventChangeInfo_t info);
    static void CallBackEpgDateTimeChange(void *user);

signals:
    void CloseMmiDisplaySig();
    void CiMenuUpadtaSig(menu_t *menu);
    void StickPullOutSig(uint status);
    void SearchProgressChangedSig(SearchProgressInfo_t *progress);
    void SignalQualityStrengthChangedSig(tuner_status_t *status);
    void MmiEnqInputSig(mmiEnq_t *enquiry);
    void MailMessageSig(IrdMsgInfo_t *message);
    void GetService(int type);
    void ChannelUppdateSig(int flag);
    void StickNoTsInputSig();
    void NotifyCurrentTimeSig(qint64 time);
    void ForceTuneSig(dvb_service_t *service);
    void TransparentBoxSig(Rect_T *rect);
    void FillBoxSig(Rect_T *rect, long colour);
    void DrawBitmapSig(ushort x, ushort y, Bitmap_T *bitmap);
    void DrawSubtitleBmp(ushort w, ushort h, ushort x, ushort y, qint64 size, void *picture);
    void DrawSubtitleBitmap(ushort w, ushort h, ushort x, ushort y, Bitmap_T *bitmap);
    void BackMoreEsInfoSig(MoreInfo_t *info);
    void StickUpdateAvailableSig(bool available);
    void StickRunLoaderSig(bool running);
    void StickStoredSig(bool stored);
    void StickUpgradeStatusSig(bool success, const char *text);
    void NoUpgradeSwSig();
    void StickTriggerStatusSig(bool triggered);
    void StickCamInfoSig(dongle_info *info);
    void ServiceNotInListSig();
    void ServiceNotInTsSig();
    void ChannelNeedUpdateSig();
    void ChannelForceSacnSig();
    void EpgEventInfoChangeSig(EPG_EventChangeInfo_t *info, int type);
    void EpgDateTimeChangeSig();
    void ResetFilterGraphSig();

private:
    friend class TestZebController;

    // m_stEnq and m_stMenu are written by the CI display task and read by the getters under it.
    mutable std::mutex m_ciLock;
    mmiEnq_t m_stEnq;
    menu_t m_stMenu;
    IrdMsgInfo_t m_stIrdMsg;
};

Q_DECLARE_METATYPE(menu_t *)
Q_DECLARE_METATYPE(mmiEnq_t *)
Q_DECLARE_METATYPE(IrdMsgInfo_t *)
Q_DECLARE_METATYPE(SearchProgressInfo_t *)
Q_DECLARE_METATYPE(tuner_status_t *)
Q_DECLARE_METATYPE(dvb_service_t *)
Q_DECLARE_METATYPE(Rect_T *)
Q_DECLARE_METATYPE(Bitmap_T *)
Q_DECLARE_METATYPE(MoreInfo_t *)
Q_DECLARE_METATYPE(dongle_info *)
Q_DECLARE_METATYPE(EPG_EventChangeInfo_t *)
Q_DECLARE_METATYPE(const char *)
