#pragma once
// The narrow audio and video menu that opens beside the settings menu: buttons for the preferred
// audio and subtitle language, window on top and aspect ratio (zoom and hardware acceleration are
// built, wired and hidden). A click checks its button alone and emits its signal; the main window
// opens the matching settings page beside the menu. Main thread only; no lock.

#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class AudioAndVideoSettingView;
}

class AudioAndVideoSettingView : public QWidget {
    Q_OBJECT

public:
    explicit AudioAndVideoSettingView(QWidget *parent = nullptr);
    ~AudioAndVideoSettingView() override;

    // The strip at the right edge that the settings pages cover.
    static constexpr int kUnpaintedStrip = 17;

    void SetLanguageTexts();
    // No button checked, the checked one included; emits nothing.
    void UncheckAllButtons();
    void SetHardwareAccelerationBtEnabled(bool enabled);

    // The form, for the tests to reach the buttons.
    std::unique_ptr<Ui::AudioAndVideoSettingView> ui;

signals:
    void AudioStreamBtClickedSig();
    void SubtitleLanguageBtClickedSig();
    void ZoomBtClickedSig();
    void AspectRatioBtClickedSig();
    void ForegroundBtClickedSig();
    void HardwareAccelerationBtSig();

public slots:
    void AudioStreamBtClickedSlot();
    void SubtitleLanguageBtClickedSlot();
    void ZoomBtClickedSlot();
    void AspectRatioBtClickedSlot();
    void ForegroundBtClickedSlot();
    void HardwareAccelerationBtSlot();

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void InitView();
    void ConnectSignals();
    void CheckOnly(QPushButton *button);
    QList<QPushButton *> Buttons() const;
};
