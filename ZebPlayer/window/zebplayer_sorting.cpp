// The main window's side of the channel sorting editor: its creation (hidden), row in the overlay
// register and wiring, the show and hide slots (the lists rebuilt and saved when the editor changed
// them), the sorting switch, and the editor's columns kept in step with the window's list rebuilds.

#include "zebplayer.h"

#include <mutex>

#include "channelsortingview.h"
#include "playlist.h"
#include "settingview.h"
#include "zebplayermanager.h"

namespace {

// The editor's step in the window's resize order.
constexpr int kSortingViewStep = 14;

}  // namespace

void ZebPlayer::CreateSortingView() {
    m_pChannelSortingView = new ChannelSortingView(this);
    m_pChannelSortingView->hide();
    OverlayHooks hooks;
    hooks.layoutStep = kSortingViewStep;
    hooks.layout = [this](QWidget *view, int w, int h) { PlaceBesideSettingsMenu(view, w, h); };
    RegisterOverlay(m_pChannelSortingView, OverlayPlace::Custom, 0, hooks);
}

void ZebPlayer::ConnectSortingView() {
    connect(m_pSettingView, &SettingView::ChannelSortBtClicked, this, &ZebPlayer::ShowChannelSortingView);
    ChannelSortingView *editor = m_pChannelSortingView;
    connect(editor, &ChannelSortingView::ChannelSortingCustomHaveChanage, this,
            &ZebPlayer::ChannelSortingCustomHaveChanageItem);
    connect(editor, &ChannelSortingView::ChannelSortingNoRadioButtonToggledSig, this,
            &ZebPlayer::ChannelSortingNoRadioButtonToggledSlot);
    connect(editor, &ChannelSortingView::ChannelSortingYesRadioButtonToggledSig, this,
            &ZebPlayer::ChannelSortingYesRadioButtonToggledSlot);
}

int ZebPlayer::RestoredPlayListType() const {
    return !m_pChannelSortingView || m_pChannelSortingView->IsSortingActive() ? 1 : 0;
}

void ZebPlayer::RefreshSortingOriginalColumn() {
    if (m_pChannelSortingView) m_pChannelSortingView->RefreshOriginalList();
}

void ZebPlayer::RefreshSortingCustomColumn() {
    if (m_pChannelSortingView) m_pChannelSortingView->RefreshCustomList();
}

void ZebPlayer::ClearSortingColumns() {
    if (!m_pChannelSortingView) return;
    m_pChannelSortingView->ClearCustomList();
    m_pChannelSortingView->ClearOriginalList();
}

void ZebPlayer::ShowChannelSortingView() {
    if (m_pChannelSortingView && !OverlayShown(m_pChannelSortingView)) {
        HideSettingChildView();
        PlaceBesideSettingsMenu(m_pChannelSortingView, width(), height());
        m_pChannelSortingView->show();
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        m_pChannelSortingView->RefreshCustomList();
    }
    ReLayer();
}

void ZebPlayer::HideChannelSortingView() {
    if (m_pChannelSortingView && OverlayShown(m_pChannelSortingView)) m_pChannelSortingView->hide();
    if (!m_bCustomListChanged) return;
    m_bCustomListChanged = false;
    {
        // The rebuild also saves the custom and the deleted list.
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        ZebPlayerCreatePlayList(m_ePlayListType);
    }
    // A failed save is tried again at close.
    if (!m_bSavePending) ZebPlayerManager::GetInstance()->SetPlayListChanged(false);
}

void ZebPlayer::SwitchSorting(int type) {
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        ZebPlayerCreatePlayList(type);
    }
    m_pPlayList->SetPlayListType(type);
    if (m_pChannelSortingView) m_pChannelSortingView->SetSortingActive(type == 1);
}

void ZebPlayer::ChannelSortingNoRadioButtonToggledSlot(bool checked) {
    if (checked) SwitchSorting(0);
}

void ZebPlayer::ChannelSortingYesRadioButtonToggledSlot(bool checked) {
    if (checked) SwitchSorting(1);
}
