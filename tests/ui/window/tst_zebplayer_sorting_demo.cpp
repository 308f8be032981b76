// The channel sorting editor's edits across restarts, in the whole program on the virtual stick
// serving the demo set with its scan stored. A first child opens SETTINGS, "Channel List", edits the
// custom list and ends either killed (SIGKILL) after the page closed, or with a normal quit while
// the page is still open; a second child starts on the same files and reports the channel list
// panel's rows, the editor's rows and what a Return on the panel's first row plays. The big list is
// a generated list file of 1200 services that the start loads through the scan task's list load.
// Each child runs on an X server of its own.

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <cstring>

#include "ComponentPart.h"
#include "channelsortingview.h"
#include "customchannellist.h"
#include "dvbtext.h"
#include "globalapplication.h"
#include "initialview.h"
#include "mainmenu.h"
#include "originalchannellist.h"
#include "playlist.h"
#include "playlistdatabase.h"
#include "programstart.h"
#include "settingview.h"
#include "tst_menus_support.h"
#include "tst_zebplayer_demo.h"
#include "tst_zebplayer_support.h"
#include "ui_mainmenu.h"
#include "ui_settingview.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebplayer.h"

namespace {

using zeb::uitest::MiddlewareReports;
using zeb::uitest::waitFor;

constexpr int kStickWaitMs = 20000;
constexpr int kLoadWaitMs = 120000;
constexpr int kPlayWaitMs = 60000;
constexpr int kChildTimeoutMs = 400000;
constexpr int kBigListServices = 1200;
constexpr int kBigListMovedRow = 1100;
// The service ids of the generated list start here, clear of the demo set's.
constexpr u16 kBigListFirstId = 0x1000;
// What the child does, how it ends, and which list the parent stored.
constexpr const char *kEditVariable = "ZEB_SORTING_EDIT";
constexpr const char *kEndVariable = "ZEB_SORTING_END";
constexpr const char *kServicesVariable = "ZEB_SORTING_SERVICES";
constexpr char kNameSeparator = '|';

// Where storeDemoList puts the list in use.
QString storedListFolder() {
    return zeb::uitest::menus::dataFolder() + QStringLiteral("ChannelList/2026_01_02_03_04_05_006/");
}

QString serviceName(const service_info_t *service) {
    return DvbStringToQString(service->m_pbServiceName, int(qstrnlen(service->m_pbServiceName, SERVICE_NAME_MAX)));
}

QStringList namesOf(PlayListDataBase *list) {
    QStringList names;
    for (int i = 0; i < list->GetCount(); ++i) names << serviceName(list->GetItemInfo(i)->pServiceInfo);
    return names;
}

// A column's row texts ("0007   Zeb Drei") down to the names.
QStringList rowNames(QListWidget *column) {
    QStringList names;
    for (int i = 0; i < column->count(); ++i) names << column->item(i)->text().section(QStringLiteral("   "), 1);
    return names;
}

QString joined(const QStringList &names) { return names.join(QLatin1Char(kNameSeparator)); }

// The demo set's list file with its first service copied into `count` services of their own ids,
// LCNs and names ("Big 0001" …), as the scan task would have stored them.
QByteArray bigListFile(const QByteArray &demoFile, int count) {
    constexpr int kHeader = 12;
    constexpr int kRecord = kHeader + int(sizeof(service_info_t));
    if (demoFile.size() < kHeader + kRecord) return {};
    service_info_t model;
    std::memcpy(&model, demoFile.constData() + kHeader + kHeader, sizeof model);
    const auto word = [](u32 value) { return QByteArray(reinterpret_cast<const char *>(&value), sizeof value); };
    QByteArray file = word(1) + word(u32(count * kRecord)) + word(0);
    for (int i = 0; i < count; ++i) {
        service_info_t service = model;
        service.m_stService.m_dwServiceId = u16(kBigListFirstId + i);
        service.m_dwLcn = u16(i + 1);
        std::memset(service.m_pbServiceName, 0, SERVICE_NAME_MAX);
        const QByteArray name = QStringLiteral("Big %1").arg(i + 1, 4, 10, QLatin1Char('0')).toLatin1();
        std::memcpy(service.m_pbServiceName, name.constData(), size_t(name.size()));
        service.m_bSerNameLen = u8(name.size());
        file += word(2) + word(u32(sizeof service)) + word(0);
        file += QByteArray(reinterpret_cast<const char *>(&service), sizeof service);
    }
    return file;
}

}  // namespace

class TestZebPlayerSortingDemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void editKeptAcrossRestart_data();
    void editKeptAcrossRestart();
    void childEdit();
    void childAfterRestart();

private:
    // Started on the stored list until the panel holds `services` entries (0: any) and the
    // first-run page is left.
    static bool startProgram(std::unique_ptr<ZebPlayer> &window, int services);
    static bool openEditor(ZebPlayer *w);
    static void closeProgram(std::unique_ptr<ZebPlayer> &window);
    // The edit named by the environment, done as the editor's drags report it; the custom list's
    // names after it.
    static QStringList edit(ChannelSortingView *editor);
    static int rowOf(QListWidget *column, const QString &name);
    static bool playsOnReturn(ZebPlayer *w, unsigned serviceId);
    [[noreturn]] static void endChild();
};

void TestZebPlayerSortingDemo::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerSortingDemo::editKeptAcrossRestart_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("services");
    // "killed": the page closed, then SIGKILL; "quit": a normal quit with the page open.
    QTest::newRow("Zeb Drei to the top, page closed, killed") << "top" << "killed" << 0;
    QTest::newRow("Zeb Drei to the top, quit with the page open") << "top" << "quit" << 0;
    QTest::newRow("Zeb Zwei dragged out, page closed, killed") << "out" << "killed" << 0;
    QTest::newRow("1200 services, row 1100 to the top, page closed, killed") << "row" << "killed" << kBigListServices;
}

void TestZebPlayerSortingDemo::editKeptAcrossRestart() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, edit);
    QFETCH(QString, end);
    QFETCH(int, services);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    const QString demoList = QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt");
    QVERIFY(zeb::uitest::menus::storeDemoList(demoList));
    {
        QSettings settings(zeb::uitest::menus::configFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("ChannelSorting/Activate"), true);
    }
    if (services > 0) {
        QVERIFY(zeb::uitest::writeFile(storedListFolder() + QStringLiteral("channellist.txt"),
                                       bigListFile(zeb::uitest::readFile(demoList), services)));
    }
    qputenv(kEditVariable, edit.toLatin1());
    qputenv(kEndVariable, end.toLatin1());
    qputenv(kServicesVariable, QByteArray::number(services));
    QFile::remove(zeb::uitest::childReportFile());
    const int edited = zeb::uitest::runOnOwnDisplay(QStringLiteral("childEdit"), QStringLiteral("1920x1080"), kChildTimeoutMs);
    const QMap<QString, QString> before = zeb::uitest::readChildReport();
    QVERIFY2(before.value(QStringLiteral("edited")) == QLatin1String("1"), "the edit did not finish");
    // SIGKILL shows as a crash.
    QCOMPARE(edited, end == QLatin1String("killed") ? -2 : 0);
    const QStringList expected = before.value(QStringLiteral("custom")).split(QLatin1Char(kNameSeparator));

    QFile::remove(zeb::uitest::childReportFile());
    const int restarted =
        zeb::uitest::runOnOwnDisplay(QStringLiteral("childAfterRestart"), QStringLiteral("1920x1080"), kChildTimeoutMs);
    const QMap<QString, QString> after = zeb::uitest::readChildReport();
    QCOMPARE(restarted, 0);
    QCOMPARE(after.value(QStringLiteral("panel")).split(QLatin1Char(kNameSeparator)), expected);
    QCOMPARE(after.value(QStringLiteral("custom")).split(QLatin1Char(kNameSeparator)), expected);
    QCOMPARE(after.value(QStringLiteral("first")), before.value(QStringLiteral("first")));
    if (edit == QLatin1String("top")) {
        QCOMPARE(expected.first(), QStringLiteral("Zeb Drei"));
        QCOMPARE(after.value(QStringLiteral("playsOnReturn")), QStringLiteral("1"));
    } else if (edit == QLatin1String("out")) {
        QVERIFY(!expected.contains(QStringLiteral("Zeb Zwei")));
        QVERIFY(after.value(QStringLiteral("original")).contains(QStringLiteral("Zeb Zwei")));
    } else {
        QCOMPARE(expected.first(), QStringLiteral("Big %1").arg(kBigListMovedRow + 1, 4, 10, QLatin1Char('0')));
        QCOMPARE(after.value(QStringLiteral("originalRows")).toInt(), services);
        QCOMPARE(after.value(QStringLiteral("customRows")).toInt(), services);
    }
}

