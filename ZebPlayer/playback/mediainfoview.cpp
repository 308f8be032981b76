/*
 * Fills the bar from two separate flows. A programme entry goes through ShowEntry, which shows the
 * entry's own texts first and then lets UpdateNowNext replace them with what the database says;
 * the start time found there selects the description. A stream list is copied into m_moreInfo and
 * turned into popup rows in one pass, and a row's index later leads back to its stream by counting
 * entries. Rows and list must therefore keep the same order. The stream found this way goes to the
 * play task through SendCommand.
 */
#include "mediainfoview.h"

#include <QEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include <cstdio>
#include <cstring>

#include "channellogo.h"
#include "dvbtext.h"
#include "epg.h"
#include "epg_db.h"
#include "epg_time.h"
#include "playlistdatabase.h"
#include "subtitlelanguageview.h"
#include "ui_mediainfoview.h"
#include "zebcontroller.h"
#include "zebplayermanager.h"

namespace {

constexpr int kEntryBytes = static_cast<int>(sizeof(MoreInfoEntry_t));
constexpr int kProgressMax = 100;
// One less than the buffer could hold with its terminator. Names are clipped to this length, and
// the zero-filled rest of the buffer ends the string.
constexpr int kShortNameMax = 254;
constexpr int kShortNameBuffer = 256;
// The present/following tables.
constexpr u32 kPfTables = 0;
constexpr u32 kExactMatch = 0;
constexpr int kServicePairs = 3;
constexpr int kServiceAndStartPairs = 4;
constexpr int kHoverMarquee = 1;

// These values are compared with the stored preferences. The subtitle preference starts as 2,
// which matches neither, so no subtitle opens by itself until a preference is set.
enum SubtitlePreference { kSubtitleEnglish = 0, kSubtitleGerman = 1 };
enum AudioPreference { kAudioEnglish = 0, kAudioGerman = 1 };

struct LanguageRow {
    const char *code;
    // The subtitle rows of these languages go through the translation.
    bool translated;
};

// Rows of the play task's language codes 1 to 16.
const LanguageRow kLanguageRows[] = {
    {QT_TRANSLATE_NOOP("MediaInfoView", "EN"), true}, {"CS", false}, {"SK", false}, {"TR", false},
    {QT_TRANSLATE_NOOP("MediaInfoView", "ZH"), true}, {"NL", false}, {"RU", false},
    {QT_TRANSLATE_NOOP("MediaInfoView", "DE"), true}, {"PL", false}, {"UK", false},
    {QT_TRANSLATE_NOOP("MediaInfoView", "CR"), true}, {QT_TRANSLATE_NOOP("MediaInfoView", "FR"), true},
    {"IT", false}, {"FI", false}, {"UND", false}, {"UNC", false},
};
constexpr u32 kLanguageCodes = sizeof kLanguageRows / sizeof kLanguageRows[0];
const char kUnknownLanguage[] = "NULL";

// Codes count from 1 and rows from 0: code 8 gives row 7, "DE". Code 0 and codes above 16 give
// null, which callers show as kUnknownLanguage.
const LanguageRow *RowOf(u32 code) { return code >= 1 && code <= kLanguageCodes ? &kLanguageRows[code - 1] : nullptr; }

// One sink for all panels, created on first use. It starts empty, and while it is empty
// SendCommand posts to the play task.
MediaInfoView::PlayCommandSink &CommandSink() {
    static MediaInfoView::PlayCommandSink sink;
    return sink;
}

// A running marquee keeps its old text when a new one does not scroll: another text ends it.
void SetMarqueeText(ZebLabel *label, const QString &text) {
    if (text != label->GetLabelText()) label->StopSorll();
    label->SetLabelText(text);
}

QString Utf8OrEmpty(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

// Only hour and minute are kept, both padded to two digits, as in "09:05".
QString ClockText(u64 timestamp) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    EPG_TransTimestampToDateTime(timestamp, &year, &month, &day, &hour, &minute, &second);
    return QString::asprintf("%02d:%02d", hour, minute);
}

QString SpanText(u64 start, u64 end) { return ClockText(start) + QStringLiteral(" - ") + ClockText(end); }

// The length is compared first, so "News" does not match "News at Ten" and memcmp stays inside the
// name. A null name matches nothing.
bool SameName(const char *name, const char *other, size_t otherLength) {
    return name && std::strlen(name) == otherLength && std::memcmp(name, other, otherLength) == 0;
}

// The service's three key columns, and its event start as a fourth where asked for.
struct ServiceCondition {
    // The pairs point into this object's own buffers and condition points to the pairs, so a copy
    // would still refer to the original. startTime stays unset here; the count of 3 keeps its pair
    // out of the query.
    explicit ServiceCondition(const dvb_service_t &service) {
        std::snprintf(netId, sizeof netId, "%d", service.m_dwNetId);
        std::snprintf(tsId, sizeof tsId, "%d", service.m_dwTsId);
        std::snprintf(serviceId, sizeof serviceId, "%d", service.m_dwServiceId);
        condition.kind = EPG_QUERY_PAIRS;
        condition.count = kServicePairs;
        condition.pairs = pairs;
    }
    // Raising the count to 4 is what brings the start_time pair into the query, so the text must
    // be written along with it.
    void AddStart(qint64 start) {
        std::snprintf(startTime, sizeof startTime, "%lld", static_cast<long long>(start));
        condition.count = kServiceAndStartPairs;
    }
    // The request holds a pointer to condition, so this object must outlive the query that uses
    // it.
    EPG_InputEventInfo_t Request(u32 flags) { return EPG_InputEventInfo_t{kPfTables, flags, kExactMatch, 0, &condition}; }

