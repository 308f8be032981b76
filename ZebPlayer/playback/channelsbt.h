#pragma once
// The translucent CHANNELS tab at the left edge of the video. The window opens the channel list
// when the pointer rests on the button (it connects the button's hover signals itself); a click
// only emits ButtonClickedSig.

#include <QWidget>

#include <memory>

namespace Ui {
class ChannelsBt;
}

class ChannelsBt : public QWidget {
    Q_OBJECT

public:
    explicit ChannelsBt(QWidget *parent = nullptr);
    ~ChannelsBt() override;

    void SetLanguageTexts();

    // The form, for the window to reach the button's hover signals.
    std::unique_ptr<Ui::ChannelsBt> ui;

signals:
    void ButtonClickedSig();

public slots:
    void ButtonClickedSlot();

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
