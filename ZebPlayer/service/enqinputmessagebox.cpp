/*
 * Shows a question with a one-line input and reports OK or Exit by signal. It neither hides itself
 * on a click nor passes the text along: the receiver fetches it with GetInputText and decides when
 * the box goes. A close request for the visible box takes the same way out as the Exit button.
 */
#include "enqinputmessagebox.h"

#include <QCloseEvent>
#include <QEvent>

#include "ui_enqinputmessagebox.h"

namespace {

constexpr int kNormalEcho = 0;
constexpr int kPasswordEcho = 1;
// The card of the skin's list dialogs, which this box stands beside.
const char kCardSheet[] = "QWidget#EnqInputMessageBox { background-color: #21314d; }";

}  // namespace

EnqInputMessageBox::EnqInputMessageBox(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::EnqInputMessageBox>()) {
    ui->setupUi(this);
    InitDialog();
    RetranslateTexts();
    ConnectSignals();
}

EnqInputMessageBox::~EnqInputMessageBox() = default;

void EnqInputMessageBox::InitDialog() {
    // The dialog flag makes the box a window of its own although it has a parent. Changing the
    // flags hides a widget and modality takes effect at the next show, so both are set before the
    // box is first shown.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    // A subclass of QWidget paints a style sheet background only with this attribute. The sheet
    // selects by object name, so the child widgets do not take on the card's colour.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QLatin1String(kCardSheet));
    ui->OKButton->setDefault(true);
}

void EnqInputMessageBox::ConnectSignals() {
    connect(ui->OKButton, &QPushButton::clicked, this, &EnqInputMessageBox::OKButtonClicked);
    connect(ui->ExitPushButton, &QPushButton::clicked, this, &EnqInputMessageBox::ExitPushButtonClicked);
}

void EnqInputMessageBox::RetranslateTexts() {
    ui->OKButton->setText(tr("OK"));
    ui->ExitPushButton->setText(tr("Exit"));
    // A button's text sets its shortcut to the text's mnemonic: Return comes after it.
    ui->OKButton->setShortcut(QKeySequence(Qt::Key_Return));
}

void EnqInputMessageBox::SetTitleText(const QString &text) { ui->TitleLabel->setText(text); }

void EnqInputMessageBox::SetHintText(const QString &text) { ui->HintLabel->setText(text); }

QString EnqInputMessageBox::GetInputText() const { return ui->InputLineEdit->text(); }

void EnqInputMessageBox::SetInputEchoMode(int mode) {
    if (mode == kNormalEcho) ui->InputLineEdit->setEchoMode(QLineEdit::Normal);
    else if (mode == kPasswordEcho) ui->InputLineEdit->setEchoMode(QLineEdit::Password);
}

// Text already in the input that is longer than the new limit is cut to it.
void EnqInputMessageBox::SetInputMaxLength(int length) { ui->InputLineEdit->setMaxLength(length); }

void EnqInputMessageBox::ClearInput() {
    ui->InputLineEdit->clear();
    ui->InputLineEdit->setFocus(Qt::PopupFocusReason);
}

void EnqInputMessageBox::OKButtonClicked() { emit OKButtonClickedSig(); }

void EnqInputMessageBox::ExitPushButtonClicked() { emit ExitPushButtonClickedSig(); }

void EnqInputMessageBox::closeEvent(QCloseEvent *event) {
    // A box that is already hidden has no question open, so it closes normally and sends no Exit.
    if (!isVisible()) {
        QWidget::closeEvent(event);
        return;
    }
    // The window hides the box when it sends the cancel.
    event->ignore();
    emit ExitPushButtonClickedSig();
}

void EnqInputMessageBox::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // This sets the button texts again and may drop the Return shortcut with them;
        // RetranslateTexts restores it.
        ui->retranslateUi(this);
        RetranslateTexts();
    }
    QWidget::changeEvent(event);
}
