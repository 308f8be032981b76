// The main window's side of the main menu, its button, the settings menu, the audio and video menu
// and the settings pages: their creation, rows in the overlay register and wiring, the show and
// hide slots with their placement, the restore of the settings pages at start, the logo by
// language and the stick's share in the menus.

#include "zebplayer.h"

#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "audioandvideosettingview.h"
#include "commonsettingview.h"
#include "dvbtext.h"
#include "mainmenu.h"
#include "tvguideview.h"
#include "mainmenubutton.h"
#include "mw_event.h"
#include "settings.h"
#include "searchchannelview.h"
#include "settingview.h"
#include "ui_audioandvideosettingview.h"
#include "ui_commonsettingview.h"
#include "ui_mainmenu.h"
#include "ui_mainmenubutton.h"
#include "zebplayermanager.h"
#include "zebteletextview.h"

namespace {

// The settings menu's child views cover its unpainted right strip, and the settings pages that of
// the audio and video menu.
constexpr int kOverlap = SettingView::kUnpaintedStrip;
// besideMenu() subtracts one constant for both menus. If the two strips differed, the views beside
// one menu would leave a gap or cover its painted part, so a mismatch stops the build here.
static_assert(AudioAndVideoSettingView::kUnpaintedStrip == kOverlap, "both menus leave one strip");

// The resize order of the window's layout.
constexpr int kMainMenuStep = 7;
constexpr int kMainMenuButtonStep = 8;
// The steps from here on follow the chain of measurements: the settings menu takes its place from
// the main menu, the audio and video menu from the settings menu, and the pages from either of
// those two. A view laid out before its neighbour would be placed by that neighbour's old size.
constexpr int kSettingViewStep = 12;
constexpr int kAudioVideoMenuStep = 15;
constexpr int kSettingPagesStep = 16;

// The main menu's picture by on-screen language (0 German, 1 English, 2 Czech, 3 Slovak).
const char *const kMainMenuPictures[] = {"image\\MainMenu\\MAIN-MENU-de.png", "image\\MainMenu\\MAIN-MENU.png",
                                         "image\\MainMenu\\MAIN-MENU-cs.png", "image\\MainMenu\\MAIN-MENU-cs.png"};

// Sets the step alone. A row that needs its own layout, hide or mouse release adds that hook to
// the result; the others keep their defaults.
OverlayHooks atStep(int step) {
    OverlayHooks hooks;
    hooks.layoutStep = step;
    return hooks;
}

// The right edge of a menu plus one, less the strip its child views cover.
int besideMenu(const QWidget *menu) { return menu->x() + menu->width() - kOverlap; }

}  // namespace

// ---- Creation and wiring ----

void ZebPlayer::CreateMenuViews() {
    // Each view is a child of the window, which owns and deletes it. Qt shows a parent's children
    // along with it unless they were hidden explicitly, hence the hide() after each creation.
    // Registration, wiring and the restore at start all use these pointers, so this runs before
    // them.
    m_pMainMenu = new MainMenu(this);
    m_pMainMenu->hide();
    m_pMainMenuButton = new MainMenuButton(this);
    m_pMainMenuButton->hide();
    m_pSettingView = new SettingView(this);
    m_pSettingView->hide();
    m_pCommonSettingView = new CommonSettingView(this);
    m_pCommonSettingView->hide();
    m_pAudioAndVideoSettingView = new AudioAndVideoSettingView(this);
    m_pAudioAndVideoSettingView->hide();
    // Off until MenusFollowStick() hears that a stick is ready.
    SetStickEntriesEnabled(false);
}

