#pragma once
// A small frameless dialog with the three teletext display modes (Full Screen, TransParent,
// Subtitle) as radio buttons. A choice announces itself by its signal, then rewrites the whole
// "TeleTextSetting" group with exactly one true key; every hide announces the current mode again,
// every close saves. It shares that group with the settings pages' teletext page. Nothing in the
// program shows it.
//
// Main thread only; the settings store's shared object is read and written on that thread.

#include <QWidget>

#include <memory>

namespace Ui {
class TeleTextSetting;
}

class TeleTextSetting : public QWidget {
    Q_OBJECT

public:
    explicit TeleTextSetting(QWidget *parent = nullptr);
    ~TeleTextSetting() override;

    void SetLanguageTexts();
    void SaveSettings();

signals:
    void FullScreenBttoggledSig();
    void TransParentBttoggledSig();
    void SubTitleBttoggledSig();

public slots:
    void FullScreenBttoggledSlot(bool checked);
    void TransParentBttoggledSlot(bool checked);
    void SubTitleBttoggledSlot(bool checked);

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;

private:
    friend class TestTeleTextSetting;

    void InitView();
    // Selects the radio of each true key in turn: the last true key wins.
    void LoadSettings();
    void ConnectSignals();

    std::unique_ptr<Ui::TeleTextSetting> ui;
};
