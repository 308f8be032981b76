/*
 * Holds the radio buttons of the settings pages and writes each group's choice to Settings. A
 * group pairs each stored key with its radio; when a radio goes on, its slot calls Chosen(), which
 * writes the whole group, and then emits the matching signal. InitView() has to run before
 * ConnectSignals(), as it makes a first selection and fills m_groups, which the slots write from.
 * Nothing here tells a click from code: setChecked(true) on an unchecked radio stores and emits
 * just the same. Closing writes all groups once more, and hiding repeats the teletext signal.
 */
#include "commonsettingview.h"

#include <QCloseEvent>
#include <QEvent>
#include <QRadioButton>

#include "settings.h"
#include "ui_commonsettingview.h"

namespace {

// The full save writes only the first two keys of the language group: the language switch keeps
// all four current.
constexpr int kOsdKeysAtClose = 2;

// A disambiguation of the language names: on the language page each language is named in itself.
const char *const kOsdName = "on-screen language, named in itself";
// Part of the lookup key in the translation files, so "Deutsch" and "English" can read differently
// here than on the language page. Rewording it loses the matching translations.
const char *const kPreferredName = "preferred audio or subtitle language";

}  // namespace

CommonSettingView::CommonSettingView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::CommonSettingView>()) {
    ui->setupUi(this);
    InitView();
    SetLanguageTexts();
    ConnectSignals();
}

CommonSettingView::~CommonSettingView() = default;

void CommonSettingView::InitView() {
    setAttribute(Qt::WA_NoMousePropagation);
    setAutoFillBackground(true);
    // Before the connections: this selection writes nothing and emits nothing.
    ui->HardwareAccelerationInactive->setChecked(true);
    // Hidden but still grouped and connected: the keys of the two hidden radios are written along
    // with their groups.
    for (QWidget *hidden : std::initializer_list<QWidget *>{ui->OSDLanguageTitle, ui->SubtitleLanguageTitle,
                                                            ui->AudioStreamTitle, ui->SubTitleBt, ui->OSDDeutschBt}) {
        hidden->hide();
    }
    // Needed before any slot can run, since Chosen() reads m_groups.
    InitGroups();
}

// Binds each page to its group name and its keys in the store. These strings are the saved format,
// odd spellings included: changing one leaves the user's earlier choice behind under the old name.
void CommonSettingView::InitGroups() {
    const auto group = [](const char *name, std::initializer_list<QPair<const char *, QRadioButton *>> keys) {
        Group g{QLatin1String(name), {}};
        for (const auto &[key, radio] : keys) g.keys.append({QLatin1String(key), radio});
        return g;
    };
    m_groups[TeleText] = group("TeleTextSetting", {{"FullScreenChecked", ui->FullScreenBt},
                                                   {"TransParentChecked", ui->TransParentBt},
                                                   {"SubtitleChecked", ui->SubTitleBt}});
    // The order matters here: the save at close takes the first two keys, Deutsch and English, and
    // leaves the other two out.
    m_groups[OSDLanguage] = group("OSDLanguageSetting", {{"OSDDeutschChecked", ui->OSDDeutschBt},
                                                         {"OSDEnglishChecked", ui->OSDEnglishBt},
                                                         {"OSDCzechChecked", ui->OSDCzechBt},
                                                         {"OSDSlovakiaChecked", ui->OSDSlovakiaBt}});
    m_groups[AudioLanguage] = group("AudioLanguageSetting", {{"AudioDeutschChecked", ui->AudioDeutschBt},
                                                             {"AudioEnglishChecked", ui->AudioEnglishBt}});
    // Inactive is a choice with a key of its own, not the absence of the other two.
    m_groups[SubtitleLanguage] =
        group("SubtitleLanguageSetting", {{"SubtitleDeutschChecked", ui->SubtitleLanguageDeutschBt},
                                          {"SubtitleEnglishChecked", ui->SubtitleLanguageEnglishBt},
                                          {"SubtitleInactiveChecked", ui->SubtitleLanguageInactiveBt}});
    m_groups[Zoom] =
        group("ZoomSetting", {{"ZoomActiveChecked", ui->ZoomActiveBt}, {"ZoomInactiveChecked", ui->ZoomInactiveBt}});
    // The store's INI format escapes the colons inside the file.
    m_groups[AspectRatio] =
        group("AspectRatioSettingNew", {{"AspectRatioDefaultChecked", ui->AspectRatioDefaultBt},
                                        {"AspectRatioFullscreenChecked", ui->AspectRatioFullscreenBt},
                                        {"AspectRatio21:9Checked", ui->AspectRatio21_9Bt},
                                        {"AspectRatio16:9Checked", ui->AspectRatio16_9Bt},
                                        {"AspectRatio4:3Checked", ui->AspectRatio4_3Bt}});
    m_groups[Forgroun] =
        group("ForgrounSetting", {{"ForgrounOff", ui->ForgrounOffBt}, {"ForgrounOn", ui->ForgrounOnBt}});
    m_groups[HardwareAcceleration] =
        group("HardwareAcceleration", {{"HardwareAccelerationInactive", ui->HardwareAccelerationInactive},
                                       {"HardwareAccelerationActive", ui->HardwareAccelerationActive}});
}

