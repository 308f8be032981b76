// The main menu's opening and the on-screen language switch in the window with every view built,
// each against a bare Qt anchor in the same run, medians of 9 alternating rounds on two cores. Run
// under xvfb-run.
//   main_menu_open_ms        a click on "MainBt" until the column's paint has ended
//   bare_column_open_ms      a click that shows a bare QWidget (a label and three push buttons in a
//                            QVBoxLayout) in the same window, until its paint has ended
//   language_switch_ms       a click on the "Czech" radio until the window's next paint has ended
//   bare_language_switch_ms  the same .qm loaded and installed with a QTranslator under a bare window
//                            of as many labels as the switch sets texts, until its next paint has ended

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <vector>

#include <unistd.h>

#include "bench_report.h"
#include "bundle_install.h"
#include "commonsettingview.h"
#include "ks_task.h"
#include "mainmenu.h"
#include "mainmenubutton.h"
#include "mw_event.h"
#include "playlistdatabase.h"
#include "program_start.h"
#include "settingview.h"
#include "ui_commonsettingview.h"
#include "ui_mainmenu.h"
#include "ui_mainmenubutton.h"
#include "ui_settingview.h"
#include "zebplayer.h"
#include "zebplayermanager.h"

namespace {

constexpr int kRounds = 9;
constexpr int kCzech = 2;

// Notes the paints of the widgets of one window.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    void arm(QWidget *only = nullptr) {
        only_ = only;
        painted_ = false;
    }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->window() == window_ && (!only_ || widget == only_)) painted_ = true;
        }
        return false;
    }

private:
    QWidget *window_;
    QWidget *only_ = nullptr;
    bool painted_ = false;
};

// Milliseconds from the action to the end of the event pass that painted what the watch waits for.
double timed(PaintWatch &watch, QWidget *only, const std::function<void()> &action) {
    watch.arm(only);
    QElapsedTimer timer;
    timer.start();
    action();
    while (!watch.painted() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

// A window of labels that take their texts from the installed translator.
class BareTexts : public QWidget {
public:
    BareTexts(const QList<QPair<QByteArray, QByteArray>> &sources, int count) {
        auto *layout = new QVBoxLayout(this);
        for (int i = 0; i < count; ++i) {
            labels_.append({new QLabel(this), sources[i % sources.size()]});
            layout->addWidget(labels_.last().first);
        }
        setTexts();
    }

protected:
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::LanguageChange) setTexts();
        QWidget::changeEvent(event);
    }

private:
    void setTexts() {
        for (const auto &[label, source] : labels_)
            label->setText(QCoreApplication::translate(source.first.constData(), source.second.constData()));
    }
    QList<QPair<QLabel *, QPair<QByteArray, QByteArray>>> labels_;
};

// Every text the window's labels and buttons show.
QStringList shownTexts(const QWidget *window) {
    QStringList texts;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<const QLabel *>(widget)) texts << label->text();
        else if (auto *button = qobject_cast<const QAbstractButton *>(widget)) texts << button->text();
    }
    return texts;
}

}  // namespace

