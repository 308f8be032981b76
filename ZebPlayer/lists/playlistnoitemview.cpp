/*
 * A plain notice card: the constructor builds the form and fills in its text, and each language
 * change fills it in again.
 */
#include "playlistnoitemview.h"

#include <QEvent>

#include "ui_playlistnoitemview.h"

PlayListNoitemView::PlayListNoitemView(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::PlayListNoitemView>()) {
    ui->setupUi(this);
    // The skin gives the card its colour by class name.
    setAttribute(Qt::WA_StyledBackground, true);
    // Mouse events stop at the card instead of passing on to its parent widget.
    setAttribute(Qt::WA_NoMousePropagation, true);
    RetranslateTexts();
}

PlayListNoitemView::~PlayListNoitemView() = default;

void PlayListNoitemView::RetranslateTexts() { ui->label->setText(tr("No Channels\nAvailable")); }

void PlayListNoitemView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) RetranslateTexts();
    QWidget::changeEvent(event);
}
