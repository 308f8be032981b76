#pragma once
// The details page of one programme, opened from a NOW tile, a guide cell or a search result: the
// channel's logo or name, the programme's span, title, genres and description from the programme
// database, BACK, and WATCH while the programme runs. Every text shows as plain text.
//
// GUI thread only; the database queries run synchronously in the Show calls. It reads no play-list
// entry of the shown list: the window hands it a copy taken under g_PlayListMutex.

#include <QString>
#include <QWidget>

#include <memory>

#include "channel.h"
#include "playlistdatabase.h"

struct EpgProgramsItem;

namespace Ui {
class ChannelDetailedInfoView;
}

class ChannelDetailedInfoView : public QWidget {
    Q_OBJECT

public:
    // Genre names join with this between them, up to this many bytes.
    static constexpr const char *kGenreSeparator = "  ";
    static constexpr int kGenreBytes = 99;

    explicit ChannelDetailedInfoView(QWidget *parent = nullptr);
    ~ChannelDetailedInfoView() override;

    void RetranslateTexts();
    // A picture of the skin; any other text shows as text.
    void SetLogo(const QString &path);
    // A channel name, never taken for a file.
    void SetLogoText(const QString &name);
    void SetTime(const QString &text);
    void SetName(const QString &text);
    void SetType(const QString &text);
    void SetDetail(const QString &text);
    void SetPlayListIndex(int index);
    int GetPlayListIndex() const;
    void ShowWatchButton();
    void HideWatchButton();
    // The service of the programme shown (set by each Show call).
    dvb_service_t ShownService() const;
    // Empties the texts and scrolls the description to its top; WATCH stays as it is.
    void ClearInfo();

    // The running programme of a play-list entry (a copy the caller owns); WATCH shown.
    void ShowPlayListItemInfo(pPlaylistItemInfo_t entry);
    // A programme of the guide's model: the channel's day with the key, its event at the index.
    void ShowScheduleEventInfo(EpgProgramsItem *channel, int year, int month, int day, int weekday, int eventIndex);
    // A programme found by the search.
    void ShowSearchEventInfo(ChannelsItem *item, dvb_service_t service);
    // Time, title, genres and description from the database; mode 1 the schedule, else
    // present/following.
    void ShowEventDetail(int originalNetworkId, int transportStreamId, int serviceId, long startTime, int mode);

signals:
    void BackPushButtonClickedSig();
    void WatchPushButtonClickedSig();
    void WatchPushButtonClickedSignal(uint m_nNetId, uint m_nTsId, uint m_nServiceId);

public slots:
    void BackPushButtonClickedSlot();
    void WatchPushButtonClickedSlot();

protected:
    void changeEvent(QEvent *event) override;

private:
    friend class TestChannelDetailedInfoView;

    void StoreService(int originalNetworkId, int transportStreamId, int serviceId);
    void SetWatchVisible(bool visible);
    void ShowShortEvent(int family, int originalNetworkId, int transportStreamId, int serviceId, long startTime);
    void ShowExtendedEvent(int family, int originalNetworkId, int transportStreamId, int serviceId, long startTime);
    void ShowGenres(int family, int originalNetworkId, int transportStreamId, int serviceId, long startTime);

    std::unique_ptr<Ui::ChannelDetailedInfoView> ui;
    int m_nPlayListIndex = -1;
    int m_nNetId = 0;
    int m_nTsId = 0;
    int m_nServiceId = 0;
    // The programme of the last ShowEventDetail until ClearInfo.
    struct ShownEvent {
        bool shown = false;
        int family = 0;
        int originalNetworkId = 0;
        int transportStreamId = 0;
        int serviceId = 0;
        long startTime = 0;
    };
    ShownEvent m_shownEvent;
};