    char netId[8];
    char tsId[8];
    char serviceId[8];
    char startTime[24];
    DB_ColumnValue_t pairs[kServiceAndStartPairs] = {{"original_network_id", netId},
                                                     {"tansport_stream_id", tsId},
                                                     {"service_id", serviceId},
                                                     {"start_time", startTime}};
    EPG_QueryCondition_t condition{};
};

// Frees the query's output on every path.
struct QueryOutput {
    QueryOutput() = default;
    // The destructor frees the output, so a copy would free the same lists twice.
    QueryOutput(const QueryOutput &) = delete;
    QueryOutput &operator=(const QueryOutput &) = delete;
    ~QueryOutput() { EPG_FreeOutputEventInfo(&output); }
    // Zeroed before the query: if the query writes nothing, ForEachEntry finds null lists and
    // visits nothing.
    EPG_OutputEventInfo_t output{};
};

// Visits the entries of all lists in order until visit returns false, which ends the whole walk
// and not just the current list. Null list or entry arrays are skipped.
template <typename Visit>
void ForEachEntry(const EPG_OutputEventInfo_t &output, Visit visit) {
    for (u64 l = 0; output.lists && l < output.count; ++l) {
        const EPG_ResultList_t &list = output.lists[l];
        const auto *entries = static_cast<const EPG_ResultEntry_t *>(list.entries);
        for (u64 e = 0; entries && e < list.count; ++e) {
            if (!visit(entries[e])) return;
        }
    }
}

}  // namespace

// An empty function brings back the default route to PLAY_SendMsg.
void MediaInfoView::SetPlayCommandSink(PlayCommandSink sink) { CommandSink() = std::move(sink); }

