/*
 * Holds a copy of one message record, shows a text on one of two content pages and runs two
 * timers, one for the display time and one for the blink. The caller chooses the content page,
 * sets the text and then starts the timers it wants. At the end of the display time both timers
 * stop and a signal goes out, but the popup does not hide itself. The buttons likewise only emit
 * signals, so closing is up to the listener.
 */
#include "mailmessageview.h"

#include <QEvent>

#include <climits>

#include "dvbtext.h"
#include "ui_mailmessageview.h"

namespace {

constexpr int kMsPerSecond = 1000;

}  // namespace

QString OperatorMessageText(const IrdMsgInfo_t &message) {
    // The length comes with the record, so it is capped at the buffer: 600 would read 512 bytes.
    const int length = qMin<int>(message.m_wDataLen, CCAMSG_MAX_TEXT);
    return DvbStringToQString(reinterpret_cast<const char *>(message.m_szData), length);
}

MailMessageView::MailMessageView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::MailMessageView>()) {
    ui->setupUi(this);
    m_pDurationTimer = new QTimer(this);
    m_pFlashingTimer = new QTimer(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(false);
    // The skin paints the card: a widget class of our own gets no sheet background without this.
    setAttribute(Qt::WA_StyledBackground);
    setWindowModality(Qt::WindowModal);
    // The operator's text is shown as it came: a tag in it is text, not markup.
    ui->Contentlabel->setTextFormat(Qt::PlainText);
    ui->NoTitleContentlabel->setTextFormat(Qt::PlainText);
    ui->ButtonStackedWidget->setCurrentIndex(kOkPage);
    ui->MainStackedWidget->setCurrentIndex(kTitlePage);
    RetranslateTexts();
    connect(ui->YesPushButon, &QPushButton::clicked, this, &MailMessageView::YesButtonClickedSig);
    connect(ui->NoPushButton, &QPushButton::clicked, this, &MailMessageView::NoButtonClickedSig);
    connect(ui->OkPushButton, &QPushButton::clicked, this, &MailMessageView::OkButtonClickedSig);
    connect(m_pDurationTimer, &QTimer::timeout, this, &MailMessageView::DurationTimerExpireSlot);
    connect(m_pFlashingTimer, &QTimer::timeout, this, &MailMessageView::FlashingTimerExpireSlot);
}

MailMessageView::~MailMessageView() = default;

void MailMessageView::SetButtonPage(int page) {
    // Numbers outside the enum are ignored; the enum values are the stack's indexes.
    if (page >= kNoButtonPage && page <= kYesNoPage) ui->ButtonStackedWidget->setCurrentIndex(page);
}

void MailMessageView::SetContentPage(int page) {
    if (page == kTitlePage || page == kNoTitlePage) ui->MainStackedWidget->setCurrentIndex(page);
}

void MailMessageView::SetMessageInfo(const IrdMsgInfo_t *message) { m_message = message ? *message : IrdMsgInfo_t{}; }

void MailMessageView::SetContentText(const QString &text) {
    // The page showing at this moment picks the label. After a later page switch the other label
    // is seen, with its own text.
    QLabel *label = ui->MainStackedWidget->currentIndex() == kTitlePage ? ui->Contentlabel : ui->NoTitleContentlabel;
    label->setText(text);
}

void MailMessageView::SetTitleText(const QString &text) { ui->TitleLabel->setText(text); }

void MailMessageView::ResetView() {
    ui->Contentlabel->clear();
    ui->NoTitleContentlabel->clear();
    m_pDurationTimer->stop();
    m_pFlashingTimer->stop();
    ClearMessageInfo();
    // If this stayed true, the first expiry of the next blink would call show() instead of hide().
    m_bFlashHidden = false;
}

void MailMessageView::ClearMessageInfo() { m_message = IrdMsgInfo_t{}; }

int MailMessageView::GetMessageIndex() const { return m_message.m_bIndex; }

int MailMessageView::GetMessageType() const { return static_cast<int>(m_message.m_wMsgType); }

void MailMessageView::StartDurationTimer(unsigned seconds) {
    // The product is formed in 64 bits and capped, since QTimer takes an int: 3,000,000 seconds
    // would be 3,000,000,000 ms and becomes 2,147,483,647.
    m_pDurationTimer->start(static_cast<int>(qMin<qint64>(qint64{seconds} * kMsPerSecond, INT_MAX)));
}

void MailMessageView::StartFlashingTimer() { m_pFlashingTimer->start(kFlashShownMs); }

// The title is set too, so a language change replaces a text given through SetTitleText.
void MailMessageView::RetranslateTexts() {
    ui->TitleLabel->setText(tr("Message"));
    ui->YesPushButon->setText(tr("YES"));
    ui->NoPushButton->setText(tr("NO"));
    ui->OkPushButton->setText(tr("OK"));
}

void MailMessageView::DurationTimerExpireSlot() {
    // A QTimer repeats until stopped, so stopping it makes the signal go out once per start. The
    // blink stops as well, or its next expiry could show a popup the listener has just hidden.
    m_pDurationTimer->stop();
    m_pFlashingTimer->stop();
    emit DurationTimerExpireSig();
}

void MailMessageView::FlashingTimerExpireSlot() {
    if (m_bFlashHidden) {
        m_bFlashHidden = false;
        show();
        m_pFlashingTimer->start(kFlashShownMs);
        return;
    }
    // Set before hide(), so a handler of the hide event already sees FlashHidden() true and can
    // tell a blink from a real close.
    m_bFlashHidden = true;
    hide();
    m_pFlashingTimer->start(kFlashHiddenMs);
}

void MailMessageView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // Has to follow retranslateUi, which puts the form's own texts back.
        RetranslateTexts();
    }
    QWidget::changeEvent(event);
}
