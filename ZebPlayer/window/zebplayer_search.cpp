// The main window's side of the SEARCH page and of the programme details: their creation, place and
// wiring, the details filled from a NOW tile, a guide cell or a search result, BACK and WATCH, and
// the channel tiles of the search that tune a service.

#include "zebplayer.h"

#include <mutex>

#include "ComponentPart.h"
#include "channeldetailedinfoview.h"
#include "dvbtext.h"
#include "mainmenu.h"
#include "playlist.h"
#include "playlistitemcopy.h"
#include "searchview.h"
#include "tvguideview.h"
#include "zebplayermanager.h"

namespace {

// Places among the window's layout steps: the details over the picture, the search page right of
// the main menu column.
constexpr int kDetailLayoutStep = 4;
constexpr int kSearchLayoutStep = 10;

// The three ids together name a service, so a match on only one or two does not count. Other
// fields of the two records are ignored, which lets TuneEveryRowOf compare against a record with
// nothing but its ids filled in.
bool SameService(const dvb_service_t &a, const dvb_service_t &b) {
    return a.m_dwNetId == b.m_dwNetId && a.m_dwTsId == b.m_dwTsId && a.m_dwServiceId == b.m_dwServiceId;
}

// Gives the text only when both times are present: "20:00" and "21:30" become "20:00 - 21:30". A
// null item, or a null or empty start or end, gives an empty string, so callers may pass an item
// they have not checked.
QString SpanText(const ChannelsItem *item) {
    if (!item || !item->startTimeChr || !*item->startTimeChr || !item->endTimeChr || !*item->endTimeChr) return QString();
    return QString::fromUtf8(item->startTimeChr) + QStringLiteral(" - ") + QString::fromUtf8(item->endTimeChr);
}

}  // namespace

// Must run before ConnectSearchViews and RegisterSearchViews, which use both pointers. The window
// is the parent of both views and so deletes them.
void ZebPlayer::CreateSearchViews() {
    m_pSearchView = new SearchView(this);
    m_pSearchView->hide();
    m_pChannelDetailedInfoView = new ChannelDetailedInfoView(this);
    m_pChannelDetailedInfoView->hide();
}

void ZebPlayer::ConnectSearchViews() {
    connect(m_pMainMenu, &MainMenu::SearchBtClickedSignal, this, &ZebPlayer::ShowSearchView);
    connect(m_pSearchView, &SearchView::ChannelsListItemClickedSig, this, &ZebPlayer::SearchViewChannelsListItemClickedSlot);
    connect(m_pSearchView, &SearchView::TvShowsItemClickedSig, this, &ZebPlayer::SearchViewTvShowsItemClickedSlot);
    connect(m_pTvGuideView, &TvGuideView::NowIconlistItemClickedSig, this, &ZebPlayer::TvGuideNowIconlistItemClickedSlot);
    connect(m_pTvGuideView, &TvGuideView::ProgramslistItemClickedSig, this,
            &ZebPlayer::TvGuideProgramslistItemClickedSlot);
    ChannelDetailedInfoView *details = m_pChannelDetailedInfoView;
    connect(details, &ChannelDetailedInfoView::BackPushButtonClickedSig, this,
            &ZebPlayer::ChannelDetailedInfoViewBackBtClickedSlot);
    connect(details, &ChannelDetailedInfoView::WatchPushButtonClickedSig, this,
            &ZebPlayer::ChannelDetailedInfoViewWatchBtClickedSlot);
    // Unlike the signal above, this one carries the service's ids, so its slot tunes by them and
    // does not ask the details for their service or row.
    connect(details, &ChannelDetailedInfoView::WatchPushButtonClickedSignal, this,
            &ZebPlayer::ChannelDetailedInfoViewWatchBtClickedSlotPro);
}

void ZebPlayer::RegisterSearchViews() {
    OverlayHooks search;
    search.layoutStep = kSearchLayoutStep;
    search.layout = [this](QWidget *, int, int) { PlaceSearchView(); };
    search.hide = [this] { HideSearchView(); };
    RegisterOverlay(m_pSearchView, OverlayPlace::Custom, HidesWithChildren, search);
    // Not hidden with the main menu's children: a click elsewhere leaves the details open.
    OverlayHooks details;
    details.layoutStep = kDetailLayoutStep;
    details.layout = [this](QWidget *, int, int) { PlaceChannelDetailedInfoView(); };
    RegisterOverlay(m_pChannelDetailedInfoView, OverlayPlace::Custom, KeepsCursor, details);
}

