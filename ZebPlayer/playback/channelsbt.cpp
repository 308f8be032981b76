/*
 * Sets up the tab's form with a see-through background and passes a button click on as
 * ButtonClickedSig. The caption is set on construction and again on a language change.
 */
#include "channelsbt.h"

#include <QEvent>

#include "ui_channelsbt.h"

ChannelsBt::ChannelsBt(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::ChannelsBt>()) {
    ui->setupUi(this);
    // Only what the style sheets draw may cover the video.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    SetLanguageTexts();
    connect(ui->pushButton, &QPushButton::clicked, this, &ChannelsBt::ButtonClickedSlot);
}

ChannelsBt::~ChannelsBt() = default;

void ChannelsBt::SetLanguageTexts() { ui->pushButton->setText(tr("       CHANNELS")); }

void ChannelsBt::ButtonClickedSlot() { emit ButtonClickedSig(); }

void ChannelsBt::paintEvent(QPaintEvent *event) { QWidget::paintEvent(event); }

void ChannelsBt::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    // The base class gets the event too, whatever its type.
    QWidget::changeEvent(event);
}
