// Opening each view of the window, in the whole program on the virtual stick serving the demo set
// (scanned, the first channel playing, its guide collected), 1338 x 753 on two cores; run under
// xvfb-run. Per view, the opening input (a click on its entry, the end of a hover delay, a double
// click, or for a view no entry shows its show slot) until the end of the view's first paint,
// median of 5 rounds:
//   open_<view>_ms    the view
//   bare_<view>_ms    the anchor, in the same run: the view's generated form (setupUi on a bare
//                     widget of the same class of form, parent, size and style sheet) with as many
//                     plain QLabel rows as the view shows, shown and painted
//   open_worst_ms, open_worst_ratio   the slowest view, and the largest view/anchor ratio
// Full screen is not among them: under Xvfb no window manager grants it, so the window neither
// resizes nor paints.

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "audioandvideosettingview.h"
#include "bench_report.h"
#include "bundle_install.h"
#include "ccamsg.h"
#include "channeldetailedinfoview.h"
#include "channelsortingview.h"
#include "commonsettingview.h"
#include "mailmessagelist.h"
#include "mailmessageview.h"
#include "mainmenu.h"
#include "mainmenubutton.h"
#include "manualsearchview.h"
#include "mediainfoview.h"
#include "menulistview.h"
#include "paint_timing.h"
#include "playlist.h"
#include "playlistdatabase.h"
#include "program_start.h"
#include "programstart.h"
#include "progressview.h"
#include "searchchannelview.h"
#include "searchview.h"
#include "settingview.h"
#include "solvanetvserviceview.h"
#include "subtitlelanguageview.h"
#include "swupdatesview.h"
#include "tvguideview.h"
#include "ui_audioandvideosettingview.h"
#include "ui_channeldetailedinfoview.h"
#include "ui_channelsortingview.h"
#include "ui_commonsettingview.h"
#include "ui_mainmenu.h"
#include "ui_mainmenubutton.h"
#include "ui_manualsearchview.h"
#include "ui_mailmessageview.h"
#include "ui_mediainfoview.h"
#include "ui_menulistview.h"
#include "ui_playlist.h"
#include "ui_progressview.h"
#include "ui_searchchannelview.h"
#include "ui_searchview.h"
#include "ui_settingview.h"
#include "ui_solvanetvserviceview.h"
#include "ui_subtitlelanguageview.h"
#include "ui_swupdatesview.h"
#include "ui_tvguideview.h"
#include "ui_viocecontralbt.h"
#include "ui_zebfaqandsupportview.h"
#include "ui_zebmanualview.h"
#include "ui_zebsignaleinfo.h"
#include "ui_zebteletextview.h"
#include "viocecontralbt.h"
#include "vstick_control.h"
#include "zebfaqandsupportview.h"
#include "zebmanualview.h"
#include "zebplayer.h"
#include "zebsignaleinfo.h"
#include "zebteletextview.h"

namespace {

using zeb::bench::waitFor;

using zeb::bench::TreePaintCounter;
using zeb::bench::untilPainted;

constexpr int kRounds = 5;
constexpr int kWidth = 1338;
constexpr int kHeight = 753;
constexpr int kWaitMs = 120000;
constexpr int kDemoServices = 9;
constexpr unsigned kPacedRate = 40000000;
// The guide collects the demo's present and following events while the first channel plays.
constexpr int kGuideCollectMs = 8000;
constexpr int kMessageSeconds = 60;

// The demo's CA module opens its menu unasked on its first programme: closed with its OK, as a user
// does before watching.
void closeModuleMenu(ZebPlayer *w) {
    auto *menu = w->findChild<QWidget *>(QStringLiteral("CiListMenu"));
    if (!menu || !menu->isVisible()) return;
    if (auto *ok = menu->findChild<QAbstractButton *>(QStringLiteral("OkButton"))) ok->click();
}

// The texts, buttons and list rows a shown view holds: its anchor gets as many label rows.
int shownRows(QWidget *view) {
    int rows = 0;
    for (QWidget *child : view->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(view)) continue;
        if (auto *label = qobject_cast<QLabel *>(child)) {
            rows += !label->text().isEmpty();
        } else if (qobject_cast<QAbstractButton *>(child)) {
            ++rows;
        } else if (auto *items = qobject_cast<QAbstractItemView *>(child)) {
            rows += items->model() ? items->model()->rowCount() : 0;
        }
    }
    return std::max(rows, 1);
}