void CommonSettingView::SetLanguageTexts() {
    // Comes first because it resets the texts the form itself carries; the calls below then
    // overwrite them, some with a disambiguation that the form may not have.
    ui->retranslateUi(this);
    ui->FullScreenBt->setText(tr("Full Screen"));
    ui->TransParentBt->setText(tr("TransParent"));
    ui->SubTitleBt->setText(tr("Subtitle"));
    ui->OSDEnglishBt->setText(tr("English", kOsdName));
    ui->OSDCzechBt->setText(tr("Czech", kOsdName));
    ui->OSDSlovakiaBt->setText(tr("Slovakia", kOsdName));
    ui->OSDDeutschBt->setText(tr("Deutsch", kOsdName));
    ui->AudioStreamTitle->setText(tr("Preferred audio stream"));
    ui->AudioDeutschBt->setText(tr("Deutsch", kPreferredName));
    ui->AudioEnglishBt->setText(tr("English", kPreferredName));
    ui->SubtitleLanguageTitle->setText(tr("Preferred subtitle language"));
    ui->SubtitleLanguageInactiveBt->setText(tr("Inactive"));
    ui->SubtitleLanguageDeutschBt->setText(tr("Deutsch", kPreferredName));
    ui->SubtitleLanguageEnglishBt->setText(tr("English", kPreferredName));
    ui->ZoomInactiveBt->setText(tr("Inactive"));
    ui->ZoomActiveBt->setText(tr("Active"));
    ui->AspectRatioDefaultBt->setText(tr("Default"));
    ui->AspectRatioFullscreenBt->setText(tr("Fullscreen"));
    ui->AspectRatio4_3Bt->setText(tr("4:3"));
    ui->AspectRatio16_9Bt->setText(tr("16:9"));
    ui->AspectRatio21_9Bt->setText(tr("21:9"));
    ui->ForgrounOffBt->setText(tr("OFF"));
    ui->ForgrounOnBt->setText(tr("ON"));
    ui->HardwareAccelerationTitle->setText(
        tr("Reliefs the main processor by \nrunning some of the software's \n"
           "tasks on the GPU, \nif supported by the system."));
    ui->HardwareAccelerationInactive->setText(tr("Inactive"));
    ui->HardwareAccelerationActive->setText(tr("Active"));
    // Our own texts, escaped all the same.
    ui->HardwareAccelerationActive->setToolTip(
        QStringLiteral("<p><span style=\"font-family:'Calibri,sans-serif'; font-size:18pt; font-weight:600; "
                       "color:#ffffff;\">%1</span><span style=\"font-family:'Open Sans'; font-size:18pt; "
                       "font-weight:600; color:#ffffff;\">\uFF01</span></p><p><span style=\"font-family:"
                       "'Calibri,sans-serif'; font-size:16pt; color:#ffffff;\">%2</span><span style=\""
                       "font-family:'Open Sans'; font-size:16pt; color:#ffffff;\">\uFF01</span></p>")
            .arg(tr("Warning").toHtmlEscaped(),
                 tr("Activating the hardware acceleration might result in problems with the display of audio and "
                    "video")
                     .toHtmlEscaped()));
}