MediaInfoView::MediaInfoView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::MediaInfoView>()) {
    ui->setupUi(this);
    // Without this attribute a plain QWidget subclass does not draw the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground);
    m_strSkinPath = ZebPlayerManager::GetInstance()->GetSkinPath();
    setAttribute(Qt::WA_NoMousePropagation);
    // The three stream buttons stay disabled until a stream list offers something for them.
    ui->TeleteTextBt->setEnabled(false);
    ui->SubtitleBt->setEnabled(false);
    ui->audioBt->setEnabled(false);
    m_pSubtitlePopup = new SubTitleLanguageView(this);
    m_pSubtitlePopup->setObjectName(QStringLiteral("SubtitleLanguagePopup"));
    // Subtitles can be switched off, so their popup offers INACTIVE; the audio popup has no such
    // choice.
    m_pSubtitlePopup->SetInActiveButtonVisible(true);
    m_pAudioPopup = new SubTitleLanguageView(this);
    m_pAudioPopup->setObjectName(QStringLiteral("AudioLanguagePopup"));
    m_pAudioPopup->SetInActiveButtonVisible(false);
    ui->TitleLabel->SetHoverSorll(kHoverMarquee);
    ui->NextTitleLabel->SetHoverSorll(kHoverMarquee);
    ui->KindLabel->hide();
    // Needs both popups, so it runs only after they are created.
    SetLanguageTexts();

    connect(ui->SubtitleBt, &QPushButton::clicked, this, &MediaInfoView::SubtitleBtClicked);
    connect(ui->TeleteTextBt, &QPushButton::clicked, this, &MediaInfoView::TeleTexetBtClicked);
    connect(ui->audioBt, &QPushButton::clicked, this, &MediaInfoView::AudioButtonClicked);
    connect(ui->LogoLabel, &MediaInfoLogo::clicked, this, &MediaInfoView::LogoLabelClicked);
    connect(m_pSubtitlePopup, &SubTitleLanguageView::InActiveButtonCheckedSig, this,
            &MediaInfoView::SubtitleInActiveBtClicked);
    connect(m_pSubtitlePopup, &SubTitleLanguageView::LanguageButtonCheckedSig, this,
            &MediaInfoView::SubtitleLanguageButtonClicked);
    connect(m_pAudioPopup, &SubTitleLanguageView::LanguageButtonCheckedSig, this,
            &MediaInfoView::AudioLanguageButtonClicked);
}

// The popups are deleted in the QWidget destructor, when ui and m_moreInfo are already gone. A
// report arriving then would run a slot such as CloseSubtitle on destroyed members.
MediaInfoView::~MediaInfoView() {
    // The popups die with the panel; what they report while they go reaches nobody.
    m_pSubtitlePopup->disconnect(this);
    m_pAudioPopup->disconnect(this);
}

void MediaInfoView::SetLanguageTexts() {
    m_pSubtitlePopup->SetLanguageTexts();
    m_pSubtitlePopup->SetTitleText(tr("Subtitle Options:"));
    m_pAudioPopup->SetTitleText(tr("Audio Options:"));
    // The label's text joins a translated word and a span, so it is built again from the kept
    // span. An empty span means there is no following programme and the label stays blank.
    if (!m_strNextSpan.isEmpty()) ui->NextTimeLabel->setText(tr("Next ") + m_strNextSpan);
}

void MediaInfoView::changeEvent(QEvent *event) {
    // The form's texts are empty placeholders: retranslating it would blank the programme shown.
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QWidget::changeEvent(event);
}

void MediaInfoView::hideEvent(QHideEvent *event) {
    // The popups are windows of their own, which a hidden parent leaves on the screen.
    m_pSubtitlePopup->hide();
    m_pAudioPopup->hide();
    QWidget::hideEvent(event);
}

// ---- Programme data ----

void MediaInfoView::ClearInfo() {
    ui->LogoLabel->clear();
    ui->CurrTimeLabel->clear();
    ui->progressBar->setValue(0);
    // A marquee under the pointer would go on with the old title over the emptied label.
    ui->TitleLabel->StopSorll();
    // The plain clear: the label keeps its stored text.
    ui->TitleLabel->clear();
    ui->KindLabel->clear();
    ClearNextLine();
    ui->DescriptionLabel->clear();
}

void MediaInfoView::ClearNextLine() {
    ui->NextTitleLabel->StopSorll();
    ui->NextTimeLabel->clear();
    // Without this, the next language change would bring the old span back onto the blanked line.
    m_strNextSpan.clear();
    ui->NextTitleLabel->ClearLabelText();
}

void MediaInfoView::SetTitle(const QString &text) { SetMarqueeText(ui->TitleLabel, text); }

void MediaInfoView::SetNextTitle(const QString &text) { SetMarqueeText(ui->NextTitleLabel, text); }

void MediaInfoView::SetDescription(const QString &text) {
    // Setting the same text again would put the text view back to its top while the user is
    // reading further down.
    if (ui->DescriptionLabel->toPlainText() != text) ui->DescriptionLabel->setPlainText(text);
}

