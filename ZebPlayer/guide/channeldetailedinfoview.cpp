/*
 * Shows one programme's details on a page of labels and reports the BACK and WATCH clicks as
 * signals. The three Show...Info methods take a play-list entry, a search hit or a guide cell,
 * settle whether WATCH is visible, store the service's ids and pass the programme's key to
 * ShowEventDetail. That runs three synchronous queries, for the short event, the extended event
 * and the genres, and writes the answers straight into the labels. A query that finds nothing
 * leaves its labels untouched, so ClearInfo is what removes the texts of the programme shown
 * before. The key is kept in m_shownEvent until then, so that a language change can fetch the
 * genres again.
 */
#include "channeldetailedinfoview.h"

#include <QEvent>
#include <QPixmap>
#include <QScrollBar>

#include "ComponentPart.h"
#include "dvbtext.h"
#include "epg_time.h"
#include "epgconditions.h"
#include "epgprogramslistdatabase.h"
#include "ui_channeldetailedinfoview.h"
#include "zebplayermanager.h"

namespace {

// The OSD language value that asks for genre names in "eng"; every other value asks for "deu".
constexpr int kEnglish = 1;
constexpr u32 kExact = 0;

// Calendar fields of a database time. Seconds are dropped, since the page shows hours and minutes
// and compares whole dates.
struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};

DateTime Split(qint64 t) {
    DateTime at;
    int second = 0;
    EPG_TransTimestampToDateTime(static_cast<u64>(t), &at.year, &at.month, &at.day, &at.hour, &at.minute, &second);
    return at;
}

bool SameDate(const DateTime &a, int year, int month, int day) {
    return a.year == year && a.month == month && a.day == day;
}

// Both parts are padded to two digits, so five past nine gives "09:05".
QString ClockText(qint64 t) {
    const DateTime at = Split(t);
    return QString::asprintf("%02d:%02d", at.hour, at.minute);
}

// The programme's four key columns, exact.
void AddEventKey(EpgConditions &conditions, int originalNetworkId, int transportStreamId, int serviceId, long start) {
    conditions.AddService(originalNetworkId, transportStreamId, serviceId);
    conditions.AddNumber("start_time", start);
}

// The request holds a pointer into conditions, not a copy. The object must outlive the query, and
// a pair added after this call is not part of the request.
EPG_InputEventInfo_t Request(int family, u32 flags, EpgConditions &conditions) {
    return EPG_InputEventInfo_t{static_cast<u32>(family), flags, kExact, 0, conditions.Condition()};
}

// One programme's rows of one kind, looked up by its key.
void QueryEvent(int family, u32 flags, int originalNetworkId, int transportStreamId, int serviceId, long start,
                EpgEventOutput &result) {
    // Local on purpose: the bound values have to stay alive until the query below returns. The
    // rows land in the caller's result, whose destructor frees them.
    EpgConditions conditions;
    AddEventKey(conditions, originalNetworkId, transportStreamId, serviceId, start);
    const EPG_InputEventInfo_t request = Request(family, flags, conditions);
    EPG_GetEventInfoEX(&request, &result.output);
}

}  // namespace

// Translated texts are set after setupUi, because the labels and buttons do not exist before it.
ChannelDetailedInfoView::ChannelDetailedInfoView(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::ChannelDetailedInfoView>()) {
    ui->setupUi(this);
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    // Keeps mouse events the page does not handle from reaching the parent widget beneath it.
    setAttribute(Qt::WA_NoMousePropagation);
    RetranslateTexts();
    connect(ui->BackPushButton, &QPushButton::clicked, this, &ChannelDetailedInfoView::BackPushButtonClickedSlot);
    connect(ui->WatchPushButton, &QPushButton::clicked, this, &ChannelDetailedInfoView::WatchPushButtonClickedSlot);
}

// Defined here and not in the header, because the unique_ptr needs the complete Ui class to delete
// it and the header only declares that class.
ChannelDetailedInfoView::~ChannelDetailedInfoView() = default;

