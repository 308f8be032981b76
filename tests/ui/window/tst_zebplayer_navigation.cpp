// The main window's navigation on the X display: the hover zones from pointer moves, the CHANNELS
// tab's hover delay opening the channel list panel, the overlays and the scale following resizes,
// the first paint. Each case builds the window in a child process of its own.

#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QScreen>
#include <QStackedWidget>
#include <QWindow>
#include <QtTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ComponentPart.h"
#include "channelsbt.h"
#include "globalapplication.h"
#include "layer.h"
#include "nosignallayer.h"
#include "playlist.h"
#include "playlistnoitemview.h"
#include "settings.h"
#include "programstart.h"
#include "vstick_control.h"
#include "tst_zebplayer_demo.h"
#include "tst_zebplayer_support.h"
#include "mainmenubutton.h"
#include "ui_channelsbt.h"
#include "ui_zebplayer.h"
#include "viocecontralbt.h"
#include "zeb_uitest.h"
#include "refreshepgdatethread.h"
#include "zebplayermanager.h"
#include "zebupmediaview.h"

class TestZebPlayerNavigation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inChild_data();
    void inChild();

    void childZones();
    void childTabOpensTheList();
    void childLayoutFollowsResizes();
    void childFirstPaintKeepsFullScreen();
    void childClickOnThePictureClosesTheList();
    void childDemoRowClickAndSignalLoss();
    void childReorderSavedOnceWhileRefresherLoops();
    void childUnplugShowsTheNoStickPage();
    void childRegisteredViewFollowsTheWindowsRules();
    void childEveryViewSpeaksTheInstalledLanguage();

private:
    // A window of 1338 x 753 shown on the video page.
    std::unique_ptr<ZebPlayer> shownWindow(QWidget *page = nullptr);
    static void moveTo(ZebPlayer *w, QPoint p);
    // Five hand-made services in the custom list, shown as the list.
    static void fillList(ZebPlayer *w);
    [[noreturn]] static void endChild();
};