// The caller must have checked pChannelsItem. The title and times set here remain when the tables
// hold no entry for the running programme.
void MediaInfoView::ShowEntry(const PlaylistItemInfo &item) {
    const ChannelsItem &channel = *item.pChannelsItem;
    ChannelLogo::Show(ui->LogoLabel, channel, m_strSkinPath);
    SetTitle(DvbStringToQString(channel.eventName));
    const QString start = Utf8OrEmpty(channel.startTimeChr);
    const QString end = Utf8OrEmpty(channel.endTimeChr);
    // A span with only one end is not shown; the label is blanked instead.
    ui->CurrTimeLabel->setText(!start.isEmpty() && !end.isEmpty() ? start + QStringLiteral(" - ") + end : QString());
    UpdateNowNext(item);
}

void MediaInfoView::SetPlaylistItemInfo(PlaylistItemInfo *item) {
    ClearInfo();
    // The blanked panel no longer shows the kept programme: the next refresh draws it in full.
    m_keptItem.reset();
    if (!item || !item->pChannelsItem) return;
    ShowEntry(*item);
}

// Entries without complete event data leave the panel as it is. For the programme already shown,
// no label is set and no database query runs, which keeps repeated refreshes cheap.
void MediaInfoView::RefreshPlaylistItemInfo(PlaylistItemInfo *item) {
    if (!item || !item->pChannelsItem || !item->pServiceInfo) return;
    const ChannelsItem &channel = *item->pChannelsItem;
    if (!channel.eventName || channel.eventStart <= 0 || channel.eventEnd <= 0 || channel.duration <= 0 ||
        !channel.startTimeChr || !channel.endTimeChr) {
        return;
    }
    if (ShowsSameEvent(*item)) {
        if (channel.progress >= 0 && channel.progress <= kProgressMax) {
            ui->progressBar->setValue(static_cast<int>(channel.progress));
        }
        return;
    }
    ShowEntry(*item);
    // The comparison needs a copy: if the caller updated its entry in place, comparing that entry
    // with itself would always report the same event.
    m_keptItem = PlaylistItemCopy(item);
}

// Start time and name together identify the event. An empty name never counts as the same, so such
// an entry is drawn again on each refresh. The caller has already checked the new entry's name for
// null.
bool MediaInfoView::ShowsSameEvent(const PlaylistItemInfo &item) const {
    const PlaylistItemInfo *kept = m_keptItem.get();
    if (!kept || !kept->pChannelsItem || !kept->pChannelsItem->eventName) return false;
    const ChannelsItem &channel = *item.pChannelsItem;
    const size_t length = std::strlen(channel.eventName);
    return length >= 1 && channel.eventStart == kept->pChannelsItem->eventStart &&
           SameName(kept->pChannelsItem->eventName, channel.eventName, length);
}

// Now and next from the present/following tables, then the running programme's description.
void MediaInfoView::UpdateNowNext(const PlaylistItemInfo &item) {
    // Without service data there are no keys to query with; the next line and the description stay
    // as they are.
    if (!item.pServiceInfo) return;
    const ChannelsItem &channel = *item.pChannelsItem;
    ServiceCondition condition(item.pServiceInfo->m_stService);
    qint64 nowStart = 0;
    bool nextFound = false;
    {
        const EPG_InputEventInfo_t request = condition.Request(EPG_REQ_SHORT_EVENT);
        // Lives only in this block, so the first result is freed before UpdateDescription runs its
        // own query.
        QueryOutput result;
        EPG_GetEventInfoEX(&request, &result.output);
        bool nowFound = false;
        // The running and the following programme may come in either order, so each entry is
        // tested for both roles.
        ForEachEntry(result.output, [&](const EPG_ResultEntry_t &entry) {
            if (entry.valueType != EPG_VALUE_SHORT_EVENT || !entry.value) return true;
            const auto &shortEvent = *static_cast<const EPG_ShortEvent_t *>(entry.value);
            char name[kShortNameBuffer] = {};
            // A name in the play-list entry that is longer than 254 bytes can never match below,
            // because the lengths must be equal.
            const size_t nameLength = qMin<size_t>(shortEvent.nameLength, kShortNameMax);
            std::memcpy(name, shortEvent.name, nameLength);
            const qint64 start = static_cast<qint64>(entry.start_time);
            const QString span = SpanText(entry.start_time, entry.start_time + entry.duration);
            const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
            // The running programme is the one the play-list entry names, found by name and start;
            // the clock only decides its progress.
            if (SameName(channel.eventName, name, nameLength) && start == channel.eventStart) {
                SetTitle(DvbStringToQString(name));
                ui->CurrTimeLabel->setText(span);
                // A programme of no length has no share to show.
                const qint64 progress = entry.duration > 0 ? (now - start) * 100 / entry.duration : 0;
                // With a start of 1000 and a duration of 3600, a clock of 1900 gives 900 * 100 /
                // 3600 = 25. A clock of 4960 gives 110, past the end, and the bar keeps its value.
                if (progress >= 0 && progress <= kProgressMax) ui->progressBar->setValue(static_cast<int>(progress));
                nowStart = start;
                nowFound = true;
            } else if (now < start && channel.eventStart <= start) {
                // Reached by an entry that has not begun and does not start before the play-list
                // entry's event. If several qualify before the walk ends, the last one stays.
                SetNextTitle(DvbStringToQString(name));
                m_strNextSpan = span;
                ui->NextTimeLabel->setText(tr("Next ") + span);
                nextFound = true;
            }
            return !(nowFound && nextFound);
        });
    }
    // The panel is not blanked for a new programme: what the tables said of the one before goes.
    if (!nextFound) ClearNextLine();
    // A start of 0 means the running programme was not found; then the old description is removed
    // instead of being left under a new title.
    if (nowStart != 0) UpdateDescription(item, nowStart);
    else SetDescription(QString());
}

