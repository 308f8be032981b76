// Rebuilding the shown channel list panel: PlayList::Refresh replacing 500 rows until the list's
// viewport has painted, next to a bare QListView whose QStringListModel is reset to the same 500
// names until it has painted. Median of 9 refreshes; the bare reset, a few milliseconds that the
// scheduler's noise moves by half, takes the median of 45. Five bare resets follow each refresh.

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ComponentPart.h"
#include "bench_report.h"
#include "ks_task.h"
#include "playlist.h"
#include "playlistdatabase.h"
#include "zebplayermanager.h"

namespace {

constexpr int kRows = 500;
constexpr int kRuns = 9;
constexpr int kBareRuns = 45;

char *textOf(const QByteArray &bytes) {
    auto *text = static_cast<char *>(KS_Malloc(static_cast<u32>(bytes.size()) + 1));
    std::memcpy(text, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return text;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Milliseconds from fn() until the viewport has painted once more.
template <typename Fn>
double untilPainted(QWidget *viewport, PaintCounter &counter, Fn &&fn) {
    QApplication::processEvents();
    const int before = counter.paints;
    QElapsedTimer timer;
    timer.start();
    fn();
    viewport->update();
    while (counter.paints == before) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    QApplication application(argc, argv);
    ZebPlayerManager::GetInstance()->Init();

    QStringList names;
    for (int i = 0; i < kRows; ++i) {
        const QByteArray name = "Channel " + QByteArray::number(i);
        names << QString::fromLatin1(name);
        auto *service = new service_info_t{};
        service->m_stService.m_dwServiceId = static_cast<u16>(i + 1);
        std::memcpy(service->m_pbServiceName, name.constData(), static_cast<size_t>(name.size()));
        service->m_bSerNameLen = static_cast<u8>(name.size());
        auto *channel = new ChannelsItem{};
        channel->channelsName = textOf(name);
        channel->eventName = textOf("\x15" "Programme " + QByteArray::number(i));
        channel->startTimeChr = textOf("20:15");
        channel->endTimeChr = textOf("21:45");
        channel->progress = i % 100;
        auto *entry = new PlaylistItemInfo{service, channel};
        PlayListDataBase::GetAllServicePlayList()->AddNode(entry);
        PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
    }

    PlayList panel;
    panel.resize(460, 1000);
    panel.show();
    PaintCounter panelPaints;
    panel.ListView()->viewport()->installEventFilter(&panelPaints);
    QListView bare;
    QStringListModel model;
    bare.setModel(&model);
    bare.resize(460, 1000);
    bare.move(panel.frameGeometry().right() + 20, panel.y());  // beside the panel: neither hides the other
    bare.show();
    PaintCounter barePaints;
    bare.viewport()->installEventFilter(&barePaints);
    // In turns, so that the anchor sees the load of the machine ours saw.
    std::vector<double> refresh, reset;
    for (int run = 0; run < kRuns; ++run) {
        refresh.push_back(untilPainted(panel.ListView()->viewport(), panelPaints, [&] {
            std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
            panel.Refresh();
        }));
        for (int bareRun = 0; bareRun < kBareRuns / kRuns; ++bareRun) {
            reset.push_back(untilPainted(bare.viewport(), barePaints, [&] {
                model.setStringList({});
                model.setStringList(names);
            }));
        }
    }
    panel.hide();

    const double refreshMs = median(refresh);
    const double resetMs = median(reset);
    zeb::bench::report("playlist_refresh_paint_ms", refreshMs, "ms");
    zeb::bench::report("bare_listview_reset_paint_ms", resetMs, "ms");
    zeb::bench::report("playlist_refresh_ratio", refreshMs / resetMs, "x");

    panel.Clear();
    PlayListDataBase::GetCurrentPlayList()->ClearNode();
    for (int i = PlayListDataBase::GetAllServicePlayList()->GetCount() - 1; i >= 0; --i) {
        PlayListDataBase::GetAllServicePlayList()->DeleteNodeAndContent(i);
    }
    ZebPlayerManager::DestroyInstance();
    return 0;
}
