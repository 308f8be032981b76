/*
 * Wraps the generated form of a list dialog: the setters pass texts and rows straight to the
 * form's widgets, and clicks travel the other way as this class's own signals. The dialog neither
 * closes itself nor keeps a copy of its rows.
 */
#include "menulistview.h"

#include <QEvent>

#include "ComponentPart.h"
#include "ui_menulistview.h"

namespace {

constexpr int kButtonPages = 3;

}  // namespace

// Connecting signal to signal forwards each click without a slot in between, and the list's row
// index goes along unchanged. Qt::Dialog makes this a window of its own even with a parent.
MenuListView::MenuListView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::MenuListView>()) {
    ui->setupUi(this);
    // The skin gives the card its colour by class name.
    setAttribute(Qt::WA_StyledBackground, true);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    SetLanguageTexts();
    connect(ui->BackPushButton, &QPushButton::clicked, this, &MenuListView::MenuViewBackPushButtonClickedSig);
    connect(ui->ExitPushButton, &QPushButton::clicked, this, &MenuListView::MenuViewExitPushButtonClickedSig);
    connect(ui->OkButton, &QPushButton::clicked, this, &MenuListView::MenuViewOkButtonClickedSig);
    connect(ui->listWidget, &CiMenuList::MenuItemClickedSig, this, &MenuListView::MenuViewItemClickedSig);
}

// Defined here because the unique_ptr needs the complete Ui::MenuListView to delete it, and the
// header only declares that class.
MenuListView::~MenuListView() = default;

void MenuListView::SetLanguageTexts() {
    ui->BackPushButton->setText(tr("Back"));
    ui->ExitPushButton->setText(tr("Exit"));
    ui->OkButton->setText(tr("OK"));
}

void MenuListView::SetMenuTitle(const QString &title) { ui->CiMenuTitle->setText(title); }

void MenuListView::SetMenuSubtitle(const QString &subtitle) { ui->CiMenuSubtitle->setText(subtitle); }

void MenuListView::SetButtonPage(int page) {
    // An index outside 0 to 2 is dropped here.
    if (page >= 0 && page < kButtonPages) ui->ButtonStackedWidget->setCurrentIndex(page);
}

void MenuListView::ClearMenu() {
    ui->CiMenuTitle->clear();
    ui->CiMenuSubtitle->clear();
    ui->listWidget->ClearItems();
}

void MenuListView::AddMenuItem(const QString &text) { ui->listWidget->AddItem(text); }

void MenuListView::DeleteMenuItem(int index) { ui->listWidget->RemoveItem(index); }

void MenuListView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QWidget::changeEvent(event);
}