void ChannelDetailedInfoView::changeEvent(QEvent *event) {
    // The form's texts are empty placeholders: retranslating it would blank the programme shown.
    if (event->type() == QEvent::LanguageChange) {
        RetranslateTexts();
        // Genre names come from the database in the language of the moment.
        const ShownEvent &e = m_shownEvent;
        // Runs only while a programme is shown; after ClearInfo a language change must not bring
        // genres back onto an empty page.
        if (e.shown) ShowGenres(e.family, e.originalNetworkId, e.transportStreamId, e.serviceId, e.startTime);
    }
    QWidget::changeEvent(event);
}

void ChannelDetailedInfoView::RetranslateTexts() {
    ui->BackPushButton->setText(tr("BACK"));
    ui->WatchPushButton->setText(tr("WATCH"));
}

// A QLabel holds either a picture or a text, so setting one replaces the other and nothing has to
// be cleared between two channels.
void ChannelDetailedInfoView::SetLogo(const QString &path) {
    if (!IsSkinPicturePath(path)) {
        SetLogoText(path);
        return;
    }
    ui->ChannelLogoLabel->setPixmap(QPixmap(path));
}

void ChannelDetailedInfoView::SetLogoText(const QString &name) { ui->ChannelLogoLabel->setText(name); }

void ChannelDetailedInfoView::SetTime(const QString &text) { ui->TimeLabel->setText(text); }

void ChannelDetailedInfoView::SetName(const QString &text) { ui->NameLabel->setText(text); }

void ChannelDetailedInfoView::SetType(const QString &text) { ui->TypeLabel->setText(text); }

void ChannelDetailedInfoView::SetDetail(const QString &text) { ui->DetailInfoLabel->setText(text); }

// The index is only kept for the owner of the page to read back; no query or label here depends on
// it.
void ChannelDetailedInfoView::SetPlayListIndex(int index) { m_nPlayListIndex = index; }

int ChannelDetailedInfoView::GetPlayListIndex() const { return m_nPlayListIndex; }

void ChannelDetailedInfoView::ShowWatchButton() { ui->WatchPushButton->show(); }

void ChannelDetailedInfoView::HideWatchButton() { ui->WatchPushButton->hide(); }

void ChannelDetailedInfoView::SetWatchVisible(bool visible) {
    if (visible) ShowWatchButton();
    else HideWatchButton();
}

// Fills only the three ids, narrowed to 16 bits. Frequency and tuner type are not carried over, so
// the result names a service but is no full channel record to compare with IsSameChannel.
dvb_service_t ChannelDetailedInfoView::ShownService() const {
    dvb_service_t service{};
    service.m_dwNetId = static_cast<u16>(m_nNetId);
    service.m_dwTsId = static_cast<u16>(m_nTsId);
    service.m_dwServiceId = static_cast<u16>(m_nServiceId);
    return service;
}

void ChannelDetailedInfoView::StoreService(int originalNetworkId, int transportStreamId, int serviceId) {
    m_nNetId = originalNetworkId;
    m_nTsId = transportStreamId;
    m_nServiceId = serviceId;
}

// The stored service ids survive, so ShownService still answers with the last service after the
// page is emptied.
void ChannelDetailedInfoView::ClearInfo() {
    ui->ChannelLogoLabel->clear();
    ui->TimeLabel->clear();
    ui->NameLabel->clear();
    ui->TypeLabel->clear();
    ui->DetailInfoLabel->clear();
    ui->scrollArea->verticalScrollBar()->setValue(0);
    m_shownEvent.shown = false;
}

// WATCH is shown before the entry is checked, so it appears for a null entry too; the texts then
// stay as they are.
void ChannelDetailedInfoView::ShowPlayListItemInfo(pPlaylistItemInfo_t entry) {
    ShowWatchButton();
    if (!entry || !entry->pServiceInfo) return;
    const dvb_service_t &service = entry->pServiceInfo->m_stService;
    StoreService(service.m_dwNetId, service.m_dwTsId, service.m_dwServiceId);
    // An entry without a channel record has no known start, and the lookup goes out with start 0.
    const long start = entry->pChannelsItem ? static_cast<long>(entry->pChannelsItem->eventStart) : 0;
    // Mode 0 reads the present/following data, where the other two Show...Info methods read the
    // schedule.
    ShowEventDetail(m_nNetId, m_nTsId, m_nServiceId, start, 0);
}