void ZebPlayer::RegisterMenuViews() {
    // "Hide all children" hides the button before the menu, and the menu's child views after it.
    OverlayHooks button = atStep(kMainMenuButtonStep);
    button.hide = [this] { HideMainMenuBt(); };
    RegisterOverlay(m_pMainMenuButton, OverlayPlace::LeftEdge,
                    CoversPicture | KeepsCursor | ForwardsKeys | HidesWithChildren, button);
    OverlayHooks menu = atStep(kMainMenuStep);
    // This hook also closes what hangs on the menu. The settings menu, the audio and video menu
    // and the settings pages are therefore registered without HidesWithChildren: KeepNone reaches
    // them through HideSettingView() and HideSettingChildView().
    menu.hide = [this] {
        HideMainMenu();
        HideMainMenuChildView(KeepNone);
    };
    menu.mouseRelease = [this] { HideChildrenWindow(); };
    RegisterOverlay(m_pMainMenu, OverlayPlace::LeftEdge,
                    CoversPicture | TakesArrowKeys | KeepsCursor | HidesWithChildren, menu);

    OverlayHooks settings = atStep(kSettingViewStep);
    // Custom views ignore the widget and the size passed in and measure from their neighbour
    // instead, so that a resize and a show slot place them by the same code.
    settings.layout = [this](QWidget *, int, int) { PlaceSettingView(); };
    // A release on the settings menu closes what was opened from it while the menu itself stays.
    // The same release on the audio and video menu, below, closes only the settings page beside
    // it.
    settings.mouseRelease = [this] {
        HideSettingChildView();
        ReLayer();
    };
    RegisterOverlay(m_pSettingView, OverlayPlace::Custom, 0, settings);
    OverlayHooks audioVideo = atStep(kAudioVideoMenuStep);
    audioVideo.layout = [this](QWidget *, int, int) { PlaceAudioVideoSettingView(); };
    audioVideo.mouseRelease = [this] {
        HideAudioVideoSettingChildView();
        ReLayer();
    };
    RegisterOverlay(m_pAudioAndVideoSettingView, OverlayPlace::Custom, 0, audioVideo);
    OverlayHooks pages = atStep(kSettingPagesStep);
    pages.layout = [this](QWidget *, int, int) { PlaceCommonSettingView(); };
    RegisterOverlay(m_pCommonSettingView, OverlayPlace::Custom, ForwardsMouseMove, pages);
}

