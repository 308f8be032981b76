/*
 * Keeps the teletext display mode in three radio buttons and in one group of the settings store.
 * The stored mode is read back at construction, before the radios are connected, so restoring it
 * causes neither a signal nor a write. Afterwards a selected radio emits its signal and
 * SaveSettings rewrites all three keys from the radios' state. Closing saves once more, and hiding
 * repeats the signal of the selected mode.
 */
#include "teletextsetting.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QRadioButton>

#include "settings.h"
#include "ui_teletextsetting.h"

namespace {

const QString kGroup = QStringLiteral("TeleTextSetting");
const QString kFullScreenKey = QStringLiteral("FullScreenChecked");
const QString kTransParentKey = QStringLiteral("TransParentChecked");
const QString kSubtitleKey = QStringLiteral("SubtitleChecked");

}  // namespace

TeleTextSetting::TeleTextSetting(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TeleTextSetting>()) {
    ui->setupUi(this);
    InitView();
    SetLanguageTexts();
    ConnectSignals();
}

TeleTextSetting::~TeleTextSetting() = default;

// Before the connections: the selections here write nothing and emit nothing.
void TeleTextSetting::InitView() {
    // Qt::Dialog makes this a window of its own even when it has a parent. Changing the flags
    // hides a widget, so it is done before the first show.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The default: it stands when none of the stored keys is true.
    ui->FullScreenBt->setChecked(true);
    LoadSettings();
}

void TeleTextSetting::LoadSettings() {
    Settings::BeginGroup(kGroup);
    const bool fullScreen = Settings::Value(kFullScreenKey).toBool();
    const bool transparent = Settings::Value(kTransParentKey).toBool();
    const bool subtitle = Settings::Value(kSubtitleKey).toBool();
    Settings::EndGroup();
    // These are separate ifs, not a chain: with the Full Screen and Subtitle keys both true,
    // Subtitle is selected last and stays.
    if (fullScreen) ui->FullScreenBt->setChecked(true);
    if (transparent) ui->TransParentBt->setChecked(true);
    if (subtitle) ui->SubTitleBt->setChecked(true);
}

void TeleTextSetting::SetLanguageTexts() {
    ui->FullScreenBt->setText(tr("Full Screen"));
    ui->TransParentBt->setText(tr("TransParent"));
    ui->SubTitleBt->setText(tr("Subtitle"));
}

void TeleTextSetting::ConnectSignals() {
    connect(ui->FullScreenBt, &QRadioButton::toggled, this, &TeleTextSetting::FullScreenBttoggledSlot);
    connect(ui->TransParentBt, &QRadioButton::toggled, this, &TeleTextSetting::TransParentBttoggledSlot);
    connect(ui->SubTitleBt, &QRadioButton::toggled, this, &TeleTextSetting::SubTitleBttoggledSlot);
}

void TeleTextSetting::SaveSettings() {
    Settings::BeginGroup(kGroup);
    // Qt deselects the previous radio before the new one reports its toggle, so a save from a slot
    // already sees the new state in all three.
    Settings::SetValue(kFullScreenKey, ui->FullScreenBt->isChecked());
    Settings::SetValue(kTransParentKey, ui->TransParentBt->isChecked());
    Settings::SetValue(kSubtitleKey, ui->SubTitleBt->isChecked());
    Settings::EndGroup();
}

// A choice is announced first, then stored.
void TeleTextSetting::FullScreenBttoggledSlot(bool checked) {
    // One choice toggles two radios, the old one off and the new one on; this test makes that a
    // single announcement and a single write.
    if (!checked) return;
    emit FullScreenBttoggledSig();
    SaveSettings();
}

void TeleTextSetting::TransParentBttoggledSlot(bool checked) {
    if (!checked) return;
    emit TransParentBttoggledSig();
    SaveSettings();
}

void TeleTextSetting::SubTitleBttoggledSlot(bool checked) {
    if (!checked) return;
    emit SubTitleBttoggledSig();
    SaveSettings();
}

void TeleTextSetting::closeEvent(QCloseEvent *event) {
    // Closing a visible dialog hides it after this handler, so the save comes before the
    // announcement in hideEvent.
    QWidget::closeEvent(event);
    SaveSettings();
}

void TeleTextSetting::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // At most one signal goes out. Minimising the window also arrives as a hide event.
    if (ui->FullScreenBt->isChecked()) emit FullScreenBttoggledSig();
    else if (ui->TransParentBt->isChecked()) emit TransParentBttoggledSig();
    else if (ui->SubTitleBt->isChecked()) emit SubTitleBttoggledSig();
}

void TeleTextSetting::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The form's texts are placeholders: ours replace them.
        ui->retranslateUi(this);
        SetLanguageTexts();
    }
    QWidget::changeEvent(event);
}
