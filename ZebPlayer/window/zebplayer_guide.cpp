// The main window's side of the TV guide: its creation, place and wiring, showing and hiding it,
// and passing it the refresher's passes, date changes, schedule notices and list rebuilds.

#include "zebplayer.h"

#include <QTimer>

#include "mainmenu.h"
#include "tvguideview.h"

namespace {

// Place of the guide among the window's layout steps: right of the main menu column.
constexpr int kTvGuideLayoutStep = 11;
// One refresher pass in this many redraws the guide's page; the others check one more channel.
constexpr int kTvGuidePassesPerPageRefresh = 5;

}  // namespace

void ZebPlayer::CreateTvGuide() {
    m_pTvGuideView = new TvGuideView(this);
    m_pTvGuideView->hide();
}

void ZebPlayer::ConnectTvGuide() {
    connect(m_pTvGuideView, &TvGuideView::ProgramslistTimeSlotChangedSig, this,
            &ZebPlayer::TvGuideProgramslistTimeSlotChangedSlot);
}

void ZebPlayer::RegisterTvGuide() {
    OverlayHooks hooks;
    hooks.layoutStep = kTvGuideLayoutStep;
    hooks.layout = [this](QWidget *, int, int) { PlaceTvGuideView(); };
    hooks.hide = [this] { HideTvGuideView(); };
    RegisterOverlay(m_pTvGuideView, OverlayPlace::Custom, HidesWithChildren, hooks);
}

// Right of the main menu column, at the window's height.
void ZebPlayer::PlaceTvGuideView() {
    const int x = m_pMainMenu->isVisible() ? m_pMainMenu->x() + m_pMainMenu->Width() : 0;
    m_pTvGuideView->setFixedSize(width() - x, height());
    m_pTvGuideView->move(x, 0);
}

void ZebPlayer::ShowTvGuideView() {
    if (OverlayShown(m_pTvGuideView)) return;
    HideMainMenuChildView(KeepTvGuide);
    PlaceTvGuideView();
    m_pTvGuideView->show();
    if (m_bTvGuideNeedUpdate) {
        m_bTvGuideNeedUpdate = false;
        m_pTvGuideView->TvGuideUpdate();
    } else {
        m_pTvGuideView->RefreshNowList();
    }
}

void ZebPlayer::HideTvGuideView() {
    m_pTvGuideView->hide();
    m_pTvGuideView->ResetToNowPage();
}

void ZebPlayer::TvGuideProgramslistTimeSlotChangedSlot(int, int, int, int, int, int) {}

void ZebPlayer::RefreshTvGuide() {
    if (!OverlayShown(m_pTvGuideView)) return;
    const int pass = m_nTvGuideRefreshCount++;
    if (pass % kTvGuidePassesPerPageRefresh == 0) {
        m_pTvGuideView->RefreshCurrentPage();
        m_nTvGuideRefreshCount = 1;
    } else {
        m_pTvGuideView->CheckNextChannelEpg();
    }
}

void ZebPlayer::TvGuideDateChanged() {
    if (OverlayShown(m_pTvGuideView)) m_pTvGuideView->RebuildProgramsList();
    else m_bTvGuideNeedUpdate = true;
}

void ZebPlayer::TvGuideEpgChanged(const EPG_EventChangeInfo_t &notice) {
    if (OverlayShown(m_pTvGuideView)) m_pTvGuideView->UpdateEpgEventInfo(notice);
}

void ZebPlayer::ClearTvGuide() { m_pTvGuideView->ClearAll(); }

void ZebPlayer::UpdateShownTvGuideLater() {
    // A shown guide whose tiles and columns no longer match the rebuilt list would show one channel's
    // programmes under another's logo: it is rebuilt, as soon as the play-list mutex is free.
    if (OverlayShown(m_pTvGuideView)) QTimer::singleShot(0, this, &ZebPlayer::UpdatePendingTvGuide);
}

void ZebPlayer::UpdatePendingTvGuide() {
    if (!m_bTvGuideNeedUpdate || !OverlayShown(m_pTvGuideView)) return;
    m_bTvGuideNeedUpdate = false;
    m_pTvGuideView->TvGuideUpdate();
}
