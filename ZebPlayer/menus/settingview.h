#pragma once
// The dark settings menu that opens beside the main menu column: a SETTINGS section (channel
// search, channel list, audio and video, on-screen language, teletext, CI menu) and a SERVICE
// section (updates, FAQ, manual, service information, text messages). Only "Channel search",
// "Channel List" and "OSD Language" are shown; the others are built, wired and hidden. Each entry
// only emits its signal; the main window opens the view beside the menu. Main thread only; no lock.

#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class SettingView;
}

class SettingView : public QWidget {
    Q_OBJECT

public:
    explicit SettingView(QWidget *parent = nullptr);
    ~SettingView() override;

    // The strip at the right edge that the views opened beside the menu cover.
    static constexpr int kUnpaintedStrip = 17;

    void SetLanguageTexts();
    // No entry checked, the checked one of the exclusive group included.
    void UncheckAllButtons();
    void SetCIMenuBtEnabled(bool enabled);
    void SetSolvaneTVSerBtEnabled(bool enabled);

    // The form, for the window and the tests to reach the entries.
    std::unique_ptr<Ui::SettingView> ui;

signals:
    void ChannelSearchBtClicked();
    void ChannelSortBtClicked();
    void AudioVideoBtClicked();
    void OSDlanguageBtClicked();
    void TeletTextBtClicked();
    void CIMenuBtClicked();
    void SWupdateBtClicked();
    void FAQSupportBtClicked();
    void ManualBtClicked();
    void SolvaneTVSerBtClicked();
    void TextMessageBtClicked();

public slots:
    void ChannelSearchBtClickedSlot();
    void ChannelSortBtClickedSlot();
    void AudioVideoBtClickedSlot();
    void OSDlanguageBtClickedSlot();
    void TeletTextBtClickedSlot();
    void CIMenuBtClickedSlot();
    void SWupdateBtClickedSlot();
    void FAQSupportBtClickedSlot();
    void ManualBtClickedSlot();
    void SolvaneTVSerBtClickedSlot();
    void TextMessageBtClickedSlot();
    void HavePlayerUpdate(QString curVersion, QString netVersion, QString versionDate, bool isHave);
    void StickHaveUpdate(QString curVersion, QString netVersion, QString versionDate, bool isHave);

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
    // A press on the menu's own area is the menu's: the window would start a drag and close its
    // child views.
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void HideEntries();
    void ConnectSignals();
    QList<QPushButton *> Entries() const;

    bool m_bPlayerHaveUpdate = false;
    bool m_bStickHaveUpdate = false;
};