// The views and the teletext view have to exist by now, as Qt makes no connection to a null
// object. It also has to run before RestoreSettingPages(), whose radio selections reach the
// window's slots only through these connections.
void ZebPlayer::ConnectMenuViews() {
    connect(m_pMainMenuButton->ui->MainBt, &QPushButton::clicked, this, &ZebPlayer::MainButtonClicked);
    connect(m_pMainMenu, &MainMenu::SettigBtClickedSignal, this, &ZebPlayer::ShowSettingView);
    connect(m_pMainMenu, &MainMenu::TvGuideBtClickedSignal, this, &ZebPlayer::ShowTvGuideView);
    connect(m_pMainMenu, &MainMenu::SignalInfoClickedSignal, this, &ZebPlayer::ShowZebSignalInfoView);
    // The settings menu is placed by the main menu's Width() and would be left at the old edge.
    // The child views are closed on a change, not moved along.
    connect(m_pMainMenu, &MainMenu::SignalMainMenuWidthChange, this, &ZebPlayer::MainMenuWidthChange);
    connect(m_pSettingView, &SettingView::TeletTextBtClicked, this, &ZebPlayer::ShowTeleTextSetting);
    connect(m_pSettingView, &SettingView::AudioVideoBtClicked, this, &ZebPlayer::ShowAudioVideoSettingView);
    connect(m_pSettingView, &SettingView::OSDlanguageBtClicked, this, &ZebPlayer::ShowOSDLanguageSettingView);
    connect(m_pSettingView, &SettingView::SWupdateBtClicked, this, &ZebPlayer::ShowSWUpdatesView);
    connect(m_pSettingView, &SettingView::FAQSupportBtClicked, this, &ZebPlayer::ShowZebFAQAndSupportView);
    connect(m_pSettingView, &SettingView::ManualBtClicked, this, &ZebPlayer::ShowZebManualView);
    connect(m_pSettingView, &SettingView::SolvaneTVSerBtClicked, this, &ZebPlayer::ShowSolvaneTVServiceView);
    connect(m_pSettingView, &SettingView::TextMessageBtClicked, this, &ZebPlayer::ShowMailMessageList);

    CommonSettingView *pages = m_pCommonSettingView;
    connect(pages, &CommonSettingView::AspectRatioDefaultBttoggledSig, this,
            &ZebPlayer::ProgramAspectRatioDefaultBttoggledSlot);
    connect(pages, &CommonSettingView::AspectRatioFullscreenBttoggledSig, this,
            &ZebPlayer::ProgramAspectRatioFullscreenBttoggledSlot);
    connect(pages, &CommonSettingView::AspectRatio21_9BttoggledSig, this,
            &ZebPlayer::ProgramAspectRatio21_9BttoggledSlot);
    connect(pages, &CommonSettingView::AspectRatio16_9BttoggledSig, this,
            &ZebPlayer::ProgramAspectRatio16_9BttoggledSlot);
    connect(pages, &CommonSettingView::AspectRatio4_3BttoggledSig, this,
            &ZebPlayer::ProgramAspectRatio4_3BttoggledSlot);
    connect(pages, &CommonSettingView::ForgrounOffBttoggledSig, this, &ZebPlayer::ZebPlayerShowOnWindowTopOff);
    connect(pages, &CommonSettingView::ForgrounOnBttoggledSig, this, &ZebPlayer::ZebPlayerShowOnWindowTopOn);
    connect(pages, &CommonSettingView::OSDDeutschBttoggledSig, this, &ZebPlayer::OSDDeutschBtClicked);
    connect(pages, &CommonSettingView::OSDEnglishBttoggledSig, this, &ZebPlayer::OSDEnglishBtClicked);
    connect(pages, &CommonSettingView::OSDCzechBttoggledSig, this, &ZebPlayer::OSDCzechBtClicked);
    connect(pages, &CommonSettingView::OSDSlovakiaBttoggledSig, this, &ZebPlayer::OSDSlovakiaBtClicked);
    connect(pages, &CommonSettingView::ZoomActiveBttoggledSig, this, &ZebPlayer::ZoomActiveBttoggledSlot);
    connect(pages, &CommonSettingView::ZoomInactiveBttoggledSig, this, &ZebPlayer::ZoomInactiveBttoggledSlot);
    connect(pages, &CommonSettingView::AudioDeutschBttoggledSig, this, &ZebPlayer::AudioDeutschBttoggledSlot);
    connect(pages, &CommonSettingView::SubtitleLanguageDeutschBttoggledSig, this,
            &ZebPlayer::SubtitleLanguageDeutschBttoggledSlot);
    connect(pages, &CommonSettingView::SubtitleLanguageEnglishBttoggledSig, this,
            &ZebPlayer::SubtitleLanguageEnglishBttoggledSlot);
    connect(pages, &CommonSettingView::SubtitleLanguageInactiveBttoggledSig, this,
            &ZebPlayer::SubtitleLanguageInactiveBttoggledSlot);
    connect(pages, &CommonSettingView::AudioEnglishBttoggledSig, this, &ZebPlayer::AudioEnglishBttoggledSlot);
    connect(pages, &CommonSettingView::HardwareAccelerationActiveSig, this, &ZebPlayer::HardwareAccelerationActiveSlot);
    connect(pages, &CommonSettingView::HardwareAccelerationInactiveSig, this,
            &ZebPlayer::HardwareAccelerationInactiveSlot);
    // The teletext mode goes to the teletext view itself, also on every hide of the pages.
    connect(pages, &CommonSettingView::FullScreenBttoggledSig, m_pTeletextView, &ZebTeletextView::FullScreenActionSlot);
    connect(pages, &CommonSettingView::TransParentBttoggledSig, m_pTeletextView,
            &ZebTeletextView::TransparentActionSlot);
    connect(pages, &CommonSettingView::SubTitleBttoggledSig, m_pTeletextView, &ZebTeletextView::SubtitleActionSlot);

    AudioAndVideoSettingView *audioVideo = m_pAudioAndVideoSettingView;
    connect(audioVideo, &AudioAndVideoSettingView::AudioStreamBtClickedSig, this,
            &ZebPlayer::ShowAudioStreamSettingView);
    connect(audioVideo, &AudioAndVideoSettingView::SubtitleLanguageBtClickedSig, this,
            &ZebPlayer::ShowSubtitleLanguageSettingView);
    connect(audioVideo, &AudioAndVideoSettingView::ZoomBtClickedSig, this, &ZebPlayer::ShowZoomSettingView);
    connect(audioVideo, &AudioAndVideoSettingView::AspectRatioBtClickedSig, this,
            &ZebPlayer::ShowAspectRatioSettingView);
    connect(audioVideo, &AudioAndVideoSettingView::HardwareAccelerationBtSig, this,
            &ZebPlayer::ShowHardwareAccelerationView);
    connect(audioVideo, &AudioAndVideoSettingView::ForegroundBtClickedSig, this, &ZebPlayer::ShowForgrounSettingView);

    // The window is the sender here: one emit of its own signal informs both menus, so the code
    // that learns of an update needs to know neither.
    connect(this, &ZebPlayer::PlayerHaveUpdateSig, m_pMainMenu, &MainMenu::HavePlayerUpdate);
    connect(this, &ZebPlayer::PlayerHaveUpdateSig, m_pSettingView, &SettingView::HavePlayerUpdate);
    connect(this, &ZebPlayer::StickHaveUpdateSig, m_pMainMenu, &MainMenu::StickHaveUpdate);
    connect(this, &ZebPlayer::StickHaveUpdateSig, m_pSettingView, &SettingView::StickHaveUpdate);
}

