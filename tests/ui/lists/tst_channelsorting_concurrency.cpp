// The channel sorting editor's edits against the two other users of g_PlayListMutex: the running
// programme refresher, which writes every shown entry's programme texts, and a thread that rebuilds
// the shown list from the custom list every 50 ms, as the window's rebuild does. Meant for the
// ThreadSanitizer build, where a race is a report; the main thread's waits on the mutex are printed.

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "channelsortingview.h"
#include "customchannellist.h"
#include "dt_clock.h"
#include "epg.h"
#include "epg_time.h"
#include "originalchannellist.h"
#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "refreshepgdatethread.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

constexpr int kServices = 40;
constexpr int kEdits = 1000;
constexpr auto kRebuildPeriod = std::chrono::milliseconds(50);
constexpr int kStopWaitMs = 10000;
// The edits go on until both others have worked among them this often.
constexpr int kMinPasses = 2;
constexpr int kMinRebuilds = 20;
constexpr int kEditPauseMs = 2;

PlayListDataBase *allServices() { return PlayListDataBase::GetAllServicePlayList(); }
PlayListDataBase *customList() { return PlayListDataBase::GetCustomPlayList(); }
PlayListDataBase *shownList() { return PlayListDataBase::GetCurrentPlayList(); }

// The shown list rebuilt from the custom list under the mutex, every period, until stopped.
class Rebuilder {
public:
    Rebuilder()
        : m_thread([this] {
              while (!m_stop) {
                  {
                      std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
                      shownList()->ClearNode();
                      shownList()->AddNodes(*customList()->GetNodeList());
                      ++m_rebuilds;
                  }
                  std::this_thread::sleep_for(kRebuildPeriod);
              }
          }) {}
    ~Rebuilder() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    int rebuilds() const { return m_rebuilds; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_rebuilds{0};
    std::thread m_thread;
};

// How long the main thread waits for the mutex now.
qint64 waitNs() {
    QElapsedTimer timer;
    timer.start();
    g_PlayListMutex.lock();
    const qint64 waited = timer.nsecsElapsed();
    g_PlayListMutex.unlock();
    return waited;
}

}  // namespace

class TestChannelSortingConcurrency : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void editsBesideTheRefresherAndARebuild();
};

void TestChannelSortingConcurrency::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    static QByteArray directory = (zeb::uitest::homePath() + QStringLiteral("/epg/")).toUtf8();
    QDir().mkpath(QString::fromUtf8(directory));
    DB_SetDatabaseFilePath(directory.constData());
    const KS_WallTime_t now{2024, 3, 10, 0, 12, 0, 0};
    dt_set_local_time(&now);
    QCOMPARE(EPG_Init(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromUtf8(directory) + QStringLiteral(DB_FILE_NAME)), 10000);
}

void TestChannelSortingConcurrency::cleanupTestCase() {
    shownList()->ClearNode();
    for (PlayListDataBase *list : {customList(), allServices(), PlayListDataBase::GetDeletePlayList()}) {
        zeb::uitest::releaseAll(list);
    }
    ZebPlayerManager::DestroyInstance();
    PlayListDataBase::DestroyPlayLists();
    Settings::Close();
}

// Drag-outs, drops back from the left column and moves in turn, as the columns report them. Every
// edit frees or adds entries the refresher may be writing and the rebuild may be copying.
void TestChannelSortingConcurrency::editsBesideTheRefresherAndARebuild() {
    for (int n = 0; n < kServices; ++n) {
        zeb::uitest::EntrySpec spec;
        spec.name = QByteArray("S") + QByteArray::number(n);
        spec.serviceId = static_cast<u16>(n + 1);
        spec.lcn = static_cast<u16>(n + 1);
        allServices()->AddNode(zeb::uitest::makeEntry(spec));
        PlaylistItemInfo *copy = zeb::uitest::makeEntry(spec);
        customList()->AddNode(copy);
        shownList()->AddNode(copy);
    }
    ChannelSortingView view;
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        view.RefreshOriginalList();
        view.RefreshCustomList();
    }
    CustomChannelList *rows = view.CustomList();

    RefreshEpgDateThread refresher;
    int passes = 0;
    connect(&refresher, &RefreshEpgDateThread::UpdateEpgInfoSucceed, this, [&passes] { ++passes; }, Qt::QueuedConnection);
    refresher.start();
    Rebuilder rebuilder;
    std::vector<qint64> waits;
    int edit = 0;
    for (; edit < kEdits || passes < kMinPasses || rebuilder.rebuilds() < kMinRebuilds; ++edit) {
        refresher.RequestUpdateEpgInfo(0, 0, 0);
        waits.push_back(waitNs());
        const int count = rows->count();
        const int row = (edit * 7) % count;
        switch (edit % 3) {
        case 0:
            view.CustomItemsDragOutSlot(QString::number(row));
            break;
        case 1: {
            // The service dragged out last time goes back in from the left column.
            int missing = -1;
            {
                std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
                for (int i = 0; i < allServices()->GetCount() && missing < 0; ++i) {
                    if (!view.IsInCustomList(allServices()->GetItemInfo(i))) missing = i;
                }
            }
            view.DragItemFromOriToCustom(QStringLiteral("%1|%2").arg(missing).arg(row));
            break;
        }
        default:
            // The moved rows are inserted at the target; the view takes the selected originals
            // away as the move ends.
            if (row > 0) {
                rows->clearSelection();
                rows->item(row)->setSelected(true);
                view.CustomItemsMove(row, QStringLiteral("%1|0").arg(row));
                qDeleteAll(rows->selectedItems());
            }
            break;
        }
        QTest::qWait(kEditPauseMs);
    }
    rebuilder.stop();
    refresher.SetStop(true);
    QVERIFY(refresher.wait(kStopWaitMs));

    std::sort(waits.begin(), waits.end());
    const double toMs = 1e-6;
    qInfo("main thread's wait on the list mutex: median %.3f ms, 99th %.3f ms, max %.3f ms over %d edits, %d rebuilds, %d passes",
          double(waits[waits.size() / 2]) * toMs, double(waits[waits.size() * 99 / 100]) * toMs,
          double(waits.back()) * toMs, edit, rebuilder.rebuilds(), passes);

    // Rows = custom list = shown list, entry for entry; each service either in the custom list or
    // in the deleted list.
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    QCOMPARE(rows->count(), customList()->GetCount());
    QCOMPARE(shownList()->GetCount(), customList()->GetCount());
    for (int i = 0; i < rows->count(); ++i) {
        const PlaylistItemInfo *entry = customList()->GetItemInfo(i);
        QCOMPARE(rows->item(i)->text(), OriginalChannelList::RowText(entry->pChannelsItem, entry->pServiceInfo));
        QCOMPARE(shownList()->GetItemInfo(i), entry);
    }
    for (int i = 0; i < allServices()->GetCount(); ++i) {
        PlaylistItemInfo *service = allServices()->GetItemInfo(i);
        QVERIFY(view.IsInCustomList(service) != PlayListDataBase::GetDeletePlayList()->IsNodeExist(service));
    }
}

ZEB_QTEST_MAIN(TestChannelSortingConcurrency)
#include "tst_channelsorting_concurrency.moc"