bool TestZebPlayerSortingDemo::startProgram(std::unique_ptr<ZebPlayer> &window, int services) {
    qputenv("ZEB_REACHABILITY_HOST", "127.0.0.1");
    if (vstick_configure(ZEB_DEMO_FOLDER) != 0) return false;
    vstick_set_reset_absence_ms(100);
    char name[] = "tst_zebplayer_sorting_demo";
    char *argv[] = {name, nullptr};
    if (ProgramStart(1, argv, window) != 0) return false;
    MiddlewareReports::attach();
    ZebPlayer *w = window.get();
    if (!waitFor([&] { return w->StickState() == 2; }, kStickWaitMs)) return false;
    const auto loaded = [services] {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        const int count = PlayListDataBase::GetAllServicePlayList()->GetCount();
        return services > 0 ? count == services : count > 0;
    };
    if (!waitFor(loaded, kLoadWaitMs)) return false;
    w->WelcomeGetStartPro();
    if (!waitFor([&] { return !w->OverlayShown(w->m_pInitialView); }, 5000)) return false;
    w->showNormal();
    w->move(0, 0);
    w->resize(1338, 753);
    return QTest::qWaitForWindowExposed(w);
}

bool TestZebPlayerSortingDemo::openEditor(ZebPlayer *w) {
    w->ShowMainMenu();
    QTest::mouseClick(w->m_pMainMenu->ui->SettigBt, Qt::LeftButton);
    if (!w->OverlayShown(w->m_pSettingView)) return false;
    QTest::mouseClick(w->m_pSettingView->ui->ChannelSortBt, Qt::LeftButton);
    return w->OverlayShown(w->m_pChannelSortingView);
}

void TestZebPlayerSortingDemo::closeProgram(std::unique_ptr<ZebPlayer> &window) {
    QTimer::singleShot(0, window.get(), &QWidget::close);
    qApp->exec();
    ProgramStop(window);
}

void TestZebPlayerSortingDemo::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

int TestZebPlayerSortingDemo::rowOf(QListWidget *column, const QString &name) { return rowNames(column).indexOf(name); }

QStringList TestZebPlayerSortingDemo::edit(ChannelSortingView *editor) {
    CustomChannelList *custom = editor->CustomList();
    const QString what = qEnvironmentVariable(kEditVariable);
    if (what == QLatin1String("out")) {
        const int row = rowOf(custom, QStringLiteral("Zeb Zwei"));
        if (row >= 0) editor->CustomItemsDragOutSlot(QString::number(row));
    } else {
        const int row = what == QLatin1String("top") ? rowOf(custom, QStringLiteral("Zeb Drei")) : kBigListMovedRow;
        if (row > 0 && row < custom->count()) {
            // A drag within the column: the moved rows are inserted at the target, and the view
            // takes the selected originals away as the move ends.
            custom->clearSelection();
            custom->item(row)->setSelected(true);
            editor->CustomItemsMove(row, QStringLiteral("%1|0").arg(row));
            qDeleteAll(custom->selectedItems());
        }
    }
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    return namesOf(PlayListDataBase::GetCustomPlayList());
}