void TestZebPlayerNavigation::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerNavigation::inChild_data() {
    QTest::addColumn<QString>("function");
    for (const char *name : {"childZones", "childTabOpensTheList", "childLayoutFollowsResizes",
                             "childFirstPaintKeepsFullScreen", "childClickOnThePictureClosesTheList",
                             "childDemoRowClickAndSignalLoss", "childReorderSavedOnceWhileRefresherLoops",
                             "childUnplugShowsTheNoStickPage", "childRegisteredViewFollowsTheWindowsRules",
                             "childEveryViewSpeaksTheInstalledLanguage"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerNavigation::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    QCOMPARE(zeb::uitest::runOnOwnDisplay(function, QStringLiteral("1920x1080"), 240000), 0);
}

void TestZebPlayerNavigation::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

std::unique_ptr<ZebPlayer> TestZebPlayerNavigation::shownWindow(QWidget *page) {
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    // These cases are about the window after the first run: the wizard leaves.
    zeb::uitest::leaveFirstRun(window.get());
    window->move(0, 0);
    window->resize(1338, 753);
    window->ui->stackedWidget->setCurrentWidget(page ? page : window->ui->ViedeoWidget);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    QTest::qWait(100);
    return window;
}

void TestZebPlayerNavigation::moveTo(ZebPlayer *w, QPoint p) {
    // To the widget under the pointer, as the display delivers a move, with the buttons held now.
    QWidget *target = w->childAt(p);
    if (!target) target = w;
    QMouseEvent move(QEvent::MouseMove, target->mapFrom(w, p), w->mapToGlobal(p), Qt::NoButton,
                     QGuiApplication::mouseButtons(), Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QTest::qWait(20);
}

void TestZebPlayerNavigation::fillList(ZebPlayer *w) {
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    for (int i = 0; i < 5; ++i) {
        const service_info_t service = zeb::uitest::namedService(i);
        custom->AddNode(w->NewEntry(service));
    }
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    w->ZebPlayerCreatePlayList(1);
}

void TestZebPlayerNavigation::childZones() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    ChannelsBt *tab = w->m_pChannelsBt;
    VioceContralBt *volume = w->m_pVioceContralBt;

    moveTo(w, QPoint(100, 376));
    QVERIFY(tab->isVisible());
    QCOMPARE(tab->pos(), QPoint(0, (753 - tab->height()) / 2));
    QTest::qWait(100);
    const QImage shot = w->screen()->grabWindow(w->winId()).toImage();
    const QString differs = zeb::uitest::compareWithGolden(shot, QStringLiteral("zebplayer_channels_tab"));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    // x 200 is outside the zone (at y 376 the pointer would be on the tab itself).
    moveTo(w, QPoint(200, 200));
    QVERIFY(!tab->isVisible());
    moveTo(w, QPoint(1300, 376));
    QVERIFY(volume->isVisible());
    QCOMPARE(volume->pos(), QPoint(1338 - volume->width(), (753 - volume->height()) / 2));
    moveTo(w, QPoint(1300, 50));
    QVERIFY(!volume->isVisible());

    // A pressed button brings nothing up, nor does its release.
    moveTo(w, QPoint(600, 376));
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QMouseEvent drag(QEvent::MouseMove, QPointF(100, 376), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drag);
    QVERIFY(!tab->isVisible());
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 376));
    QVERIFY(!tab->isVisible());
    moveTo(w, QPoint(101, 377));
    QVERIFY(tab->isVisible());

    // Nothing on the white first page.
    moveTo(w, QPoint(600, 376));
    w->ui->stackedWidget->setCurrentWidget(w->ui->initialPage);
    moveTo(w, QPoint(100, 376));
    QVERIFY(!tab->isVisible());
    moveTo(w, QPoint(1300, 376));
    QVERIFY(!volume->isVisible());

    // Over the logo button the zones are the window's: its own left edge is no zone.
    w->ui->stackedWidget->setCurrentWidget(w->ui->mediaView);
    QWidget *logo = w->ui->SolvaneLogoView;
    const QPoint logoLeft = logo->mapTo(w, QPoint(40, logo->height() / 2));
    moveTo(w, QPoint(600, 376));
    moveTo(w, logoLeft);
    QVERIFY(!tab->isVisible());
    moveTo(w, QPoint(100, 376));
    QVERIFY(tab->isVisible());

    // A press whose release went elsewhere (a dialog that blocked the window took it): the next
    // move with no button held brings the zones up again.
    moveTo(w, QPoint(600, 376));
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    for (const QPoint &at : {QPoint(650, 376), QPoint(100, 376)}) {
        QMouseEvent hover(QEvent::MouseMove, QPointF(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &hover);
    }
    QVERIFY(tab->isVisible());
    endChild();
}

void TestZebPlayerNavigation::childTabOpensTheList() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    ChannelsBt *tab = w->m_pChannelsBt;

    // An empty list: the notice.
    moveTo(w, QPoint(100, 376));
    QVERIFY(tab->isVisible());
    emit tab->ui->pushButton->HoverEnterSignal();
    QTest::qWait(300);
    emit tab->ui->pushButton->HoverLeaveSignal();
    QTest::qWait(400);
    QVERIFY(!w->m_pPlayListNoitemView->isVisible());
    emit tab->ui->pushButton->HoverEnterSignal();
    QTRY_VERIFY_WITH_TIMEOUT(w->m_pPlayListNoitemView->isVisible(), 1000);
    // Beside the main-menu button's inner button, which opens with it.
    QVERIFY(w->OverlayShown(w->m_pMainMenuButton));
    QCOMPARE(w->m_pPlayListNoitemView->geometry().topLeft(), QPoint(54, 0));
    QCOMPARE(w->m_pPlayListNoitemView->height(), 753);
    QVERIFY(!tab->isVisible());
    QVERIFY(w->PlayListShown());
    w->HidePlayerListView();

    // Rows: the panel with the current row selected.
    fillList(w);
    w->m_nCurrentIndex = 3;
    std::memset(w->m_pCurrentItem->pServiceInfo, 0, sizeof(service_info_t));
    w->ShowChannelsBt();
    emit tab->ui->pushButton->HoverEnterSignal();
    QTRY_VERIFY_WITH_TIMEOUT(w->m_pPlayList->isVisible(), 1000);
    QVERIFY(!w->m_pPlayListNoitemView->isVisible());
    QCOMPARE(w->m_pPlayList->geometry().topLeft(), QPoint(54, 0));
    QCOMPARE(w->m_pPlayList->height(), 753);
    QCOMPARE(static_cast<QListWidget *>(w->m_pPlayList->ListView())->currentRow(), 3);
    QVERIFY(!tab->isVisible());
    w->HidePlayerListView();

    // Nothing opens on the start page.
    w->ui->stackedWidget->setCurrentWidget(w->ui->startPage);
    w->ShowChannelsBt();
    emit tab->ui->pushButton->HoverEnterSignal();
    QTest::qWait(700);
    QVERIFY(!w->m_pPlayList->isVisible());
    QVERIFY(!w->PlayListShown());
    endChild();
}