void ChannelDetailedInfoView::ShowSearchEventInfo(ChannelsItem *item, dvb_service_t service) {
    // An item without a start or a duration changes nothing on the page, not even the WATCH
    // button.
    if (!item || item->eventStart == 0 || item->duration == 0) return;
    // The start belongs to the programme and the end does not: from 1000 to 1600, WATCH shows at
    // 1000 and at 1599 but is hidden at 1600.
    const auto now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    // Running now is the whole test: a programme begun before midnight is still on.
    SetWatchVisible(item->eventStart <= now && now < item->eventEnd);
    StoreService(service.m_dwNetId, service.m_dwTsId, service.m_dwServiceId);
    ShowEventDetail(m_nNetId, m_nTsId, m_nServiceId, static_cast<long>(item->eventStart), 1);
}

void ChannelDetailedInfoView::ShowScheduleEventInfo(EpgProgramsItem *channel, int year, int month, int day, int weekday,
                                                    int eventIndex) {
    // The upper bound of eventIndex is checked for each day below, as it depends on that day's
    // list.
    if (!channel || !channel->pDayList || eventIndex < 0) return;
    const EpgEventItem *event = nullptr;
    for (const EpgDayItem *d : *channel->pDayList) {
        if (!d || d->year != year || d->month != month || d->day != day || d->weekday != weekday) continue;
        // A day with the right date but no event at the index is passed over instead of ending the
        // search. The size test has to come before at(), which must not be called outside the
        // list.
        if (!d->pEventList || d->pEventList->size() <= eventIndex || !d->pEventList->at(eventIndex)) continue;
        event = d->pEventList->at(eventIndex);
        break;
    }
    // Nothing found leaves the page, the stored service and WATCH as they were.
    if (!event) return;
    const auto now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    SetWatchVisible(event->startTime <= now && now < event->endTime && SameDate(Split(event->startTime), year, month, day));
    const dvb_service_t &service = channel->stService;
    StoreService(service.m_dwNetId, service.m_dwTsId, service.m_dwServiceId);
    ShowEventDetail(m_nNetId, m_nTsId, m_nServiceId, static_cast<long>(event->startTime), 1);
}

// The short event has to come before the extended one: both write the description label, and the
// extended text replaces the short one only when there is some.
void ChannelDetailedInfoView::ShowEventDetail(int originalNetworkId, int transportStreamId, int serviceId, long startTime,
                                              int mode) {
    const int family = mode == 1 ? EPG_FAMILY_SCHEDULE : EPG_FAMILY_PF;
    m_shownEvent = ShownEvent{true, family, originalNetworkId, transportStreamId, serviceId, startTime};
    ShowShortEvent(family, originalNetworkId, transportStreamId, serviceId, startTime);
    ShowExtendedEvent(family, originalNetworkId, transportStreamId, serviceId, startTime);
    ShowGenres(family, originalNetworkId, transportStreamId, serviceId, startTime);
}

void ChannelDetailedInfoView::ShowShortEvent(int family, int originalNetworkId, int transportStreamId, int serviceId,
                                             long startTime) {
    EpgEventOutput result;
    QueryEvent(family, EPG_REQ_SHORT_EVENT, originalNetworkId, transportStreamId, serviceId, startTime, result);
    // The visitor returns false on every path, so only the first entry is looked at. If that is no
    // short event, the labels keep their content.
    ForEachEpgEntry<EPG_ResultEntry_t>(result.output, [&](const EPG_ResultEntry_t &entry) {
        if (entry.valueType != EPG_VALUE_SHORT_EVENT || !entry.value) return false;
        const auto *shortEvent = static_cast<const EPG_ShortEvent_t *>(entry.value);
        ui->DetailInfoLabel->setText(DvbStringToQString(shortEvent->text, shortEvent->textLength));
        ui->NameLabel->setText(DvbStringToQString(shortEvent->name, shortEvent->nameLength));
        // The end is computed from start and duration, each turned into clock time on its own: a
        // start at 20:15 with a duration of 5400 seconds reads "20:15 - 21:45".
        const auto start = static_cast<qint64>(entry.start_time);
        ui->TimeLabel->setText(ClockText(start) + QStringLiteral(" - ") + ClockText(start + entry.duration));
        return false;
    });
}

