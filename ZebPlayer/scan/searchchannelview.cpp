/*
 * Passes the clicks of two buttons on as the panel's own signals and paints its dark, translucent
 * background by hand. What a click leads to is left to the receiver. UncheckButtons is there for
 * the owner to clear the choice, as an exclusive pair does not let go of it by itself.
 */
#include "searchchannelview.h"

#include <QEvent>
#include <QPainter>

#include "ui_searchchannelview.h"

namespace {

const QColor kPanelBackground(2, 2, 2, 190);

}  // namespace

SearchChannelView::SearchChannelView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::SearchChannelView>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_NoMousePropagation);
    RetranslateTexts();
    connect(ui->ManualBt, &QPushButton::clicked, this, &SearchChannelView::ManualBtClickedSlot);
    connect(ui->AutomaticBt, &QPushButton::clicked, this, &SearchChannelView::AutomaticBtClickedSlot);
}

SearchChannelView::~SearchChannelView() = default;

void SearchChannelView::RetranslateTexts() {
    ui->label->setText(tr("Channel search"));
    ui->AutomaticBt->setText(tr("Automatic"));
    ui->ManualBt->setText(tr("Manual"));
}

void SearchChannelView::UncheckButtons() {
    // A checked button of an exclusive pair refuses an uncheck: the pair is lifted meanwhile.
    for (QPushButton *button : {ui->AutomaticBt, ui->ManualBt}) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        // Exclusive again only after the uncheck, so the pair behaves as before at the next click.
        button->setAutoExclusive(true);
    }
}

void SearchChannelView::AutomaticBtClickedSlot() { emit AutomaticBtClicked(); }

void SearchChannelView::ManualBtClickedSlot() { emit ManualBtClicked(); }

void SearchChannelView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // Resets the texts to the form's, so RetranslateTexts has to come after it.
        ui->retranslateUi(this);
        RetranslateTexts();
    }
    QWidget::changeEvent(event);
}

void SearchChannelView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanelBackground);
    // A panel 200 wide is filled up to 183; the corner radii of 0 give square corners.
    painter.drawRoundedRect(QRect(0, 0, width() - kUnpaintedStrip, height()), 0, 0);
}