// ---- Placement ----

void ZebPlayer::PlaceBesideMainMenuButton(QWidget *panel) const {
    // The offset is the width of the inner MainBt, not that of the whole button widget. With the
    // widget at x 0 and MainBt 80 wide, the panel starts at x 80 even if the widget is wider.
    panel->setFixedHeight(m_pMainMenuButton->height());
    panel->move(m_pMainMenuButton->x() + m_pMainMenuButton->ui->MainBt->width(), m_pMainMenuButton->y());
}

void ZebPlayer::PlaceSettingView() const {
    // Uses the main menu's own Width(), not QWidget::width(), and subtracts no strip: the overlap
    // exists only to the right of the two settings menus.
    m_pSettingView->setFixedHeight(m_pMainMenu->height());
    m_pSettingView->move(m_pMainMenu->x() + m_pMainMenu->Width(), m_pMainMenu->y());
}

void ZebPlayer::PlaceAudioVideoSettingView() const {
    // Height and position come from the settings menu, which must have been placed first. If that
    // menu stands at x 200, is 300 wide and leaves a strip of 20, this one starts at 200 + 300 -
    // 20 = 480 and covers the strip.
    m_pAudioAndVideoSettingView->setFixedHeight(m_pSettingView->height());
    m_pAudioAndVideoSettingView->move(besideMenu(m_pSettingView), m_pSettingView->y());
}

