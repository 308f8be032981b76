#pragma once
// The narrow "Channel search" panel that opens beside the settings menu: "Automatic" and "Manual",
// each reported by a signal of its own. It keeps nothing but its buttons' checked state and never
// talks to the middleware. Its right strip stays unpainted: the settings menu's edge lies over it.
// Main thread only; no lock.

#include <QWidget>

#include <memory>

namespace Ui {
class SearchChannelView;
}

class SearchChannelView : public QWidget {
    Q_OBJECT

public:
    // The strip at the right edge that the panel leaves unpainted and the settings menu overlaps.
    static constexpr int kUnpaintedStrip = 17;

    explicit SearchChannelView(QWidget *parent = nullptr);
    ~SearchChannelView() override;

    void RetranslateTexts();
    // Neither entry checked, the checked one of the exclusive pair included.
    void UncheckButtons();

    std::unique_ptr<Ui::SearchChannelView> ui;

signals:
    void AutomaticBtClicked();
    void ManualBtClicked();

public slots:
    void AutomaticBtClickedSlot();
    void ManualBtClickedSlot();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
