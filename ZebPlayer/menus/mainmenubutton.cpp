/*
 * Paints a red strip that stops short of the widget's right edge and masks the widget to the same
 * width, so the part left out takes no clicks.
 */
#include "mainmenubutton.h"

#include <QPainter>
#include <QRegion>

#include "ui_mainmenubutton.h"

namespace {

const QColor kStripRed(0xC7, 0x12, 0x22);

}  // namespace

MainMenuButton::MainMenuButton(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::MainMenuButton>()) {
    ui->setupUi(this);
}

MainMenuButton::~MainMenuButton() = default;

void MainMenuButton::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kStripRed);
    painter.drawRect(0, 0, width() - kUnpaintedStrip, height());
}

void MainMenuButton::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // An empty region would remove the mask altogether, so one column stays: a width of 30 gives
    // qMax(1, -8) = 1, a width of 60 gives 22.
    setMask(QRegion(0, 0, qMax(1, width() - kUnpaintedStrip), height()));
}