void TestZebPlayerNavigation::childLayoutFollowsResizes() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->ShowNoSignalLayer();
    w->ShowMainMenuBt();
    w->ShowPlayerListView();
    QTRY_VERIFY(w->m_bSubtitleOverlayShown);
    for (const QSize size : {QSize(1338, 753), QSize(1920, 1080), QSize(1195, 708)}) {
        w->resize(size);
        QTRY_COMPARE(w->size(), size);
        const QRect all(QPoint(0, 0), size);
        QCOMPARE(w->m_pNoSignalLayer->geometry(), all);
        QCOMPARE(w->m_pZebUpMediaView->geometry(), all);
        QCOMPARE(w->m_pMainMenuButton->geometry(), QRect(0, 0, 92, size.height()));
        QCOMPARE(w->m_pPlayListNoitemView->geometry().topLeft(), QPoint(54, 0));
        QCOMPARE(w->m_pPlayListNoitemView->height(), size.height());
    }
    // 1195 / 1920 of the headline's 50 pixels.
    auto *headline = w->m_pNoSignalLayer->findChild<QWidget *>(QStringLiteral("noSignalHead"));
    QVERIFY(headline);
    QCOMPARE(headline->styleSheet(), QStringLiteral("font-size: 31px;"));
    // The smaller quotient: 1920 x 1200 is scale 1.0.
    w->resize(1920, 1200);
    QTRY_COMPARE(w->size(), QSize(1920, 1200));
    QCOMPARE(headline->styleSheet(), QStringLiteral("font-size: 50px;"));
    endChild();
}

void TestZebPlayerNavigation::childFirstPaintKeepsFullScreen() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    ZebPlayer *w = window.get();
    QVERIFY(!w->m_bSubtitleOverlayShown);
    w->setWindowState(Qt::WindowFullScreen);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTRY_VERIFY(w->m_bSubtitleOverlayShown);
    QVERIFY(w->windowState() & Qt::WindowFullScreen);
    QVERIFY(w->m_pZebUpMediaView->isVisibleTo(w->ui->ViedeoWidget));
    // Later paints leave the overlay as it is.
    w->m_pZebUpMediaView->hide();
    w->repaint();
    QTest::qWait(50);
    QVERIFY(w->m_pZebUpMediaView->isHidden());
    endChild();
}

void TestZebPlayerNavigation::childClickOnThePictureClosesTheList() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillList(w);
    w->ShowPlayerListView();
    QVERIFY(w->m_pPlayList->isVisible());
    QVERIFY(w->m_pPlayList->ListView()->hasFocus());
    // The click lands on the overlay over the picture.
    QTest::mouseClick(w->m_pZebUpMediaView, Qt::LeftButton, Qt::NoModifier, QPoint(900, 400));
    QTRY_VERIFY(!w->m_pPlayList->isVisible());
    QVERIFY(!w->PlayListShown());
    QVERIFY(w->hasFocus());
    endChild();
}

void TestZebPlayerNavigation::childDemoRowClickAndSignalLoss() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    using zeb::uitest::waitFor;
    QVERIFY(vstick_configure(ZEB_DEMO_FOLDER) == 0);
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    char name[] = "tst_zebplayer_navigation";
    char *argv[] = {name, nullptr};
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(ProgramStart(1, argv, window) == 0);
    zeb::uitest::MiddlewareReports::attach();
    ZebPlayer *w = window.get();
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, 20000));
    zeb::uitest::leaveFirstRun(w);
    w->AutoSearchSearchBtClicked();
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    QVERIFY(waitFor([&] { return shown->GetCount() > 3; }, 120000));
    // What the first-run flow does when it hands over to watching.
    w->m_bPlayStarted = true;
    w->ShowPlayerListView();
    QVERIFY(w->m_pPlayList->isVisible());

    const dvb_service_t row3 = shown->GetItemInfo(3)->pServiceInfo->m_stService;
    auto *list = static_cast<QListWidget *>(w->m_pPlayList->ListView());
    const QRect cell = list->visualItemRect(list->item(3));
    const size_t startsBefore = zeb::uitest::MiddlewareReports::decoderStarts().size();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(w->CurrentIndex(), 3);
    unsigned tuned = 0;
    int plp = 0;
    QVERIFY(waitFor([&] { return vstick_current_tune(&tuned, &plp) == 1 && tuned == row3.m_dwFrqn; }, 20000));
    // Decoding follows with the service's video and its first (German) audio.
    DecoderEsInfo_t started{};
    QVERIFY(zeb::uitest::MiddlewareReports::waitForStart(row3.m_dwServiceId, startsBefore, 20000, &started));
    const QList<zeb::uitest::DemoService> demo = zeb::uitest::demoServices(QStringLiteral(ZEB_DEMO_INI));
    const zeb::uitest::DemoService *service = zeb::uitest::demoService(demo, row3.m_dwServiceId);
    QVERIFY(service);
    QCOMPARE(zeb::uitest::MiddlewareReports::pids(started).mid(0, 2),
             (QList<unsigned>{service->videoPid, service->audioPids.value(0)}));
    QCOMPARE(w->CurrentItem()->pServiceInfo->m_stService.m_dwServiceId, row3.m_dwServiceId);
    QCOMPARE(Settings::Get()->value(QStringLiteral("ZebPlayer/CurrentPlayListIndex")).toInt(), 3);

    // A left click on the picture closes the panel; the window has the focus.
    QTest::mouseClick(w->m_pZebUpMediaView, Qt::LeftButton, Qt::NoModifier, QPoint(900, 300));
    QVERIFY(!w->m_pPlayList->isVisible());
    QVERIFY(w->hasFocus() || !w->isActiveWindow());

    // The signal lost on the playing frequency: the notice over the whole window, gone with the signal back.
    vstick_set_signal(row3.m_dwFrqn, 0, 0, 0);
    QVERIFY(waitFor([&] { return w->m_pNoSignalLayer->isVisible(); }, 4000));
    QCOMPARE(w->m_pNoSignalLayer->geometry(), w->rect());
    vstick_clear_signal(0);
    QVERIFY(waitFor([&] { return !w->m_pNoSignalLayer->isVisible(); }, 4000));

    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    QVERIFY(w->Controller() == nullptr);
    ProgramStop(window);
    endChild();
}

