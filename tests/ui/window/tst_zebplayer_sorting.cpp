// The channel sorting editor in the whole window, on the X display, a child process per case: the
// settings menu's "Channel List" entry opens it beside the menu, an edit reaches the channel list
// panel and the list files when it closes, the sorting switch rebuilds the shown list, the columns
// follow the window's rebuilds and clears, and the editor goes with the window's views at close.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>


#include "ComponentPart.h"
#include "channelsortingview.h"
#include "customchannellist.h"
#include "globalapplication.h"
#include "mainmenu.h"
#include "messagebox.h"
#include "originalchannellist.h"
#include "playlist.h"
#include "programstart.h"
#include "settings.h"
#include "settingview.h"
#include "tst_zebplayer_support.h"
#include "ui_mainmenu.h"
#include "ui_settingview.h"
#include "ui_zebplayer.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

constexpr int kServices = 5;
constexpr int kOverlap = 17;

// The service numbers of a list's entries, by their names ("Channel A" is 0).
QList<int> numbersOf(PlayListDataBase *list) {
    QList<int> numbers;
    for (int i = 0; i < list->GetCount(); ++i) numbers << list->GetItemInfo(i)->pServiceInfo->m_pbServiceName[8] - 'A';
    return numbers;
}

// Frees the entries too; the shown list's pointers to them go with the rebuild that follows.
void emptyList(PlayListDataBase *list) {
    for (int i = list->GetCount() - 1; i >= 0; --i) list->DeleteNodeAndContent(i);
}

}  // namespace

class TestZebPlayerSorting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inChild_data();
    void inChild();
    void childOpenEditCloseAndSwitch();
    void childColumnsFollowTheWindow();
    void childEditsOutliveAFailedSave();
    void childSearchWritesAFailedSave();
    void childListLoadWritesAFailedSave();

private:
    static std::unique_ptr<ZebPlayer> shownWindow();
    // Five services in the all-services list and copies in the custom list, shown; their list
    // files in a folder of the home.
    static void fillLists(ZebPlayer *w);
    static void openEditor(ZebPlayer *w);
    // The custom list file of the list in use.
    static QString customListFile();
    // Puts a folder where the custom list file `json` goes, then moves the panel's first row to its
    // end and closes the panel; true when the failed save was told on screen (the box is hidden again).
    static bool moveWithBlockedSave(ZebPlayer *w, const QString &json);
    // The LCNs of the custom list file's entries, in order.
    static QList<int> storedLcns(const QString &json);
    [[noreturn]] static void endChild();
};