void CommonSettingView::ConnectSignals() {
    using V = CommonSettingView;
    const auto on = [this](QRadioButton *radio, void (V::*slot)(bool)) {
        // toggled() fires for the radio that goes off as well as for the one that goes on. The
        // slots get both, and Chosen() sorts out the first.
        connect(radio, &QRadioButton::toggled, this, slot);
    };
    on(ui->FullScreenBt, &V::FullScreenBttoggledSlot);
    on(ui->TransParentBt, &V::TransParentBttoggledSlot);
    on(ui->SubTitleBt, &V::SubTitleBttoggledSlot);
    on(ui->OSDDeutschBt, &V::OSDDeutschBttoggledSlot);
    on(ui->OSDEnglishBt, &V::OSDEnglishBttoggledSlot);
    on(ui->OSDCzechBt, &V::OSDCzechBttoggledSlot);
    on(ui->OSDSlovakiaBt, &V::OSDSlovakiaBttoggledSlot);
    on(ui->AudioDeutschBt, &V::AudioDeutschBttoggledSlot);
    on(ui->AudioEnglishBt, &V::AudioEnglishBttoggledSlot);
    on(ui->SubtitleLanguageDeutschBt, &V::SubtitleLanguageDeutschBttoggledSlot);
    on(ui->SubtitleLanguageEnglishBt, &V::SubtitleLanguageEnglishBttoggledSlot);
    on(ui->SubtitleLanguageInactiveBt, &V::SubtitleLanguageInactiveBttoggledSlot);
    on(ui->ZoomActiveBt, &V::ZoomActiveBttoggledSlot);
    on(ui->ZoomInactiveBt, &V::ZoomInactiveBttoggledSlot);
    on(ui->AspectRatioDefaultBt, &V::AspectRatioDefaultBttoggledSlot);
    on(ui->AspectRatioFullscreenBt, &V::AspectRatioFullscreenBttoggledSlot);
    on(ui->AspectRatio21_9Bt, &V::AspectRatio21_9BttoggledSlot);
    on(ui->AspectRatio16_9Bt, &V::AspectRatio16_9BttoggledSlot);
    on(ui->AspectRatio4_3Bt, &V::AspectRatio4_3BttoggledSlot);
    on(ui->HardwareAccelerationInactive, &V::HardwareAccelerationInactiveSlot);
    on(ui->HardwareAccelerationActive, &V::HardwareAccelerationActiveSlot);
    on(ui->ForgrounOffBt, &V::ForgrounOffBttoggledSlot);
    on(ui->ForgrounOnBt, &V::ForgrounOnBttoggledSlot);
}

// A negative keyCount writes all the keys, any other is capped at the group's length: 2 writes two
// of the four language keys, and 9 would write four. The values are the radios' states at this
// moment, so a group with nothing checked is written as all false.
void CommonSettingView::WriteGroup(Page page, int keyCount) {
    const Group &group = m_groups[page];
    const int count = keyCount < 0 ? group.keys.size() : qMin(keyCount, group.keys.size());
    Settings::BeginGroup(group.name);
    for (int i = 0; i < count; ++i) Settings::SetValue(group.keys[i].first, group.keys[i].second->isChecked());
    Settings::EndGroup();
}

// Stores a choice and tells the slot whether to emit. A change from English to Czech calls two
// slots: the English one passes false and ends here, the Czech one passes true and writes. By then
// Qt has already unchecked the other radios of the exclusive set, so the write sees the final
// states.
bool CommonSettingView::Chosen(Page page, bool checked) {
    if (!checked) return false;
    // The whole group: the key of the radio selected before is cleared in the same write.
    WriteGroup(page);
    // Done before the caller emits, so listeners run after the new choice has been stored.
    Settings::Sync();
    return true;
}

// Writes from the radios' current states, changed or not, and emits nothing.
void CommonSettingView::SaveAllSettings() {
    for (Page page :
         {TeleText, OSDLanguage, AudioLanguage, SubtitleLanguage, Zoom, AspectRatio, HardwareAcceleration, Forgroun}) {
        // The Czech and Slovakia keys are skipped and keep the values of the last language switch.
        WriteGroup(page, page == OSDLanguage ? kOsdKeysAtClose : -1);
    }
}

// The pattern of all the toggled slots: name the page, and emit if Chosen() stored the choice. The
// page must be the group that holds the radio; with another one the write would miss the radio's
// key while the signal still went out.
void CommonSettingView::FullScreenBttoggledSlot(bool checked) {
    if (Chosen(TeleText, checked)) emit FullScreenBttoggledSig();
}

void CommonSettingView::TransParentBttoggledSlot(bool checked) {
    if (Chosen(TeleText, checked)) emit TransParentBttoggledSig();
}

// InitView() hides this radio, so the slot answers to code that checks it rather than to a click.
void CommonSettingView::SubTitleBttoggledSlot(bool checked) {
    if (Chosen(TeleText, checked)) emit SubTitleBttoggledSig();
}

void CommonSettingView::OSDDeutschBttoggledSlot(bool checked) {
    if (Chosen(OSDLanguage, checked)) emit OSDDeutschBttoggledSig();
}

// A listener may switch the language from inside this signal. The LanguageChange event that
// follows sets texts and toggles no radio, so it does not lead back here.
void CommonSettingView::OSDEnglishBttoggledSlot(bool checked) {
    if (Chosen(OSDLanguage, checked)) emit OSDEnglishBttoggledSig();
}

