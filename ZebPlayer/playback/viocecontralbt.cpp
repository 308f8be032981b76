/*
 * Keeps a slider, a mute button, the stored settings and the playback engine in step. Volume
 * changes go through the slider, whose change signal runs VioceChanged to update the button, the
 * engine and any listener. The mute button moves the slider to 0 and back to m_rememberedVolume.
 * These slots set off one another; the chain ends because Qt's setters emit nothing when the value
 * stays the same.
 */
#include "viocecontralbt.h"

#include <QEvent>
#include <array>

#include "ComponentPart.h"
#include "codec_audio_queue.h"
#include "settings.h"
#include "ui_viocecontralbt.h"

namespace {

const QString kGroup = QStringLiteral("VioceContral");
const QString kVolumeKey = QStringLiteral("VolumeValue");
const QString kMutedKey = QStringLiteral("VolumeupChecked");

}  // namespace

VioceContralBt::VioceContralBt(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::VioceContralBt>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_sliderStyle = new ZebStyle;
    ui->vioceSlider->setStyle(m_sliderStyle);
    ui->volumeup->setCheckable(true);
    connect(ui->vioceSlider, &QSlider::valueChanged, this, &VioceContralBt::VioceChanged);
    connect(ui->vioceSlider, &ZebSlider::MousePressSig, this, &VioceContralBt::SliderMousePressed);
    connect(ui->volumeup, &QPushButton::toggled, this, &VioceContralBt::VolumeupChecked);
    RestoreVolume();
}

VioceContralBt::~VioceContralBt() {
    SaveVolume();
    // The slider must let go of the style before the style goes.
    ui->vioceSlider->setStyle(nullptr);
    delete m_sliderStyle;
}

void VioceContralBt::RestoreVolume() {
    Settings::BeginGroup(kGroup);
    const int volume = StoredVolume(Settings::Value(kVolumeKey));
    ui->vioceSlider->setValue(volume);
    // Sent explicitly, because setValue emits nothing when the slider already stands at the stored
    // value.
    SendVolume(volume);
    m_rememberedVolume = volume;
    // Must come after the volume, since VioceChanged unchecks the button for a nonzero value. With
    // 70 and muted stored, the slider goes to 70, then to 0 with 70 remembered.
    ui->volumeup->setChecked(Settings::Value(kMutedKey).toBool());
    Settings::EndGroup();
}

void VioceContralBt::SaveVolume() {
    Settings::BeginGroup(kGroup);
    // The slider reads 0 while muted, so the remembered volume is saved instead.
    Settings::SetValue(kVolumeKey, m_rememberedVolume);
    Settings::SetValue(kMutedKey, ui->volumeup->isChecked());
    Settings::EndGroup();
}

int VioceContralBt::StoredVolume(const QVariant &value) {
    if (!value.isValid()) return kDefaultVolume;
    // The settings file is plain text: an edited 250 would play at 2.5 times the gain and -5
    // would invert the sound.
    bool whole = false;
    // Parsed as text so that a fraction fails instead of being rounded: 70.5 gives the default, as
    // does a number too large for int.
    const int volume = value.toString().trimmed().toInt(&whole, 10);
    if (!whole) return kDefaultVolume;
    return qBound(0, volume, 100);
}

void VioceContralBt::SendVolume(int volume) {
    MC_Codec_SetVolume(volume);
    const std::array<unsigned char, 4> bytes = {static_cast<unsigned char>(volume >> 24),
                                                static_cast<unsigned char>(volume >> 16),
                                                static_cast<unsigned char>(volume >> 8),
                                                static_cast<unsigned char>(volume)};
    // Before the engine's tasks exist the post fails without effect; the first queue takes the
    // stored volume.
    MC_Codec_AudioQueueSendMsg(AUDIOQUEUE_MSG_VOLUME, bytes.data(), static_cast<u32>(bytes.size()));
}

void VioceContralBt::SetVolume(const int &value) { ui->vioceSlider->setValue(value); }

int VioceContralBt::GetVolume() const { return ui->vioceSlider->value(); }

void VioceContralBt::SetLanguageTexts() {}

void VioceContralBt::VioceChanged(int m_nValue) {
    // Set before the button is touched: if muted at 70, SetVolume(30) unchecks the button, and
    // VolumeupChecked then puts back 30, not 70.
    if (m_nValue != 0) m_rememberedVolume = m_nValue;
    ui->volumeup->setChecked(m_nValue == 0);
    SendVolume(m_nValue);
    emit VioceChangedSig(m_nValue);
}

void VioceContralBt::VolumeupChecked(bool checked) {
    if (checked) {
        m_rememberedVolume = ui->vioceSlider->value();
        ui->vioceSlider->setValue(0);
    } else {
        ui->vioceSlider->setValue(m_rememberedVolume);
    }
}

// Brings the remembered volume back through VolumeupChecked; when not muted, no toggle is emitted
// and nothing changes.
void VioceContralBt::SliderMousePressed() { ui->volumeup->setChecked(false); }

void VioceContralBt::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QWidget::changeEvent(event);
}