// The anchor: the view's form on a bare widget of the form's class, in the view's place.
template <typename Form, typename Base = QWidget>
QWidget *bareForm(QWidget *view, int rows) {
    auto *bare = new Base(view->isWindow() ? nullptr : view->parentWidget());
    if (view->isWindow()) bare->setWindowFlags(view->windowFlags());
    Form form;
    form.setupUi(bare);
    bare->setStyleSheet(view->styleSheet());
    bare->setGeometry(view->geometry());
    auto *column = new QWidget(bare);
    auto *layout = new QVBoxLayout(column);
    for (int row = 0; row < rows; ++row) layout->addWidget(new QLabel(QStringLiteral("Row %1").arg(row + 1), column));
    column->setGeometry(bare->rect());
    bare->hide();
    return bare;
}

struct ViewCase {
    const char *name;
    std::function<QWidget *()> view;     // the widget whose paint ends the opening
    std::function<void()> before;        // what stands open before the input (untimed)
    std::function<void()> open;          // the opening input
    std::function<void()> close;         // its way back (untimed)
    std::function<QWidget *(QWidget *, int)> bare;
};

void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

struct Result {
    std::string name;
    double open = 0;
    double bare = 0;
};

Result measure(ZebPlayer *w, const ViewCase &c) {
    std::vector<double> open, bare;
    int rows = 1;
    QWidget *view = nullptr;
    for (int round = 0; round < kRounds; ++round) {
        c.before();
        zeb::bench::settle();
        closeModuleMenu(w);
        view = c.view();
        TreePaintCounter counter(view);
        open.push_back(untilPainted(counter, c.open));
        if (round == 0) rows = shownRows(view);
        c.close();
        w->HideChildrenWindow();
        zeb::bench::settle();
    }
    for (int round = 0; round < kRounds; ++round) {
        QWidget *anchor = c.bare(view, rows);
        TreePaintCounter counter(anchor);
        bare.push_back(untilPainted(counter, [&] {
            anchor->show();
            anchor->raise();
        }));
        delete anchor;
        zeb::bench::settle();
    }
    return {c.name, zeb::bench::median(open), zeb::bench::median(bare)};
}

template <typename T>
T *child(ZebPlayer *w) {
    return w->findChild<T *>();
}

// The CA module's menu of the settings' CI entry.
MenuListView *ciMenu(ZebPlayer *w) { return w->findChild<MenuListView *>(QStringLiteral("CiMenu")); }

IrdMsgInfo_t operatorMessage() {
    IrdMsgInfo_t message{};
    const char text[] = "Operator message";
    std::memcpy(message.m_szData, text, sizeof text - 1);
    message.m_wDataLen = sizeof text - 1;
    message.m_wMsgType = 5;
    message.m_wDuration = kMessageSeconds;
    message.m_bCoverage = 50;
    return message;
}