// Which menu the view stands beside depends on the page selected in the stack, so callers set the
// current page first. Placed before that, the view would stand where the previous page belonged.
void ZebPlayer::PlaceCommonSettingView() const {
    const QWidget *page = m_pCommonSettingView->ui->SettingStacked->currentWidget();
    // These two pages open from the settings menu, the others from the audio and video menu. A
    // further page opened directly from the settings menu has to be added here, or it is placed
    // beside a menu that is closed at that time.
    const bool besideSettings =
        page == m_pCommonSettingView->ui->TeleTextSetting || page == m_pCommonSettingView->ui->OSDLanguageSettingView;
    // The two menu classes are different pointer types, so the conditional operator needs one side
    // cast to their common base.
    const QWidget *menu = besideSettings ? static_cast<const QWidget *>(m_pSettingView) : m_pAudioAndVideoSettingView;
    const int x = besideMenu(menu);
    // The page fills the rest of the window: with x 480 in a window 1280 wide it becomes 800 wide,
    // at the height of its menu.
    m_pCommonSettingView->setFixedSize(width() - x, menu->height());
    m_pCommonSettingView->move(x, menu->y());
}

// ---- The main menu and its button ----

void ZebPlayer::ShowMainMenu() {
    m_pMainMenu->setFixedHeight(height());
    m_pMainMenu->move(0, 0);
    m_pMainMenu->show();
}

void ZebPlayer::HideMainMenu() {
    // The widget lives on while hidden, so a checked entry would still be marked at the next
    // opening.
    m_pMainMenu->UncheckAllButtons();
    m_pMainMenu->hide();
}

// Closes only the left column. Child views opened from the menu stay open; HideMainMenuChildView()
// is what closes those.
void ZebPlayer::CloseMainMenuColumn() {
    HideMainMenu();
    HideMainMenuBt();
}

// Menu and button share the window's left edge at full height, so one replaces the other.
void ZebPlayer::MainButtonClicked() {
    ShowMainMenu();
    HidePlayerListView();
    HideMediaInfoView();
    HideMainMenuBt();
}

void ZebPlayer::ShowMainMenuBt() {
    m_pMainMenuButton->setFixedHeight(height());
    m_pMainMenuButton->move(0, 0);
    m_pMainMenuButton->show();
}

void ZebPlayer::HideMainMenuBt() { m_pMainMenuButton->hide(); }

void ZebPlayer::ShowSettingView() {
    PlaceSettingView();
    m_pSettingView->show();
    // With KeepSettingView neither the settings menu nor its child views are touched: a second
    // click on the entry leaves an open settings page as it is, while the guide and the search
    // view close.
    HideMainMenuChildView(KeepSettingView);
}

void ZebPlayer::HideSettingView() {
    m_pSettingView->UncheckAllButtons();
    m_pSettingView->hide();
}

// The argument names the one view that stays. KeepTvGuide, for example, closes the settings menu
// with its child views and the search view; KeepNone matches none of the tests and closes them
// all. A value outside the range does nothing.
void ZebPlayer::HideMainMenuChildView(int keep) {
    if (keep < KeepSearchView || keep > KeepNone) return;
    if (keep != KeepSettingView) {
        HideSettingView();
        HideSettingChildView();
    }
    // Hiding the guide also resets it to its now page, work that is skipped when it is not on
    // screen.
    if (keep != KeepTvGuide && OverlayShown(m_pTvGuideView)) HideTvGuideView();
    if (keep != KeepSearchView) HideSearchView();
}

void ZebPlayer::MainMenuWidthChange() { HideMainMenuChildView(KeepNone); }

// ---- The settings menu's child views ----

// The settings menu stays on top of the strip its child views overlap.
void ZebPlayer::ReLayer() {
    // Each raise() goes to the very top, so the last call wins: the settings menu ends above the
    // search channel view, that one above the audio and video menu, and the settings pages stay
    // below all three. Changing the order changes which view covers the strips.
    m_pAudioAndVideoSettingView->raise();
    m_pSearchChannelView->raise();
    m_pSettingView->raise();
}

// Run before a new child view opens, so that the views closed here do not pile up beside the
// settings menu. The menu itself is not closed. The audio and video menu goes through its own hide
// method because its buttons must be unchecked as well.
void ZebPlayer::HideSettingChildView() {
    HideChannelSearchView();
    HideCiMenu();
    HideChannelSortingView();
    m_pCommonSettingView->hide();
    HideAudioVideoSettingView();
    HideSWUpdatesView();
    HideServicePages();
}

