#pragma once
// The settings pages: one stack of eight pages of radio buttons (teletext mode, on-screen
// language, preferred audio and subtitle language, zoom, aspect ratio, window on top, hardware
// acceleration), each radio one value of one setting. A choice writes its page's whole group of
// "Configure/Config.ini" through the settings store, syncs the file, then announces the choice by
// its signal; the main window and the teletext view apply it. Closing the panel writes every
// group. The main window selects the page, places the panel and restores the radios at start.
// Main thread only, like the settings store it shares; no lock.

#include <QString>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

class QRadioButton;

namespace Ui {
class CommonSettingView;
}

class CommonSettingView : public QWidget {
    Q_OBJECT

public:
    explicit CommonSettingView(QWidget *parent = nullptr);
    ~CommonSettingView() override;

    void SetLanguageTexts();
    // Every group, in the order teletext, language, audio, subtitles, zoom, aspect ratio, hardware
    // acceleration, window on top.
    void SaveAllSettings();

    // The form: the window makes a page current and places the panel by it.
    std::unique_ptr<Ui::CommonSettingView> ui;

signals:
    void FullScreenBttoggledSig();
    void TransParentBttoggledSig();
    void SubTitleBttoggledSig();
    void OSDDeutschBttoggledSig();
    void OSDEnglishBttoggledSig();
    void OSDCzechBttoggledSig();
    void OSDSlovakiaBttoggledSig();
    void AudioDeutschBttoggledSig();
    void AudioEnglishBttoggledSig();
    void SubtitleLanguageDeutschBttoggledSig();
    void SubtitleLanguageEnglishBttoggledSig();
    void SubtitleLanguageInactiveBttoggledSig();
    void ZoomActiveBttoggledSig();
    void ZoomInactiveBttoggledSig();
    void AspectRatioDefaultBttoggledSig();
    void AspectRatioFullscreenBttoggledSig();
    void AspectRatio21_9BttoggledSig();
    void AspectRatio16_9BttoggledSig();
    void AspectRatio4_3BttoggledSig();
    void HardwareAccelerationInactiveSig();
    void HardwareAccelerationActiveSig();
    void ForgrounOffBttoggledSig();
    void ForgrounOnBttoggledSig();

public slots:
    // A radio that was just deselected does nothing; the one selected writes and emits.
    void FullScreenBttoggledSlot(bool checked);
    void TransParentBttoggledSlot(bool checked);
    void SubTitleBttoggledSlot(bool checked);
    void OSDDeutschBttoggledSlot(bool checked);
    void OSDEnglishBttoggledSlot(bool checked);
    void OSDCzechBttoggledSlot(bool checked);
    void OSDSlovakiaBttoggledSlot(bool checked);
    void AudioDeutschBttoggledSlot(bool checked);
    void AudioEnglishBttoggledSlot(bool checked);
    void SubtitleLanguageDeutschBttoggledSlot(bool checked);
    void SubtitleLanguageEnglishBttoggledSlot(bool checked);
    void SubtitleLanguageInactiveBttoggledSlot(bool checked);
    void ZoomActiveBttoggledSlot(bool checked);
    void ZoomInactiveBttoggledSlot(bool checked);
    void AspectRatioDefaultBttoggledSlot(bool checked);
    void AspectRatioFullscreenBttoggledSlot(bool checked);
    void AspectRatio21_9BttoggledSlot(bool checked);
    void AspectRatio16_9BttoggledSlot(bool checked);
    void AspectRatio4_3BttoggledSlot(bool checked);
    void HardwareAccelerationInactiveSlot(bool checked);
    void HardwareAccelerationActiveSlot(bool checked);
    void ForgrounOffBttoggledSlot(bool checked);
    void ForgrounOnBttoggledSlot(bool checked);

protected:
    // Writes every group.
    void closeEvent(QCloseEvent *event) override;
    // Announces the teletext mode again.
    void hideEvent(QHideEvent *event) override;
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;

private:
    // The pages in the stack's order.
    enum Page {
        TeleText,
        OSDLanguage,
        AudioLanguage,
        SubtitleLanguage,
        Zoom,
        AspectRatio,
        Forgroun,
        HardwareAcceleration,
        PageCount
    };
    struct Group {
        QString name;
        // Key and radio, in the order of writing.
        QVector<QPair<QString, QRadioButton *>> keys;
    };

    void InitView();
    void InitGroups();
    void ConnectSignals();
    // The first `keyCount` keys of the page's group (all when negative), each true exactly when
    // its radio is selected.
    void WriteGroup(Page page, int keyCount = -1);
    // A selected radio's page written whole and the file synced, so that a choice survives a kill;
    // false for a deselected radio.
    bool Chosen(Page page, bool checked);

    std::array<Group, PageCount> m_groups;
};