std::vector<ViewCase> cases(ZebPlayer *w) {
    auto none = [] {};
    auto menuOpen = [w] {
        w->HideChildrenWindow();
        w->MainButtonClicked();
    };
    auto settingsOpen = [w, menuOpen] {
        menuOpen();
        click(child<MainMenu>(w)->ui->SettigBt);
    };
    auto avOpen = [w, settingsOpen] {
        settingsOpen();
        w->ShowAudioVideoSettingView();
    };
    auto panelOpen = [w] {
        w->HideChildrenWindow();
        w->ShowProgress();
        w->MoreInfoBtClicked();
    };
    auto chooserOpen = [w, settingsOpen] {
        settingsOpen();
        click(child<SettingView>(w)->ui->ChannelSearchBt);
    };
    auto message = std::make_shared<IrdMsgInfo_t>(operatorMessage());
    auto page = [](const char *name, std::function<void()> before, std::function<void()> open,
                   std::function<QWidget *()> view, std::function<QWidget *(QWidget *, int)> bare) {
        return ViewCase{name, std::move(view), std::move(before), std::move(open), [] {}, std::move(bare)};
    };
    auto common = [w] { return static_cast<QWidget *>(child<CommonSettingView>(w)); };
    auto commonBare = bareForm<Ui::CommonSettingView>;
    std::vector<ViewCase> list = {
        // Reached by a user.
        {"channel_list", [w] { return child<PlayList>(w); }, [w] { w->HideChildrenWindow(); },
         [w] { w->ChannelsBtClicked(); }, none, bareForm<Ui::PlayList>},
        {"programme_bar", [w] { return child<ProgressView>(w); }, [w] { w->HideChildrenWindow(); },
         [w] { w->ShowProgress(); }, [w] { w->HideProgress(); }, bareForm<Ui::ProgressView, QFrame>},
        {"media_panel", [w] { return child<MediaInfoView>(w); }, [w] { w->ShowProgress(); },
         [w] { w->MoreInfoBtClicked(); }, [w] { w->HideMediaInfoView(); }, bareForm<Ui::MediaInfoView>},
        {"subtitle_popup", [w] { return child<MediaInfoView>(w)->SubtitlePopup(); }, panelOpen,
         [w] { click(child<MediaInfoView>(w)->ui->SubtitleBt); },
         [w] { child<MediaInfoView>(w)->SubtitlePopup()->hide(); }, bareForm<Ui::SubTitleLanguageView>},
        {"audio_popup", [w] { return child<MediaInfoView>(w)->AudioPopup(); }, panelOpen,
         [w] { click(child<MediaInfoView>(w)->ui->audioBt); }, [w] { child<MediaInfoView>(w)->AudioPopup()->hide(); },
         bareForm<Ui::SubTitleLanguageView>},
        {"teletext", [w] { return child<ZebTeletextView>(w); }, panelOpen,
         [w] { click(child<MediaInfoView>(w)->ui->TeleteTextBt); }, [w] { w->HideTeletextView(); },
         bareForm<Ui::ZebTeletextView>},
        {"main_menu", [w] { return child<MainMenu>(w); }, [w] { w->ChannelsBtClicked(); },
         [w] { click(child<MainMenuButton>(w)->ui->MainBt); }, none, bareForm<Ui::MainMenu>},
        {"settings_menu", [w] { return child<SettingView>(w); }, menuOpen,
         [w] { click(child<MainMenu>(w)->ui->SettigBt); }, none, bareForm<Ui::SettingView>},
        {"scan_chooser", [w] { return child<SearchChannelView>(w); }, settingsOpen,
         [w] { click(child<SettingView>(w)->ui->ChannelSearchBt); }, none, bareForm<Ui::SearchChannelView>},
        {"manual_scan", [w] { return child<ManualSearchView>(w); }, chooserOpen,
         [w] { click(child<SearchChannelView>(w)->ui->ManualBt); }, [w] { w->ChannelExitClicked(); },
         bareForm<Ui::ManualSearchView>},
        {"channel_sorting", [w] { return child<ChannelSortingView>(w); }, settingsOpen,
         [w] { click(child<SettingView>(w)->ui->ChannelSortBt); }, none, bareForm<Ui::ChannelSortingView>},
        {"osd_language", common, settingsOpen, [w] { click(child<SettingView>(w)->ui->OSDlanguageBt); }, none,
         commonBare},
        {"antenna_signal", [w] { return child<ZebSignaleInfo>(w); }, menuOpen,
         [w] { click(child<MainMenu>(w)->ui->signalTile); }, [w] { w->HideZebSignalInfoView(); },
         bareForm<Ui::ZebSignaleInfo>},
        {"ci_menu", [w] { return ciMenu(w); }, [w] { w->HideChildrenWindow(); }, [w] { w->ShowCiMenu(); },
         [w] { w->HideCiMenu(); }, bareForm<Ui::MenuListView>},
        {"operator_message", [w] { return child<MailMessageView>(w); }, none,
         [w, message] { w->ShowMailMessageView(message.get()); }, [w] { w->HideMailMessageView(); },
         bareForm<Ui::MailMessageView>},
        {"volume", [w] { return child<VioceContralBt>(w); }, none, [w] { w->Showviocecontral(); },
         [w] { w->HideViocecontral(); }, bareForm<Ui::VioceContralBt>},
        // Built and shown by their slots only.
        page("tv_guide", menuOpen, [w] { w->ShowTvGuideView(); }, [w] { return child<TvGuideView>(w); },
             bareForm<Ui::TvGuideView>),
        // The details of the guide's first NOW tile, as its click opens them.
        page("details",
             [w, menuOpen] {
                 menuOpen();
                 w->ShowTvGuideView();
             },
             [w] { w->TvGuideNowIconlistItemClickedSlot(0); }, [w] { return child<ChannelDetailedInfoView>(w); },
             bareForm<Ui::ChannelDetailedInfoView>),
        page("search", menuOpen, [w] { w->ShowSearchView(); }, [w] { return child<SearchView>(w); },
             bareForm<Ui::SearchView>),
        page("audio_video_menu", settingsOpen, [w] { w->ShowAudioVideoSettingView(); },
             [w] { return child<AudioAndVideoSettingView>(w); }, bareForm<Ui::AudioAndVideoSettingView>),
        page("audio_stream_page", avOpen, [w] { w->ShowAudioStreamSettingView(); }, common, commonBare),
        page("subtitle_language_page", avOpen, [w] { w->ShowSubtitleLanguageSettingView(); }, common, commonBare),
        page("zoom_page", avOpen, [w] { w->ShowZoomSettingView(); }, common, commonBare),
        page("aspect_ratio_page", avOpen, [w] { w->ShowAspectRatioSettingView(); }, common, commonBare),
        page("foreground_page", avOpen, [w] { w->ShowForgrounSettingView(); }, common, commonBare),
        page("hardware_acceleration_page", avOpen, [w] { w->ShowHardwareAccelerationView(); }, common, commonBare),
        page("teletext_settings", settingsOpen, [w] { w->ShowTeleTextSetting(); }, common, commonBare),
        page("software_update", settingsOpen, [w] { w->ShowSWUpdatesView(); }, [w] { return child<SWUpdatesView>(w); },
             bareForm<Ui::SWUpdatesView>),
        page("faq", settingsOpen, [w] { w->ShowZebFAQAndSupportView(); },
             [w] { return child<ZebFAQAndSupportView>(w); }, bareForm<Ui::ZebFAQAndSupportView>),
        page("manual", settingsOpen, [w] { w->ShowZebManualView(); }, [w] { return child<ZebManualView>(w); },
             bareForm<Ui::ZebManualView>),
        page("service_view", settingsOpen, [w] { w->ShowSolvaneTVServiceView(); },
             [w] { return child<SolvaneTVServiceView>(w); }, bareForm<Ui::SolvaneTVServiceView>),
        {"message_list", [w] { return child<MailMessageList>(w); }, settingsOpen, [w] { w->ShowMailMessageList(); },
         [w] { w->HideMailMessageList(); },
         [](QWidget *view, int rows) {
             // Built in code, without a form: the anchor is the bare widget with its rows.
             struct NoForm {
                 void setupUi(QWidget *) {}
             };
             return bareForm<NoForm>(view, rows);
         }},
    };
    return list;
}

}  // namespace