// The start time narrows the query to the running programme. The first extended entry with text
// wins; if there is none, the description is emptied.
void MediaInfoView::UpdateDescription(const PlaylistItemInfo &item, qint64 nowStart) {
    ServiceCondition condition(item.pServiceInfo->m_stService);
    condition.AddStart(nowStart);
    const EPG_InputEventInfo_t request = condition.Request(EPG_REQ_EXTENDED_EVENT);
    QueryOutput result;
    EPG_GetEventInfoEX(&request, &result.output);
    QString description;
    ForEachEntry(result.output, [&](const EPG_ResultEntry_t &entry) {
        if (entry.valueType != EPG_VALUE_EXTENDED_EVENT || !entry.value) return true;
        const auto &extended = *static_cast<const EPG_ExtendedEvent_t *>(entry.value);
        if (extended.textLength == 0) return true;
        // Clipped to the array and passed on as an explicit length, so the text needs no
        // terminator.
        const int length = qMin<int>(extended.textLength, static_cast<int>(sizeof extended.text));
        description = DvbStringToQString(extended.text, length);
        return false;
    });
    SetDescription(description);
}

// ---- Stream list ----

int MediaInfoView::EntryCount() const { return qMin<int>(m_moreInfo.count, MORE_INFO_MAX); }

void MediaInfoView::CallBackMoreEsInfoSlot(MoreInfo_t *info) {
    ResetEsButtons();
    if (!info) return;
    // Must follow the reset. Emptying the popup can close the open subtitle, and CloseSubtitle
    // looks its index up in m_moreInfo; with the new list already in place it could pick another
    // stream. The info argument is only tested for null.
    m_moreInfo = ZebController::GetMoreInfo();
    if (m_moreInfo.count == 0) return;
    bool subtitleOpened = false;
    bool audioChecked = false;
    bool firstAudio = true;
    int audioRows = 0;
    int fallbackRow = 0;
    for (int i = 0; i < EntryCount(); ++i) {
        switch (m_moreInfo.entries[i].kind) {
        case MORE_INFO_SUBTITLE:
        case MORE_INFO_TELETEXT_SUBTITLE: AddSubtitleRow(i, subtitleOpened); break;
        case MORE_INFO_TELETEXT: ui->TeleteTextBt->setEnabled(true); break;
        case MORE_INFO_AUDIO:
            AddAudioRow(i, audioChecked, firstAudio, fallbackRow);
            ++audioRows;
            break;
        default: break;
        }
    }
    // With a single audio track there is nothing to choose, so the button stays disabled.
    ui->audioBt->setEnabled(audioRows > 1);
    // Checking the fallback row makes the popup report it, which sends the audio command.
    if (!audioChecked && audioRows != 0) m_pAudioPopup->CheckLanguageButton(fallbackRow);
}