void ZebPlayer::ShowAudioVideoSettingView() {
    HideSettingChildView();
    PlaceAudioVideoSettingView();
    m_pAudioAndVideoSettingView->show();
    m_pSettingView->raise();
}

void ZebPlayer::HideAudioVideoSettingView() {
    m_pAudioAndVideoSettingView->UncheckAllButtons();
    m_pAudioAndVideoSettingView->hide();
}

// For pages beside the settings menu: everything opened from it closes first, the audio and video
// menu included. The page is selected before the placement, which reads the current page to find
// its menu.
void ZebPlayer::ShowSettingPage(QWidget *page) {
    HideSettingChildView();
    m_pCommonSettingView->ui->SettingStacked->setCurrentWidget(page);
    PlaceCommonSettingView();
    m_pCommonSettingView->show();
    ReLayer();
}

void ZebPlayer::ShowTeleTextSetting() { ShowSettingPage(m_pCommonSettingView->ui->TeleTextSetting); }

void ZebPlayer::ShowOSDLanguageSettingView() { ShowSettingPage(m_pCommonSettingView->ui->OSDLanguageSettingView); }

// HideSettingChildView() is not used here, as it would close the audio and video menu that this
// page opens from. The shared view is hidden while page and place change, then both menus are
// raised over it, the settings menu last.
void ZebPlayer::ShowAudioVideoPage(QWidget *page) {
    m_pCommonSettingView->hide();
    m_pCommonSettingView->ui->SettingStacked->setCurrentWidget(page);
    PlaceCommonSettingView();
    m_pCommonSettingView->show();
    m_pAudioAndVideoSettingView->raise();
    m_pSettingView->raise();
}

void ZebPlayer::ShowAudioStreamSettingView() { ShowAudioVideoPage(m_pCommonSettingView->ui->AudioStreamSettingView); }

void ZebPlayer::ShowSubtitleLanguageSettingView() {
    ShowAudioVideoPage(m_pCommonSettingView->ui->SubtitleLanguageSettingView);
}

void ZebPlayer::ShowZoomSettingView() { ShowAudioVideoPage(m_pCommonSettingView->ui->ZoomSettingView); }

void ZebPlayer::ShowAspectRatioSettingView() { ShowAudioVideoPage(m_pCommonSettingView->ui->AspectRatioSettingView); }

void ZebPlayer::ShowForgrounSettingView() { ShowAudioVideoPage(m_pCommonSettingView->ui->ForgrounSettingView); }

void ZebPlayer::ShowHardwareAccelerationView() {
    ShowAudioVideoPage(m_pCommonSettingView->ui->HardwareAccelerationView);
}

// Whichever page shows.
void ZebPlayer::HideAudioVideoSettingChildView() { m_pCommonSettingView->hide(); }
// All pages share one widget, so each of these methods closes whatever page is open:
// HideZoomSettingView() also closes the teletext page.
void ZebPlayer::HideTeleTextSetting() { HideAudioVideoSettingChildView(); }
void ZebPlayer::HideOSDLanguageSettingView() { HideAudioVideoSettingChildView(); }
void ZebPlayer::HideAudioStreamSettingView() { HideAudioVideoSettingChildView(); }
void ZebPlayer::HideSubtitleLanguageSettingView() { HideAudioVideoSettingChildView(); }
void ZebPlayer::HideZoomSettingView() { HideAudioVideoSettingChildView(); }
void ZebPlayer::HideAspectRatioSettingView() { HideAudioVideoSettingChildView(); }
void ZebPlayer::HideForgrounSettingView() { HideAudioVideoSettingChildView(); }

// The page keeps the choice in the settings file; the window has nothing to apply.
void ZebPlayer::HardwareAccelerationActiveSlot() {}
void ZebPlayer::HardwareAccelerationInactiveSlot() {}

