// Five scan reports of 100 TV names into the wizard's two tile lists, each followed by event
// processing and a grab of the window, against two bare list widgets given the same names as
// text items at row 0.

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench_report.h"
#include "initialview.h"

namespace {

constexpr int kReports = 5;
constexpr int kNames = 100;

QString nameOf(int report, int i) { return QStringLiteral("Programm %1-%2").arg(report).arg(i); }

// Before the timed reports: the events settled and one untimed grab, so that the first timed grab
// does not carry the allocator's first mapping of a 1920 x 1080 picture.
void settle(QWidget *shown) {
    for (int i = 0; i < 3; ++i) {
        QThread::msleep(2);
        QCoreApplication::processEvents();
    }
    shown->grab();
}

}  // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);

    InitialView wizard;
    wizard.resize(1920, 1080);
    wizard.show();
    wizard.on_ChannelsearchButton_clicked();
    settle(&wizard);
    auto info = std::make_unique<SearchProgressInfo_t>();
    int total = 0;
    double worst = 0;
    double tiles = 0;
    for (int report = 0; report < kReports; ++report) {
        std::memset(info.get(), 0, sizeof *info);
        info->m_bKind = 1;
        info->m_bPercent = static_cast<u8>(20 * (report + 1) - 1);
        info->m_wTvCount = kNames;
        for (int i = 0; i < kNames; ++i) {
            const QByteArray name = nameOf(report, i).toUtf8();
            std::memcpy(info->m_pbTvNames[i], name.constData(), static_cast<size_t>(name.size()));
        }
        double adding = 0;
        double events = 0;
        const double taken = zeb::bench::seconds([&] {
            adding = zeb::bench::seconds([&] {
                total += info->m_wTvCount;
                wizard.SetSearchCount(total);
                wizard.SetSearchProgress(info->m_bPercent);
                wizard.AddSearchChannelNodes(info.get());
            });
            events = zeb::bench::seconds([] { QCoreApplication::processEvents(); });
            wizard.grab();
        });
        if (std::getenv("WIZARD_BENCH_VERBOSE")) {
            std::printf("report %d: %.1f ms (adding %.1f, events %.1f, grab %.1f)\n", report, taken * 1000,
                        adding * 1000, events * 1000, (taken - adding - events) * 1000);
        }
        worst = std::max(worst, taken);
        tiles += taken;
    }

    QWidget bare;
    auto *layout = new QHBoxLayout(&bare);
    auto *first = new QListWidget;
    auto *second = new QListWidget;
    for (QListWidget *list : {first, second}) {
        list->setFlow(QListView::LeftToRight);
        layout->addWidget(list);
    }
    bare.resize(1920, 1080);
    bare.show();
    settle(&bare);
    double plain = 0;
    for (int report = 0; report < kReports; ++report) {
        plain += zeb::bench::seconds([&] {
            for (int i = 0; i < kNames; ++i) {
                first->insertItem(0, nameOf(report, i));
                second->insertItem(0, nameOf(report, i));
            }
            QCoreApplication::processEvents();
            bare.grab();
        });
    }

    zeb::bench::report("wizard_tiles_500", tiles * 1000, "ms");
    zeb::bench::report("wizard_tiles_worst_report", worst * 1000, "ms");
    zeb::bench::report("bare_listwidget_2x500", plain * 1000, "ms");
    return 0;
}