void TestZebPlayerSorting::initTestCase() {
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerSorting::inChild_data() {
    QTest::addColumn<QString>("function");
    for (const char *name :
         {"childOpenEditCloseAndSwitch", "childColumnsFollowTheWindow", "childEditsOutliveAFailedSave",
          "childSearchWritesAFailedSave", "childListLoadWritesAFailedSave"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerSorting::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    QCOMPARE(zeb::uitest::runOnOwnDisplay(function, QStringLiteral("1920x1080"), 240000), 0);
}

void TestZebPlayerSorting::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

std::unique_ptr<ZebPlayer> TestZebPlayerSorting::shownWindow() {
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->move(0, 0);
    window->resize(1338, 753);
    window->ui->stackedWidget->setCurrentWidget(window->ui->ViedeoWidget);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    QTest::qWait(100);
    return window;
}

void TestZebPlayerSorting::fillLists(ZebPlayer *w) {
    const QString folder = zeb::uitest::homePath() + QStringLiteral("/list/");
    QVERIFY(QDir().mkpath(folder));
    ZebPlayerManager::GetInstance()->SetCurrentChannelList(folder);
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    for (int i = 0; i < kServices; ++i) {
        service_info_t service = zeb::uitest::namedService(i);
        service.m_dwLcn = static_cast<u16>(i + 1);
        PlayListDataBase::GetAllServicePlayList()->AddNode(w->NewEntry(service));
        PlayListDataBase::GetCustomPlayList()->AddNode(w->NewEntry(service));
    }
    w->RefreshSortingOriginalColumn();
    w->RefreshSortingCustomColumn();
    w->ZebPlayerCreatePlayList(1);
}

void TestZebPlayerSorting::openEditor(ZebPlayer *w) {
    w->ShowMainMenu();
    QTest::mouseClick(w->m_pMainMenu->ui->SettigBt, Qt::LeftButton);
    QVERIFY(w->OverlayShown(w->m_pSettingView));
    QTest::mouseClick(w->m_pSettingView->ui->ChannelSortBt, Qt::LeftButton);
    QVERIFY(w->OverlayShown(w->m_pChannelSortingView));
}

void TestZebPlayerSorting::childOpenEditCloseAndSwitch() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillLists(w);
    QPointer<ChannelSortingView> editor = w->m_pChannelSortingView;
    QVERIFY(editor && editor->isHidden());
    QCOMPARE(editor, w->findChild<ChannelSortingView *>(QStringLiteral("ChannelSortingView")));

    // Beside the settings menu, to the window's right edge, as tall as the menu; the menu over the
    // strip they share.
    openEditor(w);
    const QRect menu = w->m_pSettingView->geometry();
    const int x = menu.x() + menu.width() - kOverlap;
    QCOMPARE(editor->geometry(), QRect(x, menu.y(), w->width() - x, menu.height()));
    QVERIFY(w->m_pSettingView->ui->ChannelSortBt->isChecked() || w->OverlayShown(w->m_pSettingView));
    QCOMPARE(editor->OriginalList()->count(), kServices);
    QCOMPARE(editor->CustomList()->count(), kServices);
    QCOMPARE(editor->CustomList()->item(0)->text(), QStringLiteral("0001   Channel A"));
    w->resize(1600, 900);
    QTRY_COMPARE(editor->geometry(), QRect(x, menu.y(), 1600 - x, 900));

    // The last row to the top, the first one out: the panel follows when the page closes.
    editor->CustomList()->item(4)->setSelected(true);
    editor->CustomItemsMove(4, QStringLiteral("4|0"));
    qDeleteAll(editor->CustomList()->selectedItems());
    editor->CustomItemsDragOutSlot(QStringLiteral("1"));
    QVERIFY(w->m_bCustomListChanged);
    QCOMPARE(numbersOf(PlayListDataBase::GetCustomPlayList()), (QList<int>{4, 1, 2, 3}));
    // A click on the settings menu closes its child views.
    QTest::mouseClick(w->m_pSettingView, Qt::LeftButton, {}, QPoint(10, w->m_pSettingView->height() - 10));
    QVERIFY(!w->OverlayShown(editor));
    QVERIFY(!w->m_bCustomListChanged);
    QCOMPARE(w->m_pPlayList->ListView()->count(), 4);
    QCOMPARE(QByteArray(w->m_pPlayList->GetServiceInfo(0)->m_pbServiceName), QByteArray("Channel E"));
    // The files hold the new order.
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        emptyList(PlayListDataBase::GetCustomPlayList());
        ZebPlayerManager::GetInstance()->ReadCustomPlayList();
        QCOMPARE(numbersOf(PlayListDataBase::GetCustomPlayList()), (QList<int>{4, 1, 2, 3}));
        emptyList(PlayListDataBase::GetDeletePlayList());
        ZebPlayerManager::GetInstance()->ReadDeletePlayList();
        QCOMPARE(numbersOf(PlayListDataBase::GetDeletePlayList()), (QList<int>{0}));
        w->ZebPlayerCreatePlayList(1);
    }

    // The switch: NO shows all services, YES the custom list again.
    openEditor(w);
    editor->findChild<QRadioButton *>(QStringLiteral("NoRadioButton"))->setChecked(true);
    QCOMPARE(w->m_ePlayListType, 0);
    QVERIFY(!editor->IsSortingActive());
    QCOMPARE(numbersOf(PlayListDataBase::GetCurrentPlayList()), (QList<int>{0, 1, 2, 3, 4}));
    editor->findChild<QRadioButton *>(QStringLiteral("YesRadioButton"))->setChecked(true);
    QCOMPARE(w->m_ePlayListType, 1);
    QVERIFY(editor->IsSortingActive());
    QCOMPARE(numbersOf(PlayListDataBase::GetCurrentPlayList()), (QList<int>{4, 1, 2, 3}));

    // The language switch reaches the open page.
    w->SetOSDLanguage(0);
    QCOMPARE(editor->findChild<QLabel *>(QStringLiteral("CustomChannelLabel"))->text(), QStringLiteral("Eigene Senderliste"));
    w->SetOSDLanguage(1);

    // Closing the window's views deletes the page, which writes its switch; the window goes on
    // without it.
    w->ZebPlayerClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    QCOMPARE(GlobalApplication::Instance()->RegisteredCustomChannelList(), nullptr);
    QVERIFY(ZebPlayerManager::GetInstance()->GetCurrentChannelList().size() > 0);
    QCOMPARE(Settings::Get()->value(QStringLiteral("ChannelSorting/Activate")).toString(), QStringLiteral("true"));
    w->ShowChannelSortingView();
    w->HideChannelSortingView();
    w->ClearAllPlayLists();
    endChild();
}

void TestZebPlayerSorting::childColumnsFollowTheWindow() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillLists(w);
    ChannelSortingView *editor = w->m_pChannelSortingView;
    QCOMPARE(editor->OriginalList()->count(), kServices);
    // A rebuild from the middleware's (empty) service list refills both columns from the lists.
    w->CreateChannelList(3);
    QCOMPARE(editor->OriginalList()->count(), 0);
    QCOMPARE(editor->CustomList()->count(), PlayListDataBase::GetCustomPlayList()->GetCount());
    // A reset for a new scan empties both.
    w->ClearAllPlayLists();
    QCOMPARE(editor->CustomList()->count(), 0);
    QCOMPARE(editor->OriginalList()->count(), 0);
    endChild();
}