// ---- Language and stick ----

void ZebPlayer::SetMainMenuLogos(int language) {
    // The number indexes the picture table, which has four entries; any other value keeps the
    // present logos.
    if (language < 0 || language > 3) return;
    // A style sheet reads a backslash in url() as an escape, so the path needs forward slashes.
    // Nothing is put between the skin path and "image", so the skin path has to end with a
    // separator itself.
    const QString path = QDir::fromNativeSeparators(
        ConvertSeparator(ZebPlayerManager::GetInstance()->GetSkinPath() + QLatin1String(kMainMenuPictures[language])));
    m_pMainMenu->ui->MainMuneLogo->setStyleSheet(
        QStringLiteral("QPushButton{image: url(%1);image-position: top right;}").arg(path));
    m_pMainMenuButton->ui->MainBt->setStyleSheet(
        QStringLiteral("QPushButton{image: url(%1);image-position: top center;}").arg(path));
}

void ZebPlayer::SetStickEntriesEnabled(bool enabled) {
    m_pSettingView->SetCIMenuBtEnabled(enabled);
    m_pSettingView->SetSolvaneTVSerBtEnabled(enabled);
}

// A stick just inserted cannot serve the entries yet, so insertion disables them like removal and
// only the ready event enables them. Events not listed here leave the menus alone.
void ZebPlayer::MenusFollowStick(uint status) {
    switch (status) {
        case EVENT_STICK_INSERT: SetStickEntriesEnabled(false); break;
        case EVENT_STICK_READY: SetStickEntriesEnabled(true); break;
        case EVENT_STICK_REMOVE: {
            // The signal icon is set back too; otherwise it would keep showing the last reading of
            // a stick that is gone.
            SetStickEntriesEnabled(false);
            const unsigned noSignal = 0;
            m_pMainMenu->SetSignalIcon(noSignal);
            break;
        }
        default: break;
    }
}

// ---- Restore at start ----

namespace {

// The group is opened and closed around each single read, so no group stays open when a selection
// made between two reads writes settings itself. A missing key comes back as an invalid QVariant,
// which callers can tell from a stored false.
QVariant storedValue(const char *group, const char *key) {
    Settings::BeginGroup(QLatin1String(group));
    const QVariant value = Settings::Value(QLatin1String(key));
    Settings::EndGroup();
    return value;
}

// A missing key counts as false here, since toBool() of an invalid QVariant is false.
bool storedTrue(const char *group, const char *key) { return storedValue(group, key).toBool(); }

// Missing counts as true.
bool storedTrueOrMissing(const char *group, const char *key) {
    // Only a stored false gives false. With an empty settings file this selects full-screen
    // teletext and German audio.
    const QVariant value = storedValue(group, key);
    return !value.isValid() || value.toBool();
}

}  // namespace