void ChannelDetailedInfoView::ShowExtendedEvent(int family, int originalNetworkId, int transportStreamId, int serviceId,
                                                long startTime) {
    EpgEventOutput result;
    QueryEvent(family, EPG_REQ_EXTENDED_EVENT, originalNetworkId, transportStreamId, serviceId, startTime, result);
    // Goes on past entries of another kind and past empty texts, and stops at the first text with
    // content.
    ForEachEpgEntry<EPG_ResultEntry_t>(result.output, [&](const EPG_ResultEntry_t &entry) {
        if (entry.valueType != EPG_VALUE_EXTENDED_EVENT || !entry.value) return true;
        const auto *extended = static_cast<const EPG_ExtendedEvent_t *>(entry.value);
        if (extended->textLength == 0) return true;
        ui->DetailInfoLabel->setText(DvbStringToQString(extended->text, extended->textLength));
        return false;
    });
}

void ChannelDetailedInfoView::ShowGenres(int family, int originalNetworkId, int transportStreamId, int serviceId,
                                         long startTime) {
    const QByteArray language = ZebPlayerManager::GetInstance()->GetOSDLanguage() == kEnglish ? "eng" : "deu";
    EpgEventOutput result;
    QueryEvent(family, EPG_REQ_CONTENT, originalNetworkId, transportStreamId, serviceId, startTime, result);
    // Without content rows the label stays untouched. With rows but no genre names it is still set
    // at the end, from an empty string.
    if (!result.output.lists || result.output.count == 0) return;
    QByteArray genres;
    bool full = false;
    ForEachEpgEntry<EPG_ResultEntry_t>(result.output, [&](const EPG_ResultEntry_t &entry) {
        if (entry.valueType != EPG_VALUE_CONTENT || !entry.value) return true;
        // The upper four bits are the main genre: 0x15 gives 1. The lower four are ignored, and
        // the name is asked for with second level 0.
        const int level = static_cast<const EPG_Content_t *>(entry.value)->nibbles >> 4;
        EpgConditions genreConditions;
        genreConditions.AddNumber("content_nibble_level_1", level);
        genreConditions.AddNumber("content_nibble_level_2", 0);
        genreConditions.Add("ISO_639_language_code", language);
        const EPG_InputEventInfo_t genreRequest = Request(family, EPG_REQ_GENRE, genreConditions);
        // Declared inside the visitor, so each genre's result is freed before the next content row
        // is handled.
        EpgEventOutput names;
        EPG_GetEventInfoEX(&genreRequest, &names.output);
        if (names.output.lists && names.output.count > 0) {
            const EPG_ResultList_t &first = names.output.lists[0];
            const auto *rows = static_cast<const EPG_ResultEntry_t *>(first.entries);
            for (u64 i = 0; rows && i < first.count && !full; ++i) {
                if (rows[i].valueType != EPG_VALUE_GENRE || !rows[i].value) continue;
                const auto *genre = static_cast<const EPG_GenreRecord_t *>(rows[i].value);
                // The separator is not counted here, which is why the truncate below is needed: 60
                // bytes plus a name of 39 pass as 99, the two-byte separator makes it 101, and the
                // last two bytes are cut off.
                if (genres.size() + genre->descriptionLength > kGenreBytes) {
                    full = true;
                    break;
                }
                if (!genres.isEmpty()) genres += kGenreSeparator;
                // Copies by the stored length, so the description needs no terminating zero.
                genres += QByteArray(genre->description, genre->descriptionLength);
                genres.truncate(kGenreBytes);
            }
        }
        // Once a name did not fit, the remaining content rows are skipped as well, even if a
        // shorter name would have.
        return !full;
    });
    ui->TypeLabel->setText(DvbStringToQString(genres.constData()));
}

void ChannelDetailedInfoView::BackPushButtonClickedSlot() { emit BackPushButtonClickedSig(); }

// Carries no ids; a receiver can ask ShownService for the service to switch to.
void ChannelDetailedInfoView::WatchPushButtonClickedSlot() { emit WatchPushButtonClickedSig(); }
