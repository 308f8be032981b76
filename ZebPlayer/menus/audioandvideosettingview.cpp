/*
 * Shows a column of buttons of which one at most stays checked, and turns each click into a
 * signal. A click slot passes its button to CheckOnly() and then emits; the widget opens nothing
 * itself. Buttons() is the list that both CheckOnly() and UncheckAllButtons() walk, so a new
 * button belongs there as well as in the texts and the connections.
 */
#include "audioandvideosettingview.h"

#include <QEvent>
#include <QPainter>

#include "ui_audioandvideosettingview.h"

namespace {

// An alpha of 190 out of 255 lets about a quarter of what lies behind show through.
const QColor kMenuBackground(2, 2, 2, 190);

// A checked button of an exclusive set refuses a plain uncheck: the set is lifted meanwhile.
void uncheck(QPushButton *button) {
    button->setAutoExclusive(false);
    button->setChecked(false);
    // Switched on whatever it was before, so a button that passes through here ends up exclusive.
    button->setAutoExclusive(true);
}

}  // namespace

AudioAndVideoSettingView::AudioAndVideoSettingView(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::AudioAndVideoSettingView>()) {
    ui->setupUi(this);
    for (QPushButton *button : Buttons()) button->setDefault(true);
    InitView();
    SetLanguageTexts();
    ConnectSignals();
}

// Defined here because unique_ptr needs the form's full type to delete it, and the header only
// forward declares it.
AudioAndVideoSettingView::~AudioAndVideoSettingView() = default;

// Includes the two hidden buttons, so their checked state is cleared with the rest.
QList<QPushButton *> AudioAndVideoSettingView::Buttons() const {
    return {ui->AudioStreamBt, ui->SubtitleLanguageBt,     ui->ForegroundBt,
            ui->AspectRatioBt, ui->HardwareAccelerationBt, ui->ZoomBt};
}

void AudioAndVideoSettingView::InitView() {
    setAttribute(Qt::WA_NoMousePropagation);
    ui->ZoomBt->hide();
    ui->HardwareAccelerationBt->hide();
}

void AudioAndVideoSettingView::SetLanguageTexts() {
    ui->AudioLabel->setText(tr("AUDIO"));
    ui->VideoLabel->setText(tr("VIDEO"));
    ui->AudioStreamBt->setText(tr("Preferred audio"));
    ui->SubtitleLanguageBt->setText(tr("Preferred subtitle"));
    ui->ZoomBt->setText(tr("Zoom"));
    ui->AspectRatioBt->setText(tr("Aspect Ratio"));
    ui->ForegroundBt->setText(tr("Foreground"));
    ui->HardwareAccelerationBt->setText(tr("Hardware \nacceleration"));
}

void AudioAndVideoSettingView::ConnectSignals() {
    connect(ui->AudioStreamBt, &QPushButton::clicked, this, &AudioAndVideoSettingView::AudioStreamBtClickedSlot);
    connect(ui->SubtitleLanguageBt, &QPushButton::clicked, this,
            &AudioAndVideoSettingView::SubtitleLanguageBtClickedSlot);
    connect(ui->ZoomBt, &QPushButton::clicked, this, &AudioAndVideoSettingView::ZoomBtClickedSlot);
    connect(ui->AspectRatioBt, &QPushButton::clicked, this, &AudioAndVideoSettingView::AspectRatioBtClickedSlot);
    connect(ui->ForegroundBt, &QPushButton::clicked, this, &AudioAndVideoSettingView::ForegroundBtClickedSlot);
    connect(ui->HardwareAccelerationBt, &QPushButton::clicked, this,
            &AudioAndVideoSettingView::HardwareAccelerationBtSlot);
}

void AudioAndVideoSettingView::UncheckAllButtons() {
    for (QPushButton *button : Buttons()) uncheck(button);
}

// Qt's automatic exclusion works among buttons of the same parent. Clearing the others by hand
// makes the result independent of how the form nests them.
void AudioAndVideoSettingView::CheckOnly(QPushButton *button) {
    for (QPushButton *other : Buttons()) {
        if (other != button) uncheck(other);
    }
    // setChecked() emits toggled() but not clicked(), so neither this line nor uncheck() sets off
    // another click slot.
    button->setChecked(true);
}

void AudioAndVideoSettingView::SetHardwareAccelerationBtEnabled(bool enabled) {
    ui->HardwareAccelerationBt->setEnabled(enabled);
}

void AudioAndVideoSettingView::AudioStreamBtClickedSlot() {
    // Checked before the signal goes out: a directly connected receiver runs inside the emit, and
    // if it calls UncheckAllButtons() that must have the last word.
    CheckOnly(ui->AudioStreamBt);
    emit AudioStreamBtClickedSig();
}

void AudioAndVideoSettingView::SubtitleLanguageBtClickedSlot() {
    CheckOnly(ui->SubtitleLanguageBt);
    emit SubtitleLanguageBtClickedSig();
}

void AudioAndVideoSettingView::ZoomBtClickedSlot() {
    CheckOnly(ui->ZoomBt);
    emit ZoomBtClickedSig();
}

void AudioAndVideoSettingView::AspectRatioBtClickedSlot() {
    CheckOnly(ui->AspectRatioBt);
    emit AspectRatioBtClickedSig();
}

void AudioAndVideoSettingView::ForegroundBtClickedSlot() {
    CheckOnly(ui->ForegroundBt);
    emit ForegroundBtClickedSig();
}

void AudioAndVideoSettingView::HardwareAccelerationBtSlot() {
    CheckOnly(ui->HardwareAccelerationBt);
    emit HardwareAccelerationBtSig();
}

void AudioAndVideoSettingView::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMenuBackground);
    // A width of 217 is filled up to 200, and the strip of 17 stays bare. The zero radii give
    // square corners.
    painter.drawRoundedRect(QRectF(0, 0, width() - kUnpaintedStrip, height()), 0, 0);
}

void AudioAndVideoSettingView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QWidget::changeEvent(event);
}