// Needs the views created and wired and the teletext view in place: the choices take effect
// through the same signals that a click sends.
void ZebPlayer::RestoreSettingPages() {
    // Each selection runs the page's slot as a click would: the group is written back and the
    // choice applied. Each key is read just before its test, so a selection's write decides the
    // keys read after it.
    Ui::CommonSettingView *page = m_pCommonSettingView->ui.get();
    // A radio already selected emits nothing: the teletext view takes its mode directly as well.
    const char *teletext = "TeleTextSetting";
    if (storedTrueOrMissing(teletext, "FullScreenChecked")) {
        page->FullScreenBt->setChecked(true);
        m_pTeletextView->FullScreenActionSlot();
    }
    if (storedTrue(teletext, "TransParentChecked")) {
        page->TransParentBt->setChecked(true);
        m_pTeletextView->TransparentActionSlot();
    }
    if (storedTrue(teletext, "SubtitleChecked")) page->SubTitleBt->setChecked(true);

    // The language switch rewrites the group with its language alone: the first true key wins.
    const char *osd = "OSDLanguageSetting";
    // The index is the language number that SetOSDLanguage() takes, so keys and radios must keep
    // the same order: German, English, Czech, Slovak.
    const char *const osdKeys[] = {"OSDDeutschChecked", "OSDEnglishChecked", "OSDCzechChecked", "OSDSlovakiaChecked"};
    QRadioButton *const osdRadios[] = {page->OSDDeutschBt, page->OSDEnglishBt, page->OSDCzechBt, page->OSDSlovakiaBt};
    bool anyStored = false;
    for (int language = 0; language < 4; ++language) {
        const QVariant value = storedValue(osd, osdKeys[language]);
        // Tells a first start from an earlier choice: any stored key, even a false one, keeps the
        // locale's guess below from being used.
        anyStored = anyStored || value.isValid();
        if (!value.toBool()) continue;
        // Called directly as well, because selecting a radio that is already on emits nothing.
        // With only English stored as true, index 0 is skipped and index 1 sets language 1 and
        // selects its radio.
        SetOSDLanguage(language);
        osdRadios[language]->setChecked(true);
    }
    if (!anyStored) {
        // Czech is the default. The country of the locale decides, not its language: de_DE gives 0
        // and sk_SK gives 3, but de_AT stays at 2.
        int language = 2;
        if (QLocale().country() == QLocale::Germany)
            language = 0;
        else if (QLocale().country() == QLocale::Slovakia)
            language = 3;
        SetOSDLanguage(language);
        osdRadios[language]->setChecked(true);
    }

    // The English key is not consulted: English is selected only if the German key is stored as
    // false.
    if (storedTrueOrMissing("AudioLanguageSetting", "AudioDeutschChecked"))
        page->AudioDeutschBt->setChecked(true);
    else
        page->AudioEnglishBt->setChecked(true);

    const char *subtitle = "SubtitleLanguageSetting";
    // German is tested first and wins if both keys are true. With neither true, as in an empty
    // settings file, subtitles are off.
    if (storedTrue(subtitle, "SubtitleDeutschChecked"))
        page->SubtitleLanguageDeutschBt->setChecked(true);
    else if (storedTrue(subtitle, "SubtitleEnglishChecked"))
        page->SubtitleLanguageEnglishBt->setChecked(true);
    else
        page->SubtitleLanguageInactiveBt->setChecked(true);

    // Only a stored true for the inactive key switches zoom off; a missing one means active.
    if (storedTrue("ZoomSetting", "ZoomInactiveChecked"))
        page->ZoomInactiveBt->setChecked(true);
    else
        page->ZoomActiveBt->setChecked(true);

    const char *aspect = "AspectRatioSettingNew";
    const std::pair<const char *, QRadioButton *> ratios[] = {
        {"AspectRatioFullscreenChecked", page->AspectRatioFullscreenBt},
        {"AspectRatio21:9Checked", page->AspectRatio21_9Bt},
        {"AspectRatio16:9Checked", page->AspectRatio16_9Bt},
        {"AspectRatio4:3Checked", page->AspectRatio4_3Bt}};
    // The keys are only read in the loop and one radio is selected after it, so no selection can
    // rewrite the group between two reads. If only the 16:9 key is true, the loop stops at the
    // third pair, and the selection reaches the slot that sets aspect mode 3. With no true key the
    // default radio remains.
    QRadioButton *ratio = page->AspectRatioDefaultBt;
    for (const auto &[key, radio] : ratios) {
        if (storedTrue(aspect, key)) {
            ratio = radio;
            break;
        }
    }
    ratio->setChecked(true);

    // The choice ends in SetStackingFlags(), which changes the window flags. A window not shown
    // yet stays hidden through that, while a visible one is hidden by Qt and shown again.
    if (storedTrue("ForgrounSetting", "ForgrounOn"))
        page->ForgrounOnBt->setChecked(true);
    else
        page->ForgrounOffBt->setChecked(true);
}