// With the main menu hidden, this and MainMenuHeight fall back to the window's origin and full
// height, so the views placed by them use the space the menu leaves free.
QPoint ZebPlayer::MainMenuPlace() const { return m_pMainMenu->isVisible() ? m_pMainMenu->pos() : QPoint(0, 0); }

int ZebPlayer::MainMenuHeight() const { return m_pMainMenu->isVisible() ? m_pMainMenu->height() : height(); }

// Right of the main menu column, at its height.
void ZebPlayer::PlaceSearchView() {
    const QPoint menu = MainMenuPlace();
    // A menu at x 0 that is 300 wide puts the page at 300; without the menu it starts at 0. Only
    // the height is fixed here, the width stays the page's own.
    const int x = m_pMainMenu->isVisible() ? menu.x() + m_pMainMenu->Width() : 0;
    m_pSearchView->setFixedHeight(MainMenuHeight());
    m_pSearchView->move(x, menu.y());
}

// Over the main menu column and everything right of it.
void ZebPlayer::PlaceChannelDetailedInfoView() {
    m_pChannelDetailedInfoView->setFixedSize(width(), MainMenuHeight());
    m_pChannelDetailedInfoView->move(MainMenuPlace());
}

void ZebPlayer::ShowSearchView() {
    PlaceSearchView();
    m_pSearchView->show();
    m_pSearchView->raise();
    HideMainMenuChildView(KeepSearchView);
}

void ZebPlayer::HideSearchView() { m_pSearchView->hide(); }

void ZebPlayer::ShowChannelDetailedInfoView() {
    // Details already open are neither placed nor raised again. The slots that fill them therefore
    // hide them first.
    if (OverlayShown(m_pChannelDetailedInfoView)) return;
    PlaceChannelDetailedInfoView();
    m_pChannelDetailedInfoView->show();
    m_pChannelDetailedInfoView->raise();
}

void ZebPlayer::HideChannelDetailedInfoView() {
    // Clearing happens only on the change from shown to hidden, so a repeated call costs nothing.
    if (!OverlayShown(m_pChannelDetailedInfoView)) return;
    m_pChannelDetailedInfoView->hide();
    m_pChannelDetailedInfoView->ClearInfo();
}

// Finds the row of the shown list that holds the service, or -1. The preferred row wins if it
// still holds it; otherwise the whole list is searched and the last match is taken. With the
// service on rows 3 and 7, preferred 3 gives 3 and preferred 5 gives 7.
int ZebPlayer::ShownRowOfService(const dvb_service_t &service, int preferred) const {
    const auto serviceOf = [this](int row) -> const dvb_service_t * {
        // A row without an entry or without service information yields null and so matches
        // nothing.
        PlaylistItemInfo *entry = m_pCurrentList->GetItemInfo(row);
        return entry && entry->pServiceInfo ? &entry->pServiceInfo->m_stService : nullptr;
    };
    const dvb_service_t *atPreferred = serviceOf(preferred);
    if (atPreferred && SameService(*atPreferred, service)) return preferred;
    int found = -1;
    for (int row = 0; row < m_pCurrentList->GetCount(); ++row) {
        const dvb_service_t *key = serviceOf(row);
        if (key && SameService(*key, service)) found = row;
    }
    return found;
}

// Last step of each slot that fills the details: it reads the service they show, so it must come
// after the fill.
void ZebPlayer::FinishDetails(int row) {
    ChannelDetailedInfoView *details = m_pChannelDetailedInfoView;
    // WATCH tunes the shown list's row of the programme's service; without one it has nothing to tune.
    if (ShownRowOfService(details->ShownService(), row) < 0) details->HideWatchButton();
    // The row is only a hint and is stored as given, even -1. WATCH looks the service up again,
    // since the list may have changed by then.
    details->SetPlayListIndex(row);
    ShowChannelDetailedInfoView();
}

void ZebPlayer::TvGuideNowIconlistItemClickedSlot(int index) {
    PlaylistItemInfo *entry = m_pTvGuideView->GetNowItemInfo(index);
    if (!entry) return;
    // The refresher replaces the entry's texts on its thread: the details read a copy.
    PlaylistItemCopy copy;
    {
        // The lock covers the copying alone; filling the details runs without it and does not hold
        // up the refresher.
        std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
        copy = PlaylistItemCopy(entry);
    }
    // Returning before the hide leaves details that are already open untouched.
    if (!copy) return;
    // May be null: time and name then become empty texts.
    const ChannelsItem *item = copy.get()->pChannelsItem;
    ChannelDetailedInfoView *details = m_pChannelDetailedInfoView;
    HideChannelDetailedInfoView();
    ShowChannelLogo(details, ChannelLogoOf(ZebPlayerManager::GetInstance()->GetSkinPath(), item));
    details->SetTime(SpanText(item));
    details->SetName(item && item->eventName && *item->eventName ? DvbStringToQString(item->eventName) : QString());
    details->ShowPlayListItemInfo(copy.get());
    FinishDetails(index);
}

