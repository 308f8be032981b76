#pragma once
// Timing a change of a widget tree until its repaint has ended: every paint inside the tree is
// counted, and the time runs from the change until the event loop returns from the paint.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zeb::bench {

// Counts the paints of a widget and of everything inside it.
class TreePaintCounter : public QObject {
public:
    explicit TreePaintCounter(QWidget *root) : root_(root) { qApp->installEventFilter(this); }
    ~TreePaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == root_ || root_->isAncestorOf(widget)) ++paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *root_;
};

// Lets pending events run so that a measurement starts from rest.
inline void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Milliseconds from fn() until the tree has painted and the paint returned; a change that paints
// nothing within kNoPaintMs is reported on stderr and counted with the time waited.
constexpr qint64 kNoPaintMs = 2000;
template <typename Fn>
double untilPainted(TreePaintCounter &counter, Fn &&fn) {
    settle();
    const int before = counter.paints;
    QElapsedTimer timer;
    timer.start();
    fn();
    while (counter.paints == before) {
        if (timer.elapsed() > kNoPaintMs) {
            std::fprintf(stderr, "a change painted nothing\n");
            break;
        }
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Positions that move by `step` each time, turning at 0 and at `maximum`: `count` of them.
inline std::vector<int> bouncingPositions(int step, int maximum, int count) {
    std::vector<int> positions;
    int position = 0;
    int direction = 1;
    while (static_cast<int>(positions.size()) < count && maximum >= step) {
        if (position + direction * step > maximum || position + direction * step < 0) direction = -direction;
        position += direction * step;
        positions.push_back(position);
    }
    return positions;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace zeb::bench