void TestZebPlayerNavigation::childReorderSavedOnceWhileRefresherLoops() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillList(w);
    const QString folder = zeb::uitest::homePath() + QStringLiteral("/list/");
    QVERIFY(QDir().mkpath(folder));
    ZebPlayerManager::GetInstance()->SetCurrentChannelList(folder);
    const QString json = folder + QStringLiteral("CustomPlayList.json");
    const QString names = folder + QStringLiteral("CustomPlayList.data");
    // The refresher rewrites every entry's programme texts a pass a second while the panel saves.
    QTimer requests;
    QObject::connect(&requests, &QTimer::timeout, [w] { w->m_pRefreshEpgDateThread->RequestUpdateEpgInfo(0, 0, 0); });
    requests.start(20);
    for (int round = 0; round < 6; ++round) {
        QFile::remove(json);
        QFile::remove(names);
        w->ShowPlayerListView();
        w->m_pPlayList->ItemMove(1, 3);
        QVERIFY(w->m_bPlayListChanged);
        w->HidePlayerListView();
        QVERIFY(QFile::exists(json));
        QVERIFY(QFile::exists(names));
        QVERIFY(!w->m_bPlayListChanged);
        // Closed again without a move: nothing written.
        QFile::remove(json);
        w->ShowPlayerListView();
        w->HidePlayerListView();
        QVERIFY(!QFile::exists(json));
        QTest::qWait(400);
    }
    endChild();
}

namespace {

// One command line over the virtual stick's control socket, as a person types it with socat; the
// answer line.
QByteArray stickControl(const QString &socket, const QByteArray &command) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket);
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        const QByteArray line = command + '\n';
        if (::write(fd, line.constData(), static_cast<size_t>(line.size())) == line.size()) {
            char c = 0;
            while (::read(fd, &c, 1) == 1 && c != '\n') answer += c;
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace

// The stick pulled through the control socket: the no-stick page over the whole window; plugged
// back, the page goes.
void TestZebPlayerNavigation::childUnplugShowsTheNoStickPage() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    using zeb::uitest::waitFor;
    // As scripts/run starts the stick: from the environment, which opens the control socket.
    const QString socket = zeb::uitest::homePath() + QStringLiteral("/vstick-unplug.sock");
    qputenv("VSTICK_DIR", ZEB_DEMO_FOLDER);
    qputenv("VSTICK_CONTROL", QFile::encodeName(socket));
    char name[] = "tst_zebplayer_navigation";
    char *argv[] = {name, nullptr};
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(ProgramStart(1, argv, window) == 0);
    ZebPlayer *w = window.get();
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, 20000));
    zeb::uitest::leaveFirstRun(w);
    w->SetOSDLanguage(1);  // English, whatever the machine's locale
    w->showNormal();
    w->move(0, 0);
    w->resize(1338, 753);
    QVERIFY(waitFor([&] { return w->size() == QSize(1338, 753); }, 5000));
    QVERIFY(!w->m_pLoadLayer->isVisible());
    QVERIFY(QFile::exists(socket));

    QCOMPARE(stickControl(socket, "unplug"), QByteArray("ok"));
    QVERIFY(waitFor([&] { return w->m_pLoadLayer->isVisible(); }, 10000));
    QCOMPARE(w->m_pLoadLayer->geometry(), w->rect());
    QCOMPARE(w->m_pLoadLayer->GetCurrentPage(), int(Layer::NoStick));
    QTest::qWait(300);
    const QString differs = zeb::uitest::compareWithGolden(w->grab().toImage(), QStringLiteral("zebplayer_no_stick"));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));

    QVERIFY(stickControl(socket, "plug").startsWith("ok"));
    QVERIFY(waitFor([&] { return !w->m_pLoadLayer->isVisible(); }, 20000));

    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