int main(int argc, char **argv) {
    zeb::bench::pinToTwoCores();
    zeb::bench::useFreshHome(zeb::bench::makeFreshHome("settings-bench-"));
    QApplication application(argc, argv);
    zeb::bench::installBundle(QStringLiteral(ZEB_BUNDLE_DIR));
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->Init();
    qApp->setStyleSheet(manager->GetColorStyle() + manager->GetFontStyle() + manager->GetIconStyle() +
                        manager->GetLayoutStyle());
    PlayListDataBase::CreatePlayLists();
    KS_OSInitialise();
    EVENT_Init();

    auto window = std::make_unique<ZebPlayer>();
    window->WelcomeGetStartPro();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return 1;
    settle();
    ZebPlayer *w = window.get();
    auto *button = w->findChild<MainMenuButton *>();
    auto *menu = w->findChild<MainMenu *>();
    auto *settings = w->findChild<SettingView *>();
    auto *pages = w->findChild<CommonSettingView *>();
    PaintWatch watch(w);

    // The bare column in the same window, shown by a click.
    auto *bare = new QWidget(w);
    auto *bareLayout = new QVBoxLayout(bare);
    bareLayout->addWidget(new QLabel(QStringLiteral("Menu"), bare));
    for (const char *text : {"SEARCH", "TV GUIDE", "SETTINGS"}) bareLayout->addWidget(new QPushButton(QLatin1String(text), bare));
    bare->setGeometry(0, 0, 230, w->height());
    bare->hide();
    auto *bareOpener = new QPushButton(w);
    bareOpener->setGeometry(0, 0, 54, w->height());
    bareOpener->hide();
    QObject::connect(bareOpener, &QPushButton::clicked, bare, &QWidget::show);

    std::vector<double> menuOpen, bareOpen;
    for (int round = 0; round < kRounds; ++round) {
        w->ChannelsBtClicked();
        settle();
        menuOpen.push_back(timed(watch, menu, [&] { QTest::mouseClick(button->ui->MainBt, Qt::LeftButton); }));
        w->HideChildrenWindow();
        bareOpener->show();
        bareOpener->raise();
        settle();
        bareOpen.push_back(timed(watch, bare, [&] { QTest::mouseClick(bareOpener, Qt::LeftButton); }));
        bare->hide();
        bareOpener->hide();
        settle();
    }

    // The language page open, in English before each switch to Czech.
    w->MainButtonClicked();
    QTest::mouseClick(menu->ui->SettigBt, Qt::LeftButton);
    QTest::mouseClick(settings->ui->OSDlanguageBt, Qt::LeftButton);
    settle();
    QRadioButton *czech = pages->ui->OSDCzechBt;
    QRadioButton *english = pages->ui->OSDEnglishBt;
    QTest::mouseClick(english, Qt::LeftButton, Qt::NoModifier, QPoint(5, english->height() / 2));
    settle();
    const QStringList inEnglish = shownTexts(w);
    QTest::mouseClick(czech, Qt::LeftButton, Qt::NoModifier, QPoint(5, czech->height() / 2));
    settle();
    const QStringList inCzech = shownTexts(w);
    int changed = 0;
    for (int i = 0; i < inEnglish.size() && i < inCzech.size(); ++i) changed += inEnglish[i] != inCzech[i];

    const QList<QPair<QByteArray, QByteArray>> sources = {
        {"SettingView", "Channel search"}, {"SettingView", "Channel List"}, {"SettingView", "OSD Language"},
        {"MainMenu", "SETTINGS"},          {"MainMenu", "Signal"},          {"CommonSettingView", "Default"},
        {"CommonSettingView", "Inactive"}, {"CommonSettingView", "Active"}, {"AudioAndVideoSettingView", "AUDIO"}};
    BareTexts bareTexts(sources, qMax(changed, 1));
    bareTexts.show();
    if (!QTest::qWaitForWindowExposed(&bareTexts)) return 1;
    PaintWatch bareWatch(&bareTexts);
    const QString language = manager->GetLanguagePath();
    QTranslator *translator = nullptr;

    std::vector<double> switchMs, bareSwitchMs;
    for (int round = 0; round < kRounds; ++round) {
        QTest::mouseClick(english, Qt::LeftButton, Qt::NoModifier, QPoint(5, english->height() / 2));
        settle();
        switchMs.push_back(timed(watch, nullptr, [&] {
            QTest::mouseClick(czech, Qt::LeftButton, Qt::NoModifier, QPoint(5, czech->height() / 2));
        }));
        settle();
        bareSwitchMs.push_back(timed(bareWatch, nullptr, [&] {
            auto *next = new QTranslator(&bareTexts);
            next->load(language + QStringLiteral("zebplayer_cs.qm"));
            if (translator) QCoreApplication::removeTranslator(translator);
            QCoreApplication::installTranslator(next);
            delete translator;
            translator = next;
        }));
        settle();
    }
    QCoreApplication::removeTranslator(translator);

    zeb::bench::report("main_menu_open_ms", zeb::bench::medianOfRuns(menuOpen), "ms");
    zeb::bench::report("bare_column_open_ms", zeb::bench::medianOfRuns(bareOpen), "ms");
    zeb::bench::report("language_switch_ms", zeb::bench::medianOfRuns(switchMs), "ms");
    zeb::bench::report("bare_language_switch_ms", zeb::bench::medianOfRuns(bareSwitchMs), "ms");
    zeb::bench::report("language_switch_texts", changed, "texts");
    std::fflush(nullptr);
    // The window's threads and the middleware's task stop with the process.
    _exit(0);
}
