/*
 * Shows one of two picture buttons, each on its own page of a stack, and passes a click on either
 * out as the same signal, so a listener need not know which look is up. The pictures are set once,
 * in the constructor, as style sheets built from the skin path. After that SetCurrentPage only
 * turns the stack.
 */
#include "mailmessagenotifyview.h"

#include <QEvent>

#include "dvbtext.h"
#include "ui_mailmessagenotifyview.h"
#include "zebplayermanager.h"

namespace {

// Skin pictures of the two looks.
const char kPictureA[] = "image\\Mail\\message-alert.svg";
const char kPictureM[] = "image\\Mail\\message.svg";

// The joined path goes through ConvertSeparator before it is put into url(), because a backslash
// starts an escape in a style sheet.
QString pictureStyle(const char *picture) {
    const QString path = ConvertSeparator(ZebPlayerManager::GetInstance()->GetSkinPath() + QLatin1String(picture));
    return QStringLiteral("image: url(%1); border: none; background: transparent;").arg(path);
}

}  // namespace

MailMessageNotifyView::MailMessageNotifyView(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::MailMessageNotifyView>()) {
    ui->setupUi(this);
    // Each widget's own sheet: a sheet of the view reached the buttons inside the stack only once
    // it was set again after construction.
    for (QWidget *plain : {static_cast<QWidget *>(ui->MailMessageStack), ui->page, ui->page_2}) {
        plain->setStyleSheet(QStringLiteral("background: transparent;"));
    }
    ui->MailMessageA->setStyleSheet(pictureStyle(kPictureA));
    ui->MailMessageM->setStyleSheet(pictureStyle(kPictureM));
    connect(ui->MailMessageA, &QPushButton::clicked, this, &MailMessageNotifyView::MailMessagePushButtonClickedSig);
    connect(ui->MailMessageM, &QPushButton::clicked, this, &MailMessageNotifyView::MailMessagePushButtonClickedSig);
}

MailMessageNotifyView::~MailMessageNotifyView() = default;

void MailMessageNotifyView::SetCurrentPage(int page) {
    // The enum values are the stack's page indexes, so they must follow the page order of the
    // form. Other numbers leave the page as it is.
    if (page == kPageA || page == kPageM) ui->MailMessageStack->setCurrentIndex(page);
}

int MailMessageNotifyView::CurrentPage() const { return ui->MailMessageStack->currentIndex(); }

void MailMessageNotifyView::paintEvent(QPaintEvent *) {}

void MailMessageNotifyView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
