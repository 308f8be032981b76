/*
 * Fills one tile's logo, title, time and progress, and can hold a deep copy of the programme
 * record behind it. SetServiceInfo first drops the old copy and then takes a complete record;
 * GetServiceInfo hands out fresh copies, so the tile and its callers never share a text buffer.
 * The destructor frees the copy through ClearServiceInfo.
 */
#include "tvguideiconlistitem.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

#include <cstring>

#include "ComponentPart.h"
#include "ks_task.h"
#include "playlistdatabase.h"
#include "ui_tvguideiconlistitem.h"

namespace {

constexpr int kLogoWidth = 244;
constexpr int kLogoHeight = 110;

// A KS_Malloc copy of a non-empty text; null for null or "".
char *CopyText(const char *text) {
    if (!text || !*text) return nullptr;
    const size_t length = std::strlen(text);
    auto *copy = static_cast<char *>(KS_Malloc(static_cast<int>(length + 1)));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Copies the texts, the start, the end and the duration; the LCN and progress stay 0.
void CopyProgramme(const ChannelsItem &from, ChannelsItem &to) {
    // Zeroing first gives the fields not copied below a defined value, and drops whatever pointers
    // the target held without freeing them.
    std::memset(&to, 0, sizeof to);
    to.channelsName = CopyText(from.channelsName);
    to.eventName = CopyText(from.eventName);
    to.startTimeChr = CopyText(from.startTimeChr);
    to.endTimeChr = CopyText(from.endTimeChr);
    to.logPicData = CopyText(from.logPicData);
    to.duration = from.duration;
    to.eventStart = from.eventStart;
    to.eventEnd = from.eventEnd;
}

}  // namespace

TvGuideIconListItem::TvGuideIconListItem(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TvGuideIconListItem>()) {
    ui->setupUi(this);
    // The parent widget owns the label and deletes it, so the destructor does not.
    m_logoLabel = new QLabel(ui->ChannelLogWidget);
    m_logoLabel->setObjectName(QStringLiteral("LogoLabel"));
    m_logoLabel->setAlignment(Qt::AlignCenter);
    // Plain text keeps a channel name containing "<" from being read as markup.
    m_logoLabel->setTextFormat(Qt::PlainText);
    ui->ChanelNameLabel->SetHoverSorll(true);
}

TvGuideIconListItem::~TvGuideIconListItem() { ClearServiceInfo(); }

void TvGuideIconListItem::SetLogo(const QString &path) {
    m_logoLabel->setFixedSize(kLogoWidth, kLogoHeight);
    if (IsSkinPicturePath(path)) {
        m_logoLabel->setPixmap(QPixmap(path));
    } else {
        m_logoLabel->setText(path);
    }
    m_logoLabel->show();
    m_logoLabel->raise();
}

void TvGuideIconListItem::SetLogoText(const QString &text) {
    m_logoLabel->setFixedSize(kLogoWidth, kLogoHeight);
    m_logoLabel->setText(text);
    m_logoLabel->show();
    m_logoLabel->raise();
}

void TvGuideIconListItem::SetTitle(const QString &title) { ui->ChanelNameLabel->SetLabelText(title); }

void TvGuideIconListItem::SetText(const QString &text) { ui->TimeLabel->setText(text); }

void TvGuideIconListItem::SetProgress(int value) { ui->ChannelProgressBar->setValue(value); }

ZebLabel *TvGuideIconListItem::TitleLabel() const { return ui->ChanelNameLabel; }

QLabel *TvGuideIconListItem::TimeLabel() const { return ui->TimeLabel; }

QProgressBar *TvGuideIconListItem::ProgressBar() const { return ui->ChannelProgressBar; }

void TvGuideIconListItem::SetServiceInfo(const ChannelsItem *record, dvb_service_t service) {
    // Comes before the checks, so a rejected record leaves the tile with no copy rather than the
    // previous programme's.
    ClearServiceInfo();
    if (!record || !record->endTimeChr || !record->eventName || !record->logPicData || !record->startTimeChr) return;
    if (record->duration == 0 || record->eventEnd == 0 || record->eventStart == 0) return;
    auto *copy = static_cast<ChannelsItem *>(KS_Malloc(static_cast<int>(sizeof(ChannelsItem))));
    if (!copy) return;
    // Initialises the whole raw block; a text whose allocation fails is left null while the record
    // is still kept.
    CopyProgramme(*record, *copy);
    m_service = service;
    m_programme = copy;
}

void TvGuideIconListItem::GetServiceInfo(dvb_service_t *service, ChannelsItem *record) const {
    if (!service || !record || !m_programme) return;
    *service = m_service;
    // The output record is overwritten, so the caller must have released any texts it still held.
    CopyProgramme(*m_programme, *record);
}

// Can be called repeatedly: the key is zeroed each time, and the null pointer set at the end
// prevents a second free.
void TvGuideIconListItem::ClearServiceInfo() {
    std::memset(&m_service, 0, sizeof m_service);
    if (!m_programme) return;
    // The texts go before the record, which holds the only pointers to them.
    for (char *text : {m_programme->channelsName, m_programme->eventName, m_programme->startTimeChr,
                       m_programme->endTimeChr, m_programme->logPicData}) {
        KS_Free(text);
    }
    KS_Free(m_programme);
    m_programme = nullptr;
}
