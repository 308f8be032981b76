#pragma once
// The TV guide page beside the main menu. NOW: a tile per entry of the shown play list with the
// programme running now. PROGRAMS: the channels' logos above an accordion of seven day pages, each
// a grid of channel columns. The view builds and refreshes the programme model behind PROGRAMS
// from the programme database (tvguideview_model.cpp), labels the days, keeps the grid sideways in
// step with the logo row and the columns of a day in time with each other, and reports clicks on a
// tile or a programme.
//
// GUI thread only. The texts of the shown list's entries are rewritten by the now-running
// refresher under g_PlayListMutex: the view takes that mutex around each entry it reads, so none of
// its operations may be called while the caller holds it.

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "epg.h"
#include "epgprogramslistdatabase.h"
#include "playlistdatabase.h"

class QPushButton;
class TvGuideScheduleDayPageView;

namespace Ui {
class TvGuideView;
}

// The day key's weekday of a date, 0 Monday to 6 Sunday (January and February count as months 13
// and 14 of the year before).
int DayOfWeek(int year, int month, int day);
bool IsLeapYear(int year);
// 1 January is day 1.
int DayOfYear(int year, int month, int day);
// The label of the day of time stamp t seen from the time stamp now: "TODAY d.m.yyyy",
// "TOMORROW d.m.yyyy" or "<weekday> d.m.yyyy"; empty for a day before now's.
QString GetDayLabel(qint64 now, qint64 t);

class TvGuideView : public QWidget {
    Q_OBJECT

public:
    // Schedule rows of a service in [from, to) could not be counted.
    static constexpr int kCountUnknown = -1;
    static constexpr int kDays = 7;

    explicit TvGuideView(QWidget *parent = nullptr);
    // Removes the day pages first.
    ~TvGuideView() override;

    void RetranslateTexts();
    // The NOW tiles again from the shown list.
    void RefreshNowList();
    void RefreshNowTiles();
    // Back to NOW with every day page closed.
    void ResetToNowPage();
    // Model, logo row and day pages built again from the shown list and the database.
    void RebuildProgramsList();
    // The periodic refresh: the tab shown; one more channel's days against the database.
    void RefreshCurrentPage();
    // Today's rows against the database; a column is set again when forced or when its running mark
    // moved since the columns were last set.
    void RefreshTodayRows(bool force);
    void CheckNextChannelEpg();
    // A schedule change notice: the named days of that service again.
    void UpdateEpgEventInfo(EPG_EventChangeInfo_t info);
    // Model, tiles, logos and day pages emptied (before the play lists are cleared).
    void ClearAll();

    // For the programme details: the shown list's entry of a NOW tile, the model's channel of a
    // column; null outside the range. The channel belongs to the model until its next rebuild.
    pPlaylistItemInfo_t GetNowItemInfo(int index) const;
    EpgProgramsItem *GetEpgChannelInfo(int index) const;

    // The model's side (tvguideview_model.cpp).
    void CopyChannelsToModel();
    void LoadChannelEpg(EpgProgramsItem *channel);
    void LoadAllChannelEpg();
    // Replaces one day's events once the database answered; keeps them when the query failed.
    // Whether the day was replaced.
    bool ReloadChannelDay(EpgProgramsItem *channel, int year, int month, int day, int weekday);
    // The service's schedule rows starting in [from, to) as the database file holds them;
    // kCountUnknown when it cannot be read (busy beyond the EPG's busy time-out, failing, missing).
    int CountScheduleRows(int originalNetworkId, int transportStreamId, int serviceId, qint64 from, qint64 to);

    TvGuideScheduleDayPageView *FindDayPage(int year, int month, int day, int weekday) const;
    int DayPageCount() const;
    TvGuideScheduleDayPageView *DayPageAt(int index) const;

signals:
    // A NOW tile: its row, which is the index in the shown play list.
    void NowIconlistItemClickedSig(int nIndex);
    // A programme: the model's channel, the day key and the event's index in that day of the model.
    void ProgramslistItemClickedSig(int channelIndex, int year, int month, int day, int week, int eventIndex);
    void ProgramslistTimeSlotChangedSig(int channelIndex, int year, int month, int day, int week, int eventIndex);

public slots:
    void TvGuideUpdate();
    void NowPushButtonClickedSlot();
    void ProgramPushButtonClickedSlot();
    void NowIconlistItemClicked(int nIndex);
    void ProgramsIconListMouseMoveSlot(QPoint pos, int dx, int dy);
    void ProgramslistItemClicked(int channelIndex, int year, int month, int day, int week, int eventIndex);
    void ProgramslistItemScrollTo(int channelIndex, long startime, long endtime);
    void ProgramslistTimeSlotChanged(int channelIndex, int year, int month, int day, int week, int eventIndex);
    void RightPushButtonClickedSlot();
    void LeftPushButtonClickedSlot();
    void RightButtonTimerSlot();
    void LeftButtonTimerSlot();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The logo row's resizes: the scroll buttons follow its width.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TestTvGuideView;
    friend class TestZebPlayerGuide;

    void InitScrollButtons();
    void InitState();
    void ConnectSignals();

    void ClearNowList();
    void FillNowList();
    void RebuildEpgModel();
    void RebuildLogoRow();
    void FillLogoRow();
    void RebuildDayPages();
    // The pages are the seven days from today, each with a column per model channel.
    bool DayPagesFitModel() const;
    // The pages kept for a rebuild: titled again, columns blank, all closed.
    void ReuseDayPages();
    void CreateDayPages();
    void FillDayPages();
    void SyncDayPagesToLogoRow();
    // A page for the day key, n blank columns, added to the accordion.
    TvGuideScheduleDayPageView *AddDayPage(const QString &title, int year, int month, int day, int weekday);
    // Column `channel` of the day's page set again from the model's day, when both exist.
    void ShowDayOnPage(int channel, const EpgDayItem *day);

    void ShowRightButton();
    void ShowLeftButton();
    void HideRightButton();
    void HideLeftButton();
    void PlaceScrollButtons();
    // Wants the right button while logos lie right of the shown ones, else hides it.
    void CheckRightButtonWanted();

    // The first day of the channel with the key, null for none.
    EpgDayItem *FindDay(int channelIndex, int year, int month, int day, int week) const;
    // The model's channel of the notice's service, the last in model order; -1 for none.
    int ChannelOfService(u16 originalNetworkId, u16 transportStreamId, u16 serviceId) const;
    // A day of a channel against the database: reloaded when its row count changed.
    void CheckDay(EpgProgramsItem *channel, EpgDayItem *day);
    // A day the pages show that the channel has none of: made and shown once the database holds rows
    // for it (the schedule comes in part by part after the build).
    void AddArrivedDay(int channelIndex, int year, int month, int day, int weekday);

    std::unique_ptr<Ui::TvGuideView> ui;
    PlayListDataBase *m_playList = nullptr;
    EpgProgramsListDataBase *m_model = nullptr;
    QPushButton *RightPushButton = nullptr;
    QPushButton *LeftPushButton = nullptr;
    bool m_pagesBuilt = false;
    bool m_rightButtonWanted = false;
    // The channel the next CheckNextChannelEpg looks at.
    int m_nextChannelToCheck = 0;
    // The time today's columns were last set for (taken before setting them): the running marks they
    // show are those of that time. None before the first build.
    std::optional<qint64> m_todayMarksAt;
};