// The custom list cannot be written (a folder stands where its file goes): closing the panel after a
// row move and closing the editor after an edit both say so on screen, and once the way is free the
// program's close writes both edits.
void TestZebPlayerSorting::childEditsOutliveAFailedSave() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillLists(w);
    const QString json = customListFile();
    QVERIFY(moveWithBlockedSave(w, json));

    openEditor(w);
    w->m_pChannelSortingView->CustomItemsDragOutSlot(QStringLiteral("0"));
    w->HideChannelSortingView();
    QVERIFY(w->SaveFailedBox->isVisible());

    QVERIFY(QDir(json).removeRecursively());
    ZebPlayerManager::DestroyInstance();
    // Channel A moved to the end, then Channel B dragged out.
    QCOMPARE(storedLcns(json), (QList<int>{3, 4, 5, 1}));
    endChild();
}

// A row move whose save failed is written when a channel search starts, once the way is free: the
// search empties the lists, so the close no longer has the move to write.
void TestZebPlayerSorting::childSearchWritesAFailedSave() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillLists(w);
    const QString json = customListFile();
    QCOMPARE(storedLcns(json), (QList<int>{1, 2, 3, 4, 5}));
    QVERIFY(moveWithBlockedSave(w, json));

    QVERIFY(QDir(json).removeRecursively());
    w->AutoSearchSearchBtClicked();
    QCOMPARE(PlayListDataBase::GetCustomPlayList()->GetCount(), 0);
    QCOMPARE(storedLcns(json), (QList<int>{2, 3, 4, 5, 1}));
    endChild();
}

// The same when another named list is loaded: the edit belongs to the list in use before it.
void TestZebPlayerSorting::childListLoadWritesAFailedSave() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillLists(w);
    const QString json = customListFile();
    QVERIFY(moveWithBlockedSave(w, json));

    QVERIFY(QDir(json).removeRecursively());
    w->LoadPlayListChannelListPro(QStringLiteral("another list"));
    QCOMPARE(storedLcns(json), (QList<int>{2, 3, 4, 5, 1}));
    endChild();
}

QString TestZebPlayerSorting::customListFile() {
    return ZebPlayerManager::GetInstance()->GetCurrentChannelList() + QStringLiteral("CustomPlayList.json");
}

bool TestZebPlayerSorting::moveWithBlockedSave(ZebPlayer *w, const QString &json) {
    if (!QFile::remove(json) || !QDir().mkpath(json + QStringLiteral("/in-the-way"))) return false;
    w->ShowPlayerListView();
    w->m_pPlayList->ItemMove(0, 4);
    w->HidePlayerListView();
    if (!w->SaveFailedBox || !w->SaveFailedBox->isVisible()) return false;
    w->SaveFailedBox->hide();
    return true;
}

QList<int> TestZebPlayerSorting::storedLcns(const QString &json) {
    QFile file(json);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonArray entries =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("PlaylistItemInfo")).toArray();
    QList<int> lcns;
    for (const QJsonValue &entry : entries) {
        lcns << entry.toObject().value(QStringLiteral("pChannelsItem")).toObject().value(QStringLiteral("lcnData")).toInt();
    }
    return lcns;
}

int main(int argc, char **argv) {
    zeb::uitest::prepareEnvironment();
    GlobalApplication application(argc, argv);
    TestZebPlayerSorting test;
    return zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_sorting.moc"
