// Live resizing of the main window: 200 resizes sweeping 1195 x 708 to 1920 x 1080, each resize()
// timed (the synchronous resize event with the window's layout of its views and the scaled pages),
// the player as it starts next to a bare QMainWindow with the same form. Run under xvfb-run.

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench_report.h"
#include "ks_task.h"
#include "mw_event.h"
#include "playlistdatabase.h"
#include "ui_zebplayer.h"
#include "zebplayer.h"
#include "zebplayermanager.h"

namespace {

constexpr int kSteps = 200;

// Milliseconds of each resize() along the sweep, after one unmeasured pass.
std::vector<double> sweep(QWidget *window) {
    std::vector<double> times;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kSteps; ++i) {
            const int w = 1195 + (1920 - 1195) * i / (kSteps - 1);
            const int h = 708 + (1080 - 708) * i / (kSteps - 1);
            QElapsedTimer timer;
            timer.start();
            window->resize(w, h);
            if (pass == 1) times.push_back(double(timer.nsecsElapsed()) / 1e6);
            QApplication::processEvents();
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}

double at(const std::vector<double> &sorted, double share) {
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(share * double(sorted.size())))];
}

}  // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->Init();
    qApp->setStyleSheet(manager->GetColorStyle() + manager->GetFontStyle() + manager->GetIconStyle() +
                        manager->GetLayoutStyle());
    PlayListDataBase::CreatePlayLists();
    KS_OSInitialise();
    EVENT_Init();

    std::vector<double> player;
    {
        auto window = std::make_unique<ZebPlayer>();
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->show();
        QApplication::processEvents();
        player = sweep(window.get());
    }
    QMainWindow bare;
    Ui::ZebPlayerClass form;
    form.setupUi(&bare);
    bare.show();
    QApplication::processEvents();
    const std::vector<double> plain = sweep(&bare);

    zeb::bench::report("resize_step_player_ms", at(player, 0.5), "ms");
    zeb::bench::report("resize_step_player_p95_ms", at(player, 0.95), "ms");
    zeb::bench::report("resize_step_bare_ms", at(plain, 0.5), "ms");
    return 0;
}