// Adds one row for either subtitle kind and opens it if it is the first in the preferred language.
// Later matches only get a row, so one list opens at most one subtitle by itself.
void MediaInfoView::AddSubtitleRow(int entryIndex, bool &subtitleOpened) {
    const MoreInfoEntry_t &entry = m_moreInfo.entries[entryIndex];
    ui->SubtitleBt->setEnabled(true);
    const LanguageRow *row = RowOf(entry.language);
    const bool teletext = entry.kind == MORE_INFO_TELETEXT_SUBTITLE;
    QString text = QString::fromLatin1(kUnknownLanguage);
    if (row) {
        // The suffix is part of the text looked up for translation: teletext English looks up
        // "EN(TXT)", and tr returns that text itself when it has no translation.
        const QByteArray code = QByteArray(row->code) + (teletext ? QByteArrayLiteral("(TXT)") : QByteArray());
        text = row->translated ? tr(code.constData()) : QString::fromLatin1(code);
    }
    const bool preferred = !subtitleOpened && ((entry.language == PLAY_LANG_ENGLISH && m_nSubtitlePreference == kSubtitleEnglish) ||
                                               (entry.language == PLAY_LANG_GERMAN && m_nSubtitlePreference == kSubtitleGerman));
    const int index = m_pSubtitlePopup->AddLanguageButton(text, preferred, row == nullptr);
    if (!preferred) return;
    OpenSubtitle(index);
    subtitleOpened = true;
}

// Sends no command itself. The fallback is the first row with a known language that is not the
// preferred one; if no language is known, it stays at row 0.
void MediaInfoView::AddAudioRow(int entryIndex, bool &audioChecked, bool &firstAudio, int &fallbackRow) {
    const MoreInfoEntry_t &entry = m_moreInfo.entries[entryIndex];
    const LanguageRow *row = RowOf(entry.language);
    const QString text = QString::fromLatin1(row ? row->code : kUnknownLanguage);
    const bool preferred = !audioChecked && ((entry.language == PLAY_LANG_ENGLISH && m_nAudioPreference == kAudioEnglish) ||
                                             (entry.language == PLAY_LANG_GERMAN && m_nAudioPreference == kAudioGerman));
    const int index = m_pAudioPopup->AddLanguageButton(text, preferred, row == nullptr);
    if (preferred) {
        audioChecked = true;
    } else if (firstAudio && row) {
        fallbackRow = index;
        firstAudio = false;
    }
}

void MediaInfoView::ResetEsButtons() {
    ui->TeleteTextBt->setEnabled(false);
    ui->SubtitleBt->setEnabled(false);
    ui->audioBt->setEnabled(false);
    // Emptying checks INACTIVE: an open subtitle is closed from the list it was opened from.
    m_pSubtitlePopup->ClearLanguageButtons();
    m_pAudioPopup->ClearLanguageButtons();
}

// Popup rows mix both subtitle kinds, so both advance the position but only the asked kind is
// returned. With the kinds subtitle, teletext subtitle, subtitle, index 1 gives null for
// MORE_INFO_SUBTITLE and the second entry for MORE_INFO_TELETEXT_SUBTITLE.
const MoreInfoEntry_t *MediaInfoView::FindSubtitleEntry(u32 kind, int index) const {
    const u32 other = kind == MORE_INFO_SUBTITLE ? MORE_INFO_TELETEXT_SUBTITLE : MORE_INFO_SUBTITLE;
    int position = 0;
    for (int i = 0; i < EntryCount(); ++i) {
        const MoreInfoEntry_t &entry = m_moreInfo.entries[i];
        if (entry.kind == kind) {
            if (position == index) return &entry;
            ++position;
        } else if (entry.kind == other) {
            ++position;
        }
    }
    return nullptr;
}

// Counts only entries of this kind: audio position 1 is the second audio entry, however many
// subtitles lie between. Null when there are too few.
const MoreInfoEntry_t *MediaInfoView::FindEntryOfKind(u32 kind, int position) const {
    int seen = 0;
    for (int i = 0; i < EntryCount(); ++i) {
        if (m_moreInfo.entries[i].kind != kind) continue;
        if (seen == position) return &m_moreInfo.entries[i];
        ++seen;
    }
    return nullptr;
}