// A view the window has never heard of is placed, hidden and counted for the cursor by one call.
void TestZebPlayerNavigation::childRegisteredViewFollowsTheWindowsRules() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto *panel = new QWidget(w);
    panel->resize(300, 100);
    panel->hide();
    w->RegisterOverlay(panel, OverlayPlace::RightEdge, KeepsCursor | HidesWithChildren);

    // Hidden views are not laid out.
    w->resize(1300, 720);
    QTRY_COMPARE(w->size(), QSize(1300, 720));
    QCOMPARE(panel->geometry(), QRect(0, 0, 300, 100));

    panel->show();
    for (const QSize size : {QSize(1338, 753), QSize(1920, 1080)}) {
        w->resize(size);
        QTRY_COMPARE(w->size(), size);
        QCOMPARE(panel->geometry(), QRect(size.width() - 300, 0, 300, size.height()));
    }
    // The pointer stays while it shows; full screen hides it once the view is gone.
    w->ZebPlayerHideCursor();
    QVERIFY(!w->m_bCursorHidden);
    w->HideChildrenWindow();
    QVERIFY(panel->isHidden());
    QVERIFY(!w->OverlayShown(panel));
    w->ZebPlayerHideCursor();
    QVERIFY(w->m_bCursorHidden);
    QGuiApplication::restoreOverrideCursor();
    endChild();
}

namespace {

// Every text a label, a button or a tool tip of the window shows, and where it shows it.
QList<QPair<QString, QString>> shownTexts(const QWidget *window) {
    QList<QPair<QString, QString>> texts;
    const auto add = [&](const QWidget *widget, const QString &text) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty()) texts.append({widget->objectName(), trimmed});
    };
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<const QLabel *>(widget)) add(widget, label->text());
        if (auto *button = qobject_cast<const QAbstractButton *>(widget)) add(widget, button->text());
        add(widget, widget->toolTip());
    }
    return texts;
}

// The translations of a language, all contexts, trimmed.
QSet<QString> translationsOf(const QString &language, const QStringList &contexts) {
    QSet<QString> texts;
    for (const QString &context : contexts) {
        const QHash<QString, QString> map = zeb::uitest::translations(language, context);
        for (const QString &text : map) texts.insert(text.trimmed());
    }
    texts.remove(QString());
    return texts;
}

}  // namespace

// Installing a translator re-labels every built view: no text is left in another language.
void TestZebPlayerNavigation::childEveryViewSpeaksTheInstalledLanguage() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    const QStringList languages = {"de", "en", "cs", "sk"};
    QStringList contexts;
    for (const QObject *object : w->findChildren<QObject *>()) contexts << QString::fromLatin1(object->metaObject()->className());
    contexts << QStringLiteral("ZebPlayer") << QStringLiteral("ZebPlayerClass");
    contexts.removeDuplicates();
    QList<QSet<QString>> translated;
    for (const QString &language : languages) translated << translationsOf(language, contexts);

    for (int language = 0; language < languages.size(); ++language) {
        ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
        QCoreApplication::processEvents();
        // Only texts that tell the languages apart: in another language's set and not in this one's.
        QSet<QString> foreign;
        for (int other = 0; other < languages.size(); ++other) {
            if (other != language) foreign += translated[other];
        }
        foreign -= translated[language];
        int ours = 0;
        for (const auto &[name, text] : shownTexts(w)) {
            QVERIFY2(!foreign.contains(text),
                     qPrintable(QStringLiteral("%1 shows \"%2\" in %3").arg(name, text, languages[language])));
            if (translated[language].contains(text)) ++ours;
        }
        QVERIFY2(ours > 50, qPrintable(QStringLiteral("%1 texts of %2").arg(ours).arg(languages[language])));
    }
    endChild();
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    GlobalApplication application(argc, argv);
    TestZebPlayerNavigation test;
    return ::zeb::uitest::run(&test, argc, argv);
}


#include "tst_zebplayer_navigation.moc"
