/*
 * Fills a dialog for aiming an antenna from two independent inputs. A playlist entry supplies the
 * logo, channel number and frequency through SetChannelLogo, while strength and quality readings
 * go straight to their bars. SetLanguageTexts writes the captions and puts unfilled patterns in
 * the two value labels, so SetChannelLogo has to run after it.
 */
#include "zebsignaleinfo.h"

#include <QEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

#include "channellogo.h"
#include "dvbtext.h"
#include "ui_zebsignaleinfo.h"
#include "zebplayermanager.h"

namespace {

constexpr u32 kKHzPerMHz = 1000;
constexpr int kSignalMax = 100;

void SetBar(QProgressBar *bar, int value) {
    if (value < 0 || value > kSignalMax) return;
    bar->setValue(value);
}

}  // namespace

ZebSignaleInfo::ZebSignaleInfo(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::ZebSignaleInfo>()) {
    ui->setupUi(this);
    m_strSkinPath = ZebPlayerManager::GetInstance()->GetSkinPath();
    InitWindow();
    SetLanguageTexts();
    connect(ui->CloseButton, &QPushButton::clicked, this, &ZebSignaleInfo::CloseButtonClickedSignal);
}

// Defined here, where the Ui class is complete: unique_ptr cannot delete a type that is only
// declared.
ZebSignaleInfo::~ZebSignaleInfo() = default;

void ZebSignaleInfo::InitWindow() {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    // A defined start matters because SetBar ignores a first reading that is out of range.
    ui->StrengtPprogressBar->setValue(0);
    ui->QualityProgressBar->setValue(0);
}

void ZebSignaleInfo::SetLanguageTexts() {
    ui->TitleLabel->setText(tr("Antenna Signal"));
    ui->ContentLabel->setText(tr("Using the information about the current signal strength and quality below you may "
                                 "optimize the position of your antenna."));
    ui->ChannelLabel->setText(tr("Channel"));
    ui->StrengthLabel->setText(tr("Strength"));
    ui->QualityLabel->setText(tr("Quality "));
    ui->CloseButton->setText(tr("Close"));
    ui->channelNumberLabel->setText(tr("Channel          %1"));
    ui->frequencyValueLabel->setText(tr("Frequency          %1"));
}

QString ZebSignaleInfo::FrequencyText(u32 frequencyKHz) {
    QString megahertz = QString::number(frequencyKHz / kKHzPerMHz);
    if (const u32 rest = frequencyKHz % kKHzPerMHz) {
        // Padded to three digits, or 474050 would read as 474.5: the rest 50 becomes "050", then
        // "05", giving "474.05MHZ". The trimming loop stops because a nonzero rest has a nonzero
        // digit.
        QString decimals = QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
        megahertz += QLatin1Char('.') + decimals;
    }
    return megahertz + QStringLiteral("MHZ");
}

void ZebSignaleInfo::SetChannelLogo(pPlaylistItemInfo_t info) {
    if (!info) return;
    if (info->pChannelsItem) ChannelLogo::Show(ui->ChannelLogo, *info->pChannelsItem, m_strSkinPath);
    // Without service data the logo may already be new while both labels keep their earlier text.
    if (!info->pServiceInfo) return;
    const u32 frequency = info->pServiceInfo->m_stService.m_dwFrqn;
    // The table is keyed by the kHz value as decimal text; an unlisted frequency leaves the
    // channel number empty.
    const QString channel = g_FrequencyChannelHash.value(QString::number(frequency));
    // Starts from the pattern again, since a filled label has no %1 left to replace.
    ui->channelNumberLabel->setText(tr("Channel          %1").arg(channel));
    ui->frequencyValueLabel->setText(tr("Frequency          %1").arg(FrequencyText(frequency)));
}

void ZebSignaleInfo::SetStrengthValue(int vAlue) { SetBar(ui->StrengtPprogressBar, vAlue); }

void ZebSignaleInfo::SetQualityValue(int vAlue) { SetBar(ui->QualityProgressBar, vAlue); }

void ZebSignaleInfo::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The form's texts go first so that SetLanguageTexts has the last word.
        ui->retranslateUi(this);
        SetLanguageTexts();
    }
    QWidget::changeEvent(event);
}
