/*
 * Joins the generated form to the help view; setupUi must run before AttachTo, since it creates
 * ui->webView.
 */
#include "zebfaqandsupportview.h"

#include <QEvent>

#include "ui_zebfaqandsupportview.h"

ZebFAQAndSupportView::ZebFAQAndSupportView(QWidget *parent)
    : ZebHelpView(parent, "faq.html"), ui(std::make_unique<Ui::ZebFAQAndSupportView>()) {
    ui->setupUi(this);
    AttachTo(ui->webView);
}

// Defined here because unique_ptr needs the complete form class.
ZebFAQAndSupportView::~ZebFAQAndSupportView() = default;

void ZebFAQAndSupportView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