void TestZebPlayerSortingDemo::childEdit() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window, qEnvironmentVariableIntValue(kServicesVariable)));
    ZebPlayer *w = window.get();
    QVERIFY(openEditor(w));
    ChannelSortingView *editor = w->m_pChannelSortingView;
    const QStringList before = rowNames(editor->CustomList());
    const QStringList custom = edit(editor);
    QVERIFY(custom != before);
    QCOMPARE(rowNames(editor->CustomList()), custom);
    const bool kill = qEnvironmentVariable(kEndVariable) == QLatin1String("killed");
    if (kill) {
        // A click on the settings menu closes the page, which rebuilds and saves the lists.
        QTest::mouseClick(w->m_pSettingView, Qt::LeftButton, {}, QPoint(10, w->m_pSettingView->height() - 10));
        QVERIFY(!w->OverlayShown(editor));
        QCOMPARE(namesOf(PlayListDataBase::GetCurrentPlayList()), custom);
    }
    zeb::uitest::writeChildReport({{QStringLiteral("edited"), QStringLiteral("1")},
                                   {QStringLiteral("custom"), joined(custom)},
                                   {QStringLiteral("first"), custom.value(0)}});
    if (kill) ::raise(SIGKILL);
    closeProgram(window);
    endChild();
}

bool TestZebPlayerSortingDemo::playsOnReturn(ZebPlayer *w, unsigned serviceId) {
    // Something else first: a Return on the service that plays starts nothing new.
    w->ShowPlayerListView();
    PlayListView *list = w->m_pPlayList->ListView();
    if (list->count() < 2) return false;
    const size_t zapped = MiddlewareReports::decoderStarts().size();
    list->setCurrentRow(1);
    QTest::keyRelease(list, Qt::Key_Return);
    waitFor([&] { return MiddlewareReports::decoderStarts().size() > zapped; }, kPlayWaitMs);
    const size_t from = MiddlewareReports::decoderStarts().size();
    list->setCurrentRow(0);
    QTest::keyRelease(list, Qt::Key_Return);
    DecoderEsInfo_t started;
    return MiddlewareReports::waitForStart(serviceId, from, kPlayWaitMs, &started);
}

void TestZebPlayerSortingDemo::childAfterRestart() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startProgram(window, qEnvironmentVariableIntValue(kServicesVariable)));
    ZebPlayer *w = window.get();
    QStringList panel;
    for (int i = 0; i < w->m_pPlayList->ListView()->count(); ++i) panel << serviceName(w->m_pPlayList->GetServiceInfo(unsigned(i)));
    QVERIFY(openEditor(w));
    ChannelSortingView *editor = w->m_pChannelSortingView;
    QMap<QString, QString> report{{QStringLiteral("panel"), joined(panel)},
                                  {QStringLiteral("custom"), joined(rowNames(editor->CustomList()))},
                                  {QStringLiteral("original"), joined(rowNames(editor->OriginalList()))},
                                  {QStringLiteral("customRows"), QString::number(editor->CustomList()->count())},
                                  {QStringLiteral("originalRows"), QString::number(editor->OriginalList()->count())},
                                  {QStringLiteral("first"), panel.value(0)}};
    if (panel.value(0) == QLatin1String("Zeb Drei")) {
        const QList<zeb::uitest::DemoService> demo = zeb::uitest::demoServices(QStringLiteral(ZEB_DEMO_INI));
        unsigned id = 0;
        for (const zeb::uitest::DemoService &service : demo) {
            if (service.name == panel.value(0)) id = service.id;
        }
        QTest::mouseClick(w->m_pSettingView, Qt::LeftButton, {}, QPoint(10, w->m_pSettingView->height() - 10));
        w->HideSettingView();
        report.insert(QStringLiteral("playsOnReturn"), QString::number(id != 0 && playsOnReturn(w, id)));
    }
    zeb::uitest::writeChildReport(report);
    closeProgram(window);
    endChild();
}

int main(int argc, char **argv) {
    zeb::uitest::prepareEnvironment();
    SetProgramSurfaceFormat();
    GlobalApplication application(argc, argv);
    TestZebPlayerSortingDemo test;
    return zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_sorting_demo.moc"
