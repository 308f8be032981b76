#pragma once
// The narrow red strip at the window's left edge that stands beside the channel list and the media
// panel; its button MainBt opens the main menu column (the window connects it and sets its logo by
// language). Main thread only; no lock.

#include <QWidget>

#include <memory>

namespace Ui {
class MainMenuButton;
}

class MainMenuButton : public QWidget {
    Q_OBJECT

public:
    explicit MainMenuButton(QWidget *parent = nullptr);
    ~MainMenuButton() override;

    // The unpainted strip at the right edge, over the panel beside the button.
    static constexpr int kUnpaintedStrip = 38;

    // The form, for the window to reach MainBt.
    std::unique_ptr<Ui::MainMenuButton> ui;

protected:
    // Paints the red strip; the rightmost kUnpaintedStrip pixels stay unpainted.
    void paintEvent(QPaintEvent *event) override;
    // The unpainted strip lies over the panel beside the button: clicks there are the panel's.
    void resizeEvent(QResizeEvent *event) override;
};