int main(int argc, char **argv) {
    zeb::bench::pinToTwoCores();
    zeb::bench::useFreshHome(zeb::bench::makeFreshHome("view-open-bench-"));
    setenv("ZEB_REACHABILITY_HOST", "127.0.0.1", 1);
    setenv("ZEB_UPDATE_SERVER", "http://127.0.0.1:9/", 1);
    if (vstick_configure(BENCH_DEMO_FOLDER) != 0) return 1;
    vstick_set_pacing(VSTICK_PACE_FIXED, kPacedRate);
    QApplication application(argc, argv);
    zeb::bench::installBundle(QStringLiteral(ZEB_BUNDLE_DIR));
    std::unique_ptr<ZebPlayer> window;
    char name[] = "view_open_bench";
    char *args[] = {name, nullptr};
    if (ProgramStart(1, args, window) != 0) return 1;
    ZebPlayer *w = window.get();
    w->resize(kWidth, kHeight);
    if (!waitFor([&] { return w->StickState() == 2; }, kWaitMs)) return 1;
    w->WelcomeGetStartPro();
    // The demo set scanned through the automatic page, then its first channel played from the list.
    w->AutoSearchSearchBtClicked();
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    if (!waitFor([&] { return shown->GetCount() == kDemoServices; }, kWaitMs)) return 1;
    w->HideAutoSearchView();
    // "Get started" with the list: the picture's page instead of the welcome page.
    w->WelcomeGetStartPro();
    w->ShowPlayerListView();
    w->PlaylistItemDoubleClicked(0);
    QElapsedTimer collecting;
    collecting.start();
    waitFor([&] {
        closeModuleMenu(w);
        return collecting.elapsed() > kGuideCollectMs;
    }, kWaitMs);
    w->HideChildrenWindow();

    std::vector<Result> results;
    for (const ViewCase &c : cases(w)) {
        results.push_back(measure(w, c));
        const Result &r = results.back();
        zeb::bench::report(("open_" + r.name + "_ms").c_str(), r.open, "ms");
        zeb::bench::report(("bare_" + r.name + "_ms").c_str(), r.bare, "ms");
        std::fflush(stdout);
    }
    double worst = 0;
    double worstRatio = 0;
    for (const Result &r : results) {
        worst = std::max(worst, r.open);
        worstRatio = std::max(worstRatio, r.open / std::max(r.bare, 0.01));
    }
    zeb::bench::report("open_worst_ms", worst, "ms");
    zeb::bench::report("open_worst_ratio", worstRatio, "x");
    std::fflush(nullptr);
    // The window's threads and the middleware's tasks stop with the process.
    _exit(0);
}
