/*
 * Fills a generated message box form and handles its three buttons itself. No signal tells the
 * caller which button was pressed.
 */
#include "messagebox.h"

#include <QEvent>

#include "ui_messagebox.h"

namespace {

constexpr int kButtonPages = 3;

}  // namespace

// No modality is set, so the box stays on top without blocking input to other windows.
UIMessageBox::UIMessageBox(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::MessageBox>()) {
    ui->setupUi(this);
    // The skin gives the card its colour by class name.
    setAttribute(Qt::WA_StyledBackground, true);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    SetLanguageTexts();
    connect(ui->YesButon, &QPushButton::clicked, this, &UIMessageBox::YesButonClicked);
    connect(ui->NoButton, &QPushButton::clicked, this, &UIMessageBox::NoButtonClicked);
    connect(ui->OkButton, &QPushButton::clicked, this, &UIMessageBox::OkButtonClicked);
}

// Must stay in this file, where Ui::MessageBox is complete; the header only declares it.
UIMessageBox::~UIMessageBox() = default;

void UIMessageBox::SetLanguageTexts() {
    ui->YesButon->setText(tr("YES"));
    ui->NoButton->setText(tr("NO"));
    ui->OkButton->setText(tr("OK"));
}

void UIMessageBox::SetTitle(const QString &title) { ui->TitleLabel->setText(title); }

void UIMessageBox::SetContent(const QString &content) { ui->Contentlabel->setText(content); }

void UIMessageBox::SetButtonPage(int page) {
    if (page >= 0 && page < kButtonPages) ui->MainStackedWidget->setCurrentIndex(page);
}

// close() sends a close event and honours Qt::WA_DeleteOnClose, while the hide() of the OK button
// does neither.
void UIMessageBox::YesButonClicked() { close(); }

void UIMessageBox::NoButtonClicked() { close(); }

void UIMessageBox::OkButtonClicked() { hide(); }

void UIMessageBox::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QWidget::changeEvent(event);
}