void MediaInfoView::SendCommand(u32 command, const MoreInfoEntry_t *entry) {
    // The play task ignores a command without its entry.
    const u32 length = entry ? kEntryBytes : 0;
    if (CommandSink()) {
        CommandSink()(command, entry, length);
        return;
    }
    PLAY_SendMsg(command, entry, length);
}

// ---- Buttons and popups ----

void MediaInfoView::PlacePopup(SubTitleLanguageView *popup, QWidget *button) {
    // Shown before it is measured, because the position below depends on the popup's laid-out
    // width and height.
    popup->show();
    // Centres the popup on the button: with a button 80 wide and a popup 120 wide, the popup
    // starts 20 left of the button.
    const int x = this->x() + ui->infoWidget->x() + button->x() + (button->width() - popup->width()) / 2;
    // The popup's bottom edge lies one progress bar height below the panel's top: panel at 500,
    // bar 6, popup 150 gives 356.
    const int y = this->y() + ui->progressBar->height() - popup->height();
    QWidget *area = parentWidget();
    // The popup is a window and needs screen coordinates, while x and y are relative to the
    // panel's parent. Without a parent they are screen coordinates already.
    popup->move(area ? area->mapToGlobal(QPoint(x, y)) : QPoint(x, y));
}

void MediaInfoView::SubtitleBtClicked() { PlacePopup(m_pSubtitlePopup, ui->SubtitleBt); }

void MediaInfoView::AudioButtonClicked() { PlacePopup(m_pAudioPopup, ui->audioBt); }

// Opens the first teletext stream. The signal goes out even when the list has none.
void MediaInfoView::TeleTexetBtClicked() {
    if (const MoreInfoEntry_t *teletext = FindEntryOfKind(MORE_INFO_TELETEXT, 0)) {
        SendCommand(PLAY_CMD_TELETEXT_OPEN, teletext);
    }
    emit TeleTextButtonClickedSignal();
}

void MediaInfoView::LogoLabelClicked() { emit LogoLabelClickedSignal(); }

void MediaInfoView::OpenSubtitle(int index) {
    // The index alone does not tell the row's kind, so the second kind is tried when the first
    // finds nothing. If both fail, the command goes out without an entry.
    const MoreInfoEntry_t *entry = FindSubtitleEntry(MORE_INFO_SUBTITLE, index);
    if (!entry) entry = FindSubtitleEntry(MORE_INFO_TELETEXT_SUBTITLE, index);
    SendCommand(PLAY_CMD_SUBTITLE_OPEN, entry);
    emit SubtitleButtonClickedSignal();
    // Set after the signal: a slot called directly by it still sees the previous index and state.
    m_nSubtitleIndex = index;
    m_bSubtitleOpened = true;
}

// Uses the index of the last opened row, so m_moreInfo must still be the list that row came from.
void MediaInfoView::CloseSubtitle() {
    const MoreInfoEntry_t *entry = FindSubtitleEntry(MORE_INFO_SUBTITLE, m_nSubtitleIndex);
    if (!entry) entry = FindSubtitleEntry(MORE_INFO_TELETEXT_SUBTITLE, m_nSubtitleIndex);
    SendCommand(PLAY_CMD_SUBTITLE_CLOSE, entry);
    m_bSubtitleOpened = false;
}

// Sends the open command again for the current row; after a close it does nothing.
void MediaInfoView::OpenCurrentSubtitle() {
    if (m_bSubtitleOpened) OpenSubtitle(m_nSubtitleIndex);
}

void MediaInfoView::SubtitleInActiveBtClicked() {
    CloseSubtitle();
    emit SubtitleInActiveBtClickedSignal();
}

void MediaInfoView::SubtitleLanguageButtonClicked(int index) { OpenSubtitle(index); }

// Audio rows are added one per audio entry in list order, so the row index serves as the position
// among the audio entries.
void MediaInfoView::OpenAudio(int index) { SendCommand(PLAY_CMD_AUDIO, FindEntryOfKind(MORE_INFO_AUDIO, index)); }

void MediaInfoView::AudioLanguageButtonClicked(int index) { OpenAudio(index); }

void MediaInfoView::SetSubtitleLanguagePreference(int language) { m_nSubtitlePreference = language; }

// A value other than 0 or 1 prefers no row, so the next list checks its fallback row.
void MediaInfoView::SetAudioLanguagePreference(int language) { m_nAudioPreference = language; }