void ZebPlayer::TvGuideProgramslistItemClickedSlot(int channelIndex, int year, int month, int day, int week,
                                                   int eventIndex) {
    EpgProgramsItem *channel = m_pTvGuideView->GetEpgChannelInfo(channelIndex);
    if (!channel) return;
    ChannelDetailedInfoView *details = m_pChannelDetailedInfoView;
    // Drops the previous programme before the new one is filled in, and lets FinishDetails place
    // and raise the view again.
    HideChannelDetailedInfoView();
    ShowChannelLogo(details, ChannelLogoOf(ZebPlayerManager::GetInstance()->GetSkinPath(), channel->pChannelsItem));
    details->ShowScheduleEventInfo(channel, year, month, day, week, eventIndex);
    FinishDetails(channelIndex);
}

void ZebPlayer::SearchViewTvShowsItemClickedSlot(dvb_service_t *ServiceInfo, pChannelsItem ProgramInfo) {
    if (!ServiceInfo || !ProgramInfo) return;
    ChannelDetailedInfoView *details = m_pChannelDetailedInfoView;
    HideChannelDetailedInfoView();
    ShowChannelLogo(details, ChannelLogoOf(ZebPlayerManager::GetInstance()->GetSkinPath(), ProgramInfo));
    details->SetTime(SpanText(ProgramInfo));
    details->SetName(ProgramInfo->eventName && *ProgramInfo->eventName ? DvbStringToQString(ProgramInfo->eventName)
                                                                       : QString());
    details->ShowSearchEventInfo(ProgramInfo, *ServiceInfo);
    // A search result brings no row of its own, so the list is searched without a preferred one.
    // If the service is not in it, the result is -1 and WATCH is hidden.
    FinishDetails(ShownRowOfService(*ServiceInfo, -1));
}

void ZebPlayer::ChannelDetailedInfoViewBackBtClickedSlot() { HideChannelDetailedInfoView(); }

void ZebPlayer::ChannelDetailedInfoViewWatchBtClickedSlot() {
    // The row is looked up before the details close, because closing clears them.
    const int row =
        ShownRowOfService(m_pChannelDetailedInfoView->ShownService(), m_pChannelDetailedInfoView->GetPlayListIndex());
    HideChannelDetailedInfoView();
    if (row < 0) return;
    HideChildrenWindow();
    TuneShownRow(row);
}

void ZebPlayer::ChannelDetailedInfoViewWatchBtClickedSlotPro(uint m_nNetId, uint m_nTsId, uint m_nServiceId) {
    HideChannelDetailedInfoView();
    TuneEveryRowOf(static_cast<u16>(m_nNetId), static_cast<u16>(m_nTsId), static_cast<u16>(m_nServiceId));
}

// The ids arrive signed. The cast keeps those above 0x7FFF intact: 0x8001 comes as -32767 and
// turns back into 32769, where widening it directly to 32 bits would give 0xFFFF8001 and match no
// service.
void ZebPlayer::SearchViewChannelsListItemClickedSlot(short on_id, short ts_id, short service_id) {
    TuneEveryRowOf(static_cast<u16>(on_id), static_cast<u16>(ts_id), static_cast<u16>(service_id));
}

void ZebPlayer::TuneShownRow(int row) {
    // ChanageChannel takes no row, so the window's index and the playlist's are both set before it
    // runs.
    m_nCurrentIndex = row;
    m_pPlayList->SetCurrentIndex(m_nCurrentIndex);
    ChanageChannel();
}

// Does not stop at the first match: with the service on rows 2 and 6, both are tuned in turn and 6
// stays current. Without a match nothing is tuned and the child windows stay open.
void ZebPlayer::TuneEveryRowOf(u16 originalNetworkId, u16 transportStreamId, u16 serviceId) {
    dvb_service_t wanted{};
    wanted.m_dwNetId = originalNetworkId;
    wanted.m_dwTsId = transportStreamId;
    wanted.m_dwServiceId = serviceId;
    for (int row = 0; row < m_pCurrentList->GetCount(); ++row) {
        PlaylistItemInfo *entry = m_pCurrentList->GetItemInfo(row);
        if (!entry || !entry->pServiceInfo || !SameService(entry->pServiceInfo->m_stService, wanted)) continue;
        HideChildrenWindow();
        TuneShownRow(row);
    }
}