void CommonSettingView::OSDCzechBttoggledSlot(bool checked) {
    if (Chosen(OSDLanguage, checked)) emit OSDCzechBttoggledSig();
}

void CommonSettingView::OSDSlovakiaBttoggledSlot(bool checked) {
    if (Chosen(OSDLanguage, checked)) emit OSDSlovakiaBttoggledSig();
}

// Stores the preference and reports it; the view itself touches no audio stream.
void CommonSettingView::AudioDeutschBttoggledSlot(bool checked) {
    if (Chosen(AudioLanguage, checked)) emit AudioDeutschBttoggledSig();
}

void CommonSettingView::AudioEnglishBttoggledSlot(bool checked) {
    if (Chosen(AudioLanguage, checked)) emit AudioEnglishBttoggledSig();
}

// Writes three keys: Deutsch true, English and Inactive false.
void CommonSettingView::SubtitleLanguageDeutschBttoggledSlot(bool checked) {
    if (Chosen(SubtitleLanguage, checked)) emit SubtitleLanguageDeutschBttoggledSig();
}

void CommonSettingView::SubtitleLanguageEnglishBttoggledSlot(bool checked) {
    if (Chosen(SubtitleLanguage, checked)) emit SubtitleLanguageEnglishBttoggledSig();
}

void CommonSettingView::SubtitleLanguageInactiveBttoggledSlot(bool checked) {
    if (Chosen(SubtitleLanguage, checked)) emit SubtitleLanguageInactiveBttoggledSig();
}

void CommonSettingView::ZoomActiveBttoggledSlot(bool checked) {
    if (Chosen(Zoom, checked)) emit ZoomActiveBttoggledSig();
}

// Active and Inactive are separate radios, so one click toggles both, and just the one that goes
// on gets past Chosen().
void CommonSettingView::ZoomInactiveBttoggledSlot(bool checked) {
    if (Chosen(Zoom, checked)) emit ZoomInactiveBttoggledSig();
}

void CommonSettingView::AspectRatioDefaultBttoggledSlot(bool checked) {
    if (Chosen(AspectRatio, checked)) emit AspectRatioDefaultBttoggledSig();
}

void CommonSettingView::AspectRatioFullscreenBttoggledSlot(bool checked) {
    if (Chosen(AspectRatio, checked)) emit AspectRatioFullscreenBttoggledSig();
}

// A step from 16:9 to 21:9 clears the one key and sets the other in the same write of all five.
void CommonSettingView::AspectRatio21_9BttoggledSlot(bool checked) {
    if (Chosen(AspectRatio, checked)) emit AspectRatio21_9BttoggledSig();
}

void CommonSettingView::AspectRatio16_9BttoggledSlot(bool checked) {
    if (Chosen(AspectRatio, checked)) emit AspectRatio16_9BttoggledSig();
}

void CommonSettingView::AspectRatio4_3BttoggledSlot(bool checked) {
    if (Chosen(AspectRatio, checked)) emit AspectRatio4_3BttoggledSig();
}

// This radio is checked from the start, and checking it again toggles nothing: the slot runs on
// the way back from Active.
void CommonSettingView::HardwareAccelerationInactiveSlot(bool checked) {
    if (Chosen(HardwareAcceleration, checked)) emit HardwareAccelerationInactiveSig();
}

void CommonSettingView::HardwareAccelerationActiveSlot(bool checked) {
    if (Chosen(HardwareAcceleration, checked)) emit HardwareAccelerationActiveSig();
}

// A click on the radio that is already on arrives nowhere, since its state does not change.
void CommonSettingView::ForgrounOffBttoggledSlot(bool checked) {
    if (Chosen(Forgroun, checked)) emit ForgrounOffBttoggledSig();
}

void CommonSettingView::ForgrounOnBttoggledSlot(bool checked) {
    if (Chosen(Forgroun, checked)) emit ForgrounOnBttoggledSig();
}

// On close() Qt sends this event before it hides the widget, so the settings are written before
// hideEvent() repeats the teletext signal.
void CommonSettingView::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    SaveAllSettings();
}

// Announces the current teletext choice again at each hide, without writing it. Receivers must
// therefore cope with the same signal twice, once from the choice and once from here. With none of
// the three radios checked nothing is emitted.
void CommonSettingView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (ui->FullScreenBt->isChecked())
        emit FullScreenBttoggledSig();
    else if (ui->TransParentBt->isChecked())
        emit TransParentBttoggledSig();
    else if (ui->SubTitleBt->isChecked())
        emit SubTitleBttoggledSig();
}

// Renews the texts alone; the checked radios and the stored values stay as they are.
void CommonSettingView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QWidget::changeEvent(event);
}
