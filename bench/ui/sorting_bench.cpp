// The channel sorting editor with 1000 services in each column (run under xvfb-run): opening it
// (shown, the right column refilled, as the window's show slot does) until the right column has
// painted, against two bare QListWidgets given the same 1000 texts each and shown until painted;
// and moving row 2 onto row 20 of the right column (the editor's move, then the originals' removal
// that ends the drag) until painted, against takeItem/insertItem on a bare QListWidget. The two
// kinds alternate in one window; medians of 9.

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstring>
#include <mutex>
#include <vector>

#include "bench_report.h"
#include "channelsortingview.h"
#include "customchannellist.h"
#include "ks_task.h"
#include "originalchannellist.h"
#include "paint_timing.h"
#include "playlistdatabase.h"
#include "zebplayermanager.h"

namespace {

// Ids and channel numbers are n + 1 narrowed to u16, so they stay distinct and nonzero only up to
// 65535 services. It must also exceed kTargetRow, or the move has no such row.
constexpr int kServices = 1000;
constexpr int kRuns = 9;
constexpr int kMovedRow = 2;
constexpr int kTargetRow = 20;

// Copies one byte more than size(): QByteArray keeps a terminating zero after its data, so
// "Channel 7" copies 10 bytes and the result is a C string.
char *textOf(const QByteArray &bytes) {
    auto *text = static_cast<char *>(KS_Malloc(bytes.size() + 1));
    std::memcpy(text, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return text;
}

// Builds one list entry on the heap; whoever takes it must see to its deletion. For n = 0 the name
// is "Channel 0", while the id and both channel numbers are 1.
PlaylistItemInfo *entryOf(int n) {
    const QByteArray name = "Channel " + QByteArray::number(n);
    auto *service = new service_info_t{};
    service->m_stService.m_dwServiceId = static_cast<u16>(n + 1);
    service->m_dwLcn = static_cast<u16>(n + 1);
    // The name goes in without a terminator: its length travels in m_bSerNameLen, and the braces
    // above have already zeroed the rest of the struct.
    std::memcpy(service->m_pbServiceName, name.constData(), static_cast<size_t>(name.size()));
    service->m_bSerNameLen = static_cast<u8>(name.size());
    auto *channel = new ChannelsItem{};
    channel->lcnData = n + 1;
    channel->channelsName = textOf(name);
    channel->eventName = SharedEmptyText();
    channel->startTimeChr = SharedEmptyText();
    channel->endTimeChr = SharedEmptyText();
    return new PlaylistItemInfo{service, channel};
}

}  // namespace

int main(int argc, char **argv) {
    // Declared before the application so that it is destroyed after it, and the folder outlives
    // everything that may still write there. The variables are set before Qt and the manager
    // start, so paths derived from them land in this folder.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    QApplication application(argc, argv);
    ZebPlayerManager::GetInstance()->Init();

    QStringList texts;
    for (int n = 0; n < kServices; ++n) {
        PlayListDataBase::GetAllServicePlayList()->AddNode(entryOf(n));
        PlaylistItemInfo *entry = entryOf(n);
        // The custom and current lists hold the same pointer, while the all-services list has an
        // entry of its own. The clean-up at the end depends on this.
        PlayListDataBase::GetCustomPlayList()->AddNode(entry);
        PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
        texts << OriginalChannelList::RowText(entry->pChannelsItem, entry->pServiceInfo);
    }

    QWidget window;
    window.resize(1400, 800);
    window.show();
    auto *editor = new ChannelSortingView(&window);
    // The editor is deleted by hand below, so a close must not delete it first.
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    editor->setGeometry(0, 0, 700, 800);
    editor->hide();
    {
        // The left column is filled once, outside the timings; each timed opening refills the
        // right one only.
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        editor->RefreshOriginalList();
    }
    auto *bareLeft = new QListWidget(&window);
    auto *bareRight = new QListWidget(&window);
    bareLeft->setGeometry(700, 0, 350, 800);
    bareRight->setGeometry(1050, 0, 350, 800);
    bareLeft->hide();
    bareRight->hide();
    zeb::bench::TreePaintCounter editorPaints(editor->CustomList());
    zeb::bench::TreePaintCounter barePaints(bareRight);

    std::vector<double> open, bareOpen, move, bareMove;
    for (int run = 0; run < kRuns; ++run) {
        open.push_back(zeb::bench::untilPainted(editorPaints, [&] {
            editor->show();
            // The guard ends with the lambda, so the lock is no longer held once the lambda has
            // returned.
            std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
            editor->RefreshCustomList();
        }));
        move.push_back(zeb::bench::untilPainted(editorPaints, [&] {
            CustomChannelList *rows = editor->CustomList();
            // With only the moved row selected, the deletion below is aimed at the dragged
            // original. Deleting a QListWidgetItem also takes it out of its widget.
            rows->clearSelection();
            rows->item(kMovedRow)->setSelected(true);
            editor->CustomItemsMove(kMovedRow, QStringLiteral("%1|%2").arg(kMovedRow).arg(kTargetRow));
            qDeleteAll(rows->selectedItems());
        }));
        editor->hide();
        bareOpen.push_back(zeb::bench::untilPainted(barePaints, [&] {
            // Clearing first keeps each list at 1000 rows instead of growing per run, and undoes
            // the previous run's move.
            bareLeft->clear();
            bareRight->clear();
            bareLeft->addItems(texts);
            bareRight->addItems(texts);
            bareLeft->show();
            bareRight->show();
        }));
        bareMove.push_back(zeb::bench::untilPainted(barePaints, [&] {
            // takeItem shifts the later rows up by one, so old row 20 is at 19 when the item goes
            // in at 20, directly below it.
            QListWidgetItem *item = bareRight->takeItem(kMovedRow);
            bareRight->insertItem(kTargetRow, item);
        }));
        bareLeft->hide();
        bareRight->hide();
    }

    const double openMs = zeb::bench::median(open);
    const double bareOpenMs = zeb::bench::median(bareOpen);
    const double moveMs = zeb::bench::median(move);
    const double bareMoveMs = zeb::bench::median(bareMove);
    zeb::bench::report("sorting_open_ms", openMs, "ms");
    zeb::bench::report("bare_listwidgets_open_ms", bareOpenMs, "ms");
    // A ratio of the two medians, not a median of per-run ratios.
    zeb::bench::report("sorting_open_ratio", openMs / bareOpenMs, "x");
    zeb::bench::report("sorting_move_ms", moveMs, "ms");
    zeb::bench::report("bare_listwidget_move_ms", bareMoveMs, "ms");
    zeb::bench::report("sorting_move_ratio", moveMs / bareMoveMs, "x");

    delete editor;
    // The current list is emptied without asking for its contents to be deleted, since the custom
    // list deletes those same entries below.
    PlayListDataBase::GetCurrentPlayList()->ClearNode();
    for (PlayListDataBase *list : {PlayListDataBase::GetCustomPlayList(), PlayListDataBase::GetAllServicePlayList()}) {
        // Runs from the last index down, so a removal cannot shift the entries still to be
        // deleted.
        for (int i = list->GetCount() - 1; i >= 0; --i) list->DeleteNodeAndContent(i);
    }
    ZebPlayerManager::DestroyInstance();
    return 0;
}
