#include "progressview.h"

#include <QEvent>

#include "channellogo.h"
#include "dvbtext.h"
#include "playlistdatabase.h"
#include "ui_progressview.h"
#include "zebplayermanager.h"

namespace {

constexpr int kWrapAroundScroll = 0;
constexpr int kProgressMax = 100;

QString Latin1OrEmpty(const char *text) { return text ? QString::fromLatin1(text) : QString(); }

}  // namespace

ProgressView::ProgressView(QWidget *parent) : QFrame(parent), ui(std::make_unique<Ui::ProgressView>()) {
    ui->setupUi(this);
    // The card's colour comes from the skin's sheet through the object name.
    setAttribute(Qt::WA_StyledBackground);
    m_strSkinPath = ZebPlayerManager::GetInstance()->GetSkinPath();
    ui->MedaiaTitle->SetSorllMode(kWrapAroundScroll);
    SetLanguageTexts();
}

ProgressView::~ProgressView() = default;

void ProgressView::SetLanguageTexts() { ui->MoreInfo->setText(tr("MORE INFO")); }

void ProgressView::SetPlaylistItemInfo(PlaylistItemInfo *info) {
    ClearInfo();
    if (info && info->pChannelsItem) Fill(*info);
}

void ProgressView::RefreshPlaylistItemInfo(PlaylistItemInfo *info) {
    if (info && info->pChannelsItem) Fill(*info);
}

void ProgressView::Fill(const PlaylistItemInfo &info) {
    const ChannelsItem &item = *info.pChannelsItem;
    ChannelLogo::Show(ui->MediaLogo, item, m_strSkinPath);
    SetTitle(DvbStringToQString(item.eventName));
    SetBeginTime(Latin1OrEmpty(item.startTimeChr));
    SetEndTime(Latin1OrEmpty(item.endTimeChr));
    SteProgress(static_cast<int>(item.progress));
}

void ProgressView::ClearInfo() {
    // A running marquee would go on with the old title over the emptied label.
    ui->MedaiaTitle->StopSorll();
    ui->MedaiaTitle->ClearLabelText();
    ui->MediaLogo->clear();
    ui->BeginTime->clear();
    ui->EndTime->clear();
    ui->progressBar->setValue(0);
}

void ProgressView::SetTitle(QString Str) {
    ZebLabel *title = ui->MedaiaTitle;
    if (Str == title->GetLabelText()) return;
    // A running marquee keeps its old text when the new one does not scroll: it starts anew.
    title->StopSorll();
    title->SetLabelText(Str);
    if (isVisible()) title->StartSorll();
}

void ProgressView::SetLogo(QString strPath) { ChannelLogo::ShowPathOrText(ui->MediaLogo, strPath); }

void ProgressView::SetBeginTime(QString str) { ui->BeginTime->setText(str); }

void ProgressView::SetEndTime(QString str) { ui->EndTime->setText(str); }

void ProgressView::SteProgress(int value) {
    if (value < 0 || value > kProgressMax) return;
    ui->progressBar->setValue(value);
}

void ProgressView::showEvent(QShowEvent *event) {
    QFrame::showEvent(event);
    ui->MedaiaTitle->StartSorll();
}

void ProgressView::hideEvent(QHideEvent *event) {
    QFrame::hideEvent(event);
    ui->MedaiaTitle->StopSorll();
}

void ProgressView::changeEvent(QEvent *event) {
    // The form's texts are empty placeholders: retranslating it would blank the programme shown.
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QFrame::changeEvent(event);
}
