#pragma once
// The operator message popup: one message of the store in a frameless, window-modal window over the
// player, with the title "Message" above the text or the text alone, an OK row, a display time that
// ends it and a blink (1000 ms shown, 100 ms hidden) for the messages that ask for it. It reads and
// writes nothing in the store: the main window fills it, sizes and places it, shows it and marks
// the message read. The message text is shown as plain text.
// Main thread only; no lock.

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "ccamsg.h"

namespace Ui {
class MailMessageView;
}

// A message's text as the views show it: its m_wDataLen bytes (at most 512) up to the first zero
// byte, decoded as DVB text.
QString OperatorMessageText(const IrdMsgInfo_t &message);

class MailMessageView : public QWidget {
    Q_OBJECT

public:
    enum ButtonPage { kNoButtonPage = 0, kOkPage = 1, kYesNoPage = 2 };
    enum ContentPage { kTitlePage = 0, kNoTitlePage = 1 };
    static constexpr int kFlashShownMs = 1000;
    static constexpr int kFlashHiddenMs = 100;

    explicit MailMessageView(QWidget *parent = nullptr);
    ~MailMessageView() override;

    void SetButtonPage(int page);
    void SetContentPage(int page);
    // Keeps a copy of the whole record.
    void SetMessageInfo(const IrdMsgInfo_t *message);
    const IrdMsgInfo_t &MessageInfo() const { return m_message; }
    // The text of the content page shown now: choose the page first.
    void SetContentText(const QString &text);
    void SetTitleText(const QString &text);
    // Clears both texts, stops both timers, forgets the message and the blink; does not hide.
    void ResetView();
    void ClearMessageInfo();
    int GetMessageIndex() const;
    int GetMessageType() const;
    void StartDurationTimer(unsigned seconds);
    void StartFlashingTimer();
    // Whether the blink holds the popup hidden now.
    bool FlashHidden() const { return m_bFlashHidden; }
    // The button texts; the title keeps the text it got at construction.
    void RetranslateTexts();

signals:
    void YesButtonClickedSig();
    void NoButtonClickedSig();
    void OkButtonClickedSig();
    void DurationTimerExpireSig();

private slots:
    void DurationTimerExpireSlot();
    void FlashingTimerExpireSlot();

protected:
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::MailMessageView> ui;
    QTimer *m_pDurationTimer = nullptr;
    QTimer *m_pFlashingTimer = nullptr;
    IrdMsgInfo_t m_message{};
    bool m_bFlashHidden = false;
};
