/*
 * Sets up the form first and attaches its web view second, because that view exists only after
 * setupUi.
 */
#include "zebmanualview.h"

#include <QEvent>

#include "ui_zebmanualview.h"

ZebManualView::ZebManualView(QWidget *parent)
    : ZebHelpView(parent, "index.html"), ui(std::make_unique<Ui::ZebManualView>()) {
    ui->setupUi(this);
    AttachTo(ui->webView);
}

// The form class is complete only here, which unique_ptr's deletion needs.
ZebManualView::~ZebManualView() = default;

void ZebManualView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
