/*
 * Turns the play list and the programme model into widgets and routes their clicks and scrolling.
 * A rebuild goes model, logo row, day pages, sideways offset: logos and columns are counted from
 * the model, and the offset is read from the logo row. Model channel i, logo i and column i are
 * therefore the same channel, while a NOW tile's row is an index in the play list. The tab
 * buttons' checked state decides what a periodic refresh touches, and m_todayMarksAt records the
 * time whose running marks today's columns show.
 */
#include "tvguideview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

#include <mutex>

#include "ComponentPart.h"
#include "epg_time.h"
#include "tvguidescheduledaypageview.h"
#include "tvguidetoolboxview.h"
#include "ui_tvguideview.h"

namespace {

constexpr qint64 kDaySeconds = 86400;
constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// The logo row's scroll buttons: their size and distance from the row's ends.
constexpr int kButtonWidth = 15;
constexpr int kButtonHeight = 22;
constexpr int kRightButtonMargin = 23;
// Fixed, unlike the right button's place, which follows the row's width: in a row 700 wide the
// right button sits at x = 700 - 15 - 23 = 662.
constexpr int kLeftButtonX = 38;
// Where the buttons look for the logo they step from, relative to themselves.
constexpr int kRightProbe = 120;
// Two distances serve two questions. With the right button at x = 662, the logo at 612 decides
// whether the button is wanted at all, and the logo at 542 is the one a click steps on from.
constexpr int kRightWantedProbe = 50;
constexpr int kLeftProbe = 70;

// Indexed by DayOfWeek, so Monday has to stay first. The macro only marks the texts for
// translation; GuideText looks them up when a label is made, which lets them follow a language
// change.
const char *const kWeekdayNames[] = {QT_TRANSLATE_NOOP("TvGuideView", "Monday"),    QT_TRANSLATE_NOOP("TvGuideView", "Tuesday"),
                                     QT_TRANSLATE_NOOP("TvGuideView", "Wednesday"), QT_TRANSLATE_NOOP("TvGuideView", "Thursday"),
                                     QT_TRANSLATE_NOOP("TvGuideView", "Friday"),    QT_TRANSLATE_NOOP("TvGuideView", "Saturday"),
                                     QT_TRANSLATE_NOOP("TvGuideView", "Sunday")};

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};

Date DateOf(qint64 t) {
    Date date;
    int hour = 0, minute = 0, second = 0;
    EPG_TransTimestampToDateTime(static_cast<u64>(t), &date.year, &date.month, &date.day, &hour, &minute, &second);
    return date;
}

// Compares year, then month, then day, and is strict: a date is not before itself, so today passes
// every test that drops past days.
bool IsBefore(const Date &a, const Date &b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

// The free functions here have no tr() of their own. The context has to be the one given in
// QT_TRANSLATE_NOOP, or the lookup returns the untranslated text.
QString GuideText(const char *text) { return QCoreApplication::translate("TvGuideView", text); }

}  // namespace

// ---- Dates ----

int DayOfWeek(int year, int month, int day) {
    int m = month;
    int y = year;
    if (month == 1 || month == 2) {
        m = month + 12;
        y = year - 1;
    }
    // The offsets make Monday 0. For 1 January 2024, m = 13 and y = 2023: 1 + 26 + 8 + 2023 + 505
    // - 20 + 5 = 2548, which 7 divides evenly, so the result is 0, a Monday.
    return (day + 2 * m + (3 * m + 3) / 5 + y + y / 4 - y / 100 + y / 400) % 7;
}

bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

int DayOfYear(int year, int month, int day) {
    int days = day;
    // Adds the full months before this one; the table holds 28 for February and the leap day is
    // added afterwards. 1 March 2024 gives 1 + 31 + 28 + 1 = 61, 1 March 2023 gives 60.
    for (int m = 1; m < month && m <= 12; ++m) days += kDaysInMonth[m - 1];
    if (month > 2 && IsLeapYear(year)) ++days;
    return days;
}

QString GetDayLabel(qint64 now, qint64 t) {
    const Date today = DateOf(now);
    const Date date = DateOf(t);
    if (IsBefore(date, today)) return QString();
    int days = DayOfYear(date.year, date.month, date.day) - DayOfYear(today.year, today.month, today.day);
    // Day numbers restart at 1 January, so the length of today's year is added when the date lies
    // in a later one. From 31 December 2023 to 1 January 2024: 1 - 365 + 365 = 1, which is
    // labelled as tomorrow.
    if (date.year > today.year) days += IsLeapYear(today.year) ? 366 : 365;
    const QString shown = QStringLiteral("%1.%2.%3").arg(date.day).arg(date.month).arg(date.year);
    if (days == 0) return GuideText("TODAY") + QLatin1Char(' ') + shown;
    if (days == 1) return GuideText("TOMORROW") + QLatin1Char(' ') + shown;
    return GuideText(kWeekdayNames[DayOfWeek(date.year, date.month, date.day)]) + QLatin1Char(' ') + shown;
}

// ---- Construction ----

TvGuideView::TvGuideView(QWidget *parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TvGuideView>()),
      m_playList(PlayListDataBase::GetCurrentPlayList()),
      m_model(EpgProgramsListDataBase::GetInstance()) {
    // The order matters: setupUi makes the widgets the other steps use, and InitScrollButtons
    // makes the two buttons that ConnectSignals connects.
    ui->setupUi(this);
    InitScrollButtons();
    InitState();
    RetranslateTexts();
    ConnectSignals();
}

// The body runs before the members and the child widgets are destroyed, so the accordion still
// exists while its pages are taken out.
TvGuideView::~TvGuideView() { ui->TvGuideToolBox->RemoveAllPages(); }

void TvGuideView::InitScrollButtons() {
    const struct {
        QPushButton **button;
        const char *name;
        const char *look;
    } buttons[] = {{&RightPushButton, "RightPushButton", "TvGuideRightPushButton"},
                   {&LeftPushButton, "LeftPushButton", "TvGuideLeftPushButton"}};
    for (const auto &made : buttons) {
        // Children of the logo row, which owns them and in whose coordinates they are placed.
        auto *button = new QPushButton(ui->ChannelLogoIconList);
        button->setObjectName(QLatin1String(made.name));
        button->setFixedSize(kButtonWidth, kButtonHeight);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->hide();
        button->setProperty("TvGuidePushButton", QLatin1String(made.look));
        // A button held down keeps emitting clicked, so the row scrolls on step by step.
        // HideRightButton and HideLeftButton end that by releasing the button.
        button->setAutoRepeat(true);
        *made.button = button;
    }
    // The logo row gets its real width only once the PROGRAMS tab is laid out: the buttons follow it.
    ui->ChannelLogoIconList->installEventFilter(this);
}

void TvGuideView::InitState() {
    // Mouse events the page does not handle stop here instead of reaching the parent widget.
    setAttribute(Qt::WA_NoMousePropagation);
    // It covers the picture: the skin paints its background.
    setAttribute(Qt::WA_StyledBackground);
    ui->NowPushButton->setChecked(true);
    ui->ProgramPushButton->setChecked(false);
    ui->TvGuideStackedWidget->setCurrentIndex(0);
}

void TvGuideView::ConnectSignals() {
    connect(ui->NowPushButton, &QPushButton::clicked, this, &TvGuideView::NowPushButtonClickedSlot);
    connect(ui->ProgramPushButton, &QPushButton::clicked, this, &TvGuideView::ProgramPushButtonClickedSlot);
    connect(ui->ChannelIconList, &TvGuideIconList::ChannelsIconItemClickedSig, this, &TvGuideView::NowIconlistItemClicked);
    connect(ui->ChannelLogoIconList, &TvGuideLogoIconList::IconListMouseMoveSig, this,
            &TvGuideView::ProgramsIconListMouseMoveSlot);
    connect(RightPushButton, &QPushButton::clicked, this, &TvGuideView::RightPushButtonClickedSlot);
    connect(LeftPushButton, &QPushButton::clicked, this, &TvGuideView::LeftPushButtonClickedSlot);
    connect(ui->TvGuideToolBox, &TvGuideToolBoxView::ScheduleListItemClickedSig, this,
            &TvGuideView::ProgramslistItemClicked);
    connect(ui->TvGuideToolBox, &TvGuideToolBoxView::ScheduleListTimeSlotChangedSig, this,
            &TvGuideView::ProgramslistTimeSlotChanged);
}

// Sets the texts that are worked out in code. The page titles depend on the current date as well
// as the language, so they are computed again from day labels, page i standing for i days after
// now.
void TvGuideView::RetranslateTexts() {
    ui->NowPushButton->setText(tr("NOW"));
    ui->ProgramPushButton->setText(tr("PROGRAMS"));
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    for (int i = 0; i < ui->TvGuideToolBox->PageCount(); ++i) {
        ui->TvGuideToolBox->PageAt(i)->SetTitle(GetDayLabel(now, now + i * kDaySeconds));
    }
}

void TvGuideView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // First the form's own texts, then the ones set in code; the other way round retranslateUi
        // could overwrite the button texts.
        ui->retranslateUi(this);
        RetranslateTexts();
    }
    QWidget::changeEvent(event);
}

// ---- NOW tab ----

void TvGuideView::ClearNowList() {
    ui->ChannelIconList->RemoveAllTiles();
    ui->ChannelIconList->clear();
}

// Adds a tile for every entry, even one that is null or has no channel data. Leaving one out would
// shift the later tiles, and the row reported by a click would no longer be the play list index.
void TvGuideView::FillNowList() {
    for (int i = 0; i < m_playList->GetCount(); ++i) {
        const PlaylistItemInfo *entry = m_playList->GetItemInfo(i);
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        ui->ChannelIconList->AddTile(entry ? entry->pChannelsItem : nullptr);
    }
}

void TvGuideView::RefreshNowList() {
    ClearNowList();
    FillNowList();
}

// Updates the tiles in place, which keeps them and their number as they are. It relies on the
// tiles having been filled from the same list; after the list changes, RefreshNowList is the one
// to call.
void TvGuideView::RefreshNowTiles() {
    for (int i = 0; i < m_playList->GetCount(); ++i) {
        const PlaylistItemInfo *entry = m_playList->GetItemInfo(i);
        if (!entry || !entry->pChannelsItem) continue;
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        ui->ChannelIconList->UpdateTile(i, entry->pChannelsItem);
    }
}

void TvGuideView::NowIconlistItemClicked(int nIndex) { emit NowIconlistItemClickedSig(nIndex); }

pPlaylistItemInfo_t TvGuideView::GetNowItemInfo(int index) const {
    if (index < 0 || index >= m_playList->GetCount()) return nullptr;
    return m_playList->GetItemInfo(index);
}

// The index counts model channels, not play list entries. CopyChannelsToModel skips entries
// without a service, so if the second of three entries has none, the third is tile 2 but channel
// 1.
EpgProgramsItem *TvGuideView::GetEpgChannelInfo(int index) const {
    if (index < 0 || index >= m_model->GetChannelCount()) return nullptr;
    return m_model->GetChannel(index);
}

// ---- Tabs and the whole guide ----

void TvGuideView::NowPushButtonClickedSlot() { ResetToNowPage(); }

// setChecked does not emit clicked, so setting the two buttons here cannot call the tab slots
// again.
void TvGuideView::ResetToNowPage() {
    ui->TvGuideStackedWidget->setCurrentIndex(0);
    ui->NowPushButton->setChecked(true);
    ui->ProgramPushButton->setChecked(false);
    ui->TvGuideToolBox->CollapseAll();
}

void TvGuideView::ProgramPushButtonClickedSlot() {
    ui->TvGuideStackedWidget->setCurrentIndex(1);
    ui->NowPushButton->setChecked(false);
    ui->ProgramPushButton->setChecked(true);
    // Forced, because RefreshCurrentPage leaves today's columns alone while the NOW tab is shown
    // and their running marks may be out of date by the time the tab is opened.
    RefreshTodayRows(true);
}

void TvGuideView::TvGuideUpdate() {
    RefreshNowList();
    RebuildProgramsList();
}

void TvGuideView::RebuildProgramsList() {
    // Taken before the work starts. A programme that begins while the columns are being filled
    // then counts as moved at the next RefreshTodayRows, and its column is set again.
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    RebuildEpgModel();
    RebuildLogoRow();
    RebuildDayPages();
    SyncDayPagesToLogoRow();
    m_todayMarksAt = now;
}

void TvGuideView::RefreshCurrentPage() {
    if (ui->NowPushButton->isChecked()) RefreshNowTiles();
    if (ui->ProgramPushButton->isChecked()) RefreshTodayRows(false);
}

void TvGuideView::ClearAll() {
    m_model->ClearAll();
    ClearNowList();
    ui->ChannelLogoIconList->RemoveAllLogos();
    // With no pages left DayPagesFitModel returns false, so the next rebuild makes new pages
    // instead of refilling old ones.
    ui->TvGuideToolBox->RemoveAllPages();
}

// ---- Logo row ----

void TvGuideView::RebuildLogoRow() {
    ui->ChannelLogoIconList->RemoveAllLogos();
    FillLogoRow();
}

void TvGuideView::FillLogoRow() {
    // A channel without its programme part (a damaged list record) still has its column: it keeps its
    // place here, nameless, so that logo i stays above column i.
    static const ChannelsItem kNoChannelData{};
    TvGuideLogoIconList *logos = ui->ChannelLogoIconList;
    for (int i = 0; i < m_model->GetChannelCount(); ++i) {
        const EpgProgramsItem *channel = m_model->GetChannel(i);
        logos->AddLogo(channel && channel->pChannelsItem ? channel->pChannelsItem : &kNoChannelData);
    }
    // The list view may put its layout off until later. Forcing it now gives the logos their
    // places, which the itemAt probe in the next step reads.
    logos->doItemsLayout();
    CheckRightButtonWanted();
}

void TvGuideView::CheckRightButtonWanted() {
    const TvGuideLogoIconList *logos = ui->ChannelLogoIconList;
    const QListWidgetItem *probe = logos->itemAt(QPoint(RightPushButton->x() - kRightWantedProbe, RightPushButton->y()));
    // No logo at the probe means the row ends before that point, and the last logo there means
    // nothing follows it: either way the button is hidden.
    if (probe && logos->row(probe) != logos->count() - 1) {
        m_rightButtonWanted = true;
        // The button is not shown here: the repaint asked for brings paintEvent, which shows it
        // once the page is really drawn.
        update();
    } else {
        HideRightButton();
    }
}

void TvGuideView::ProgramsIconListMouseMoveSlot(QPoint pos, int dx, int) {
    TvGuideLogoIconList *logos = ui->ChannelLogoIconList;
    if (!logos->viewport()->rect().contains(pos)) return;
    QScrollBar *bar = logos->horizontalScrollBar();
    // Dragging left gives a negative dx and moves the content along: from value 100, dx = -20
    // gives 120. The scroll bar limits the value to its range, so the pages get the value read
    // back, not the computed one.
    bar->setValue(bar->value() - dx);
    ui->TvGuideToolBox->SetAllHorizontalOffset(bar->value());
    // When all logos fit, minimum and maximum are equal and both buttons are hidden.
    if (bar->value() == bar->maximum()) HideRightButton();
    else ShowRightButton();
    if (bar->value() == bar->minimum()) HideLeftButton();
    else ShowLeftButton();
}

// Brings the logo after the probed one into view. With 20 logos, a probe on row 6 scrolls to row 7
// and keeps the button; a probe on row 18 scrolls to row 19, the last, and hides it. Without a
// logo at the probe nothing moves.
void TvGuideView::RightPushButtonClickedSlot() {
    TvGuideLogoIconList *logos = ui->ChannelLogoIconList;
    QListWidgetItem *probe = logos->itemAt(QPoint(RightPushButton->x() - kRightProbe, RightPushButton->y()));
    if (!probe) return;
    const int row = logos->row(probe);
    const int last = logos->count() - 1;
    int target = row;
    if (row < last) {
        target = row + 1;
        logos->scrollToItem(logos->item(target));
    } else {
        logos->scrollToItem(probe);
        HideRightButton();
    }
    if (target == last) HideRightButton();
    // isHidden tells whether the button itself was hidden. isVisible would also be false while the
    // surrounding tab is not shown.
    if (LeftPushButton->isHidden()) ShowLeftButton();
    ui->TvGuideToolBox->ScrollAllToChannel(target);
    // Closed pages keep the logo row's place exactly, whatever their columns measured while hidden.
    SyncDayPagesToLogoRow();
}

void TvGuideView::LeftPushButtonClickedSlot() {
    TvGuideLogoIconList *logos = ui->ChannelLogoIconList;
    QListWidgetItem *probe = logos->itemAt(QPoint(LeftPushButton->x() + kLeftProbe, LeftPushButton->y()));
    // Stays 0 when no logo lies at the probe, so the step then goes to the start of the row.
    int row = 0;
    if (probe) {
        row = logos->row(probe);
        // A logo wholly in view: the one before it; one cut off at the left: that one.
        if (logos->visualItemRect(probe).left() >= 0) row = qMax(row - 1, 0);
    }
    // item(0) is null for an empty row, and then there is nothing to scroll to.
    if (QListWidgetItem *item = logos->item(row)) logos->scrollToItem(item);
    if (row == 0) HideLeftButton();
    if (RightPushButton->isHidden()) ShowRightButton();
    SyncDayPagesToLogoRow();
}

void TvGuideView::RightButtonTimerSlot() { RightPushButtonClickedSlot(); }

void TvGuideView::LeftButtonTimerSlot() { LeftPushButtonClickedSlot(); }

void TvGuideView::PlaceScrollButtons() {
    const QWidget *logos = ui->ChannelLogoIconList;
    // Centred vertically: a row 60 high puts the buttons at y = (60 - 22) / 2 = 19.
    const int y = (logos->height() - kButtonHeight) / 2;
    RightPushButton->move(logos->width() - kButtonWidth - kRightButtonMargin, y);
    LeftPushButton->move(kLeftButtonX, y);
}

void TvGuideView::ShowRightButton() {
    PlaceScrollButtons();
    RightPushButton->show();
}

void TvGuideView::ShowLeftButton() {
    PlaceScrollButtons();
    LeftPushButton->show();
}

void TvGuideView::HideRightButton() {
    RightPushButton->hide();
    RightPushButton->setDown(false);
    // Without clearing the wish, the next paintEvent would show the button again.
    m_rightButtonWanted = false;
}

void TvGuideView::HideLeftButton() {
    LeftPushButton->hide();
    LeftPushButton->setDown(false);
}

void TvGuideView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    PlaceScrollButtons();
}

bool TvGuideView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ui->ChannelLogoIconList && event->type() == QEvent::Resize) {
        // Placed first, since CheckRightButtonWanted measures its probe from the button's
        // position.
        PlaceScrollButtons();
        CheckRightButtonWanted();
    }
    // The event is only observed here; the base class's answer lets the logo row handle its own
    // resize as usual.
    return QWidget::eventFilter(watched, event);
}

void TvGuideView::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    if (m_rightButtonWanted && RightPushButton->isHidden()) ShowRightButton();
}

// ---- Day pages ----

TvGuideScheduleDayPageView *TvGuideView::FindDayPage(int year, int month, int day, int weekday) const {
    return ui->TvGuideToolBox->FindPage(year, month, day, weekday);
}

int TvGuideView::DayPageCount() const { return ui->TvGuideToolBox->PageCount(); }

TvGuideScheduleDayPageView *TvGuideView::DayPageAt(int index) const { return ui->TvGuideToolBox->PageAt(index); }

TvGuideScheduleDayPageView *TvGuideView::AddDayPage(const QString &title, int year, int month, int day, int weekday) {
    auto *page = new TvGuideScheduleDayPageView(this);
    page->SetTitle(title);
    page->SetDate(year, month, day, weekday);
    // Placed before its columns are made: moving a page full of columns into the accordion would
    // carry the style of each of them over to the new parent once more.
    ui->TvGuideToolBox->AddPage(page);
    // One column per model channel, in model order, so a channel index can be used directly as a
    // column index.
    page->AddChannels(m_model->GetChannelCount());
    return page;
}

void TvGuideView::RebuildDayPages() {
    // Pages of the same seven days with a column per channel are refilled, not made again: the
    // 350 columns of a week took most of the guide's opening.
    if (DayPagesFitModel()) {
        ReuseDayPages();
    } else {
        ui->TvGuideToolBox->RemoveAllPages();
        CreateDayPages();
    }
    // Needed on both paths, as reused pages have just been blanked and new ones start with blank
    // columns.
    FillDayPages();
}

bool TvGuideView::DayPagesFitModel() const {
    const int channels = m_model->GetChannelCount();
    // An empty model never fits: RebuildDayPages then removes the pages and CreateDayPages adds
    // none.
    if (channels == 0 || DayPageCount() != kDays) return false;
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    for (int i = 0; i < kDays; ++i) {
        const Date date = DateOf(now + i * kDaySeconds);
        const TvGuideScheduleDayPageView *page = DayPageAt(i);
        // Compared with the current date, so pages built yesterday fail at page 0 after midnight
        // and are made again.
        if (!page->HasDate(date.year, date.month, date.day, DayOfWeek(date.year, date.month, date.day)) ||
            page->Columns()->count() != channels) {
            return false;
        }
    }
    return true;
}

void TvGuideView::ReuseDayPages() {
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    for (int i = 0; i < kDays; ++i) {
        TvGuideScheduleDayPageView *page = DayPageAt(i);
        page->SetTitle(GetDayLabel(now, now + i * kDaySeconds));
        page->ResetColumns();
    }
    ui->TvGuideToolBox->CollapseAll();
    m_pagesBuilt = true;
}

void TvGuideView::CreateDayPages() {
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    if (m_model->GetChannelCount() > 0) {
        for (int i = 0; i < kDays; ++i) {
            const qint64 t = now + i * kDaySeconds;
            const Date date = DateOf(t);
            const int weekday = DayOfWeek(date.year, date.month, date.day);
            // Keeps one page per day key, since FindDayPage looks pages up by that key.
            if (FindDayPage(date.year, date.month, date.day, weekday)) continue;
            AddDayPage(GetDayLabel(now, t), date.year, date.month, date.day, weekday);
        }
    }
    ui->TvGuideToolBox->CollapseAll();
    // Set even when there were no channels to make pages for. From then on UpdateEpgEventInfo adds
    // no pages of its own.
    m_pagesBuilt = true;
}

void TvGuideView::ShowDayOnPage(int channel, const EpgDayItem *day) {
    TvGuideScheduleDayPageView *page = FindDayPage(day->year, day->month, day->day, day->weekday);
    if (!page) return;
    // A day without an event list is shown as an empty list, so the column does not keep the rows
    // it had.
    page->SetChannelEvents(channel, day->pEventList ? *day->pEventList : EpgProgramsListDataBase::EventList{});
}

void TvGuideView::FillDayPages() {
    const Date today = DateOf(static_cast<qint64>(EPG_GetCurrentTimeStamp()));
    for (int i = 0; i < m_model->GetChannelCount(); ++i) {
        const EpgProgramsListDataBase::DayList *days = m_model->GetDayList(i);
        for (int d = 0; d < m_model->GetDayCount(days); ++d) {
            const EpgDayItem *day = m_model->GetDay(days, d);
            // LoadChannelEpg keeps days from the whole current year, so the model can hold days
            // before today.
            if (IsBefore(Date{day->year, day->month, day->day}, today)) continue;
            // Days after the seventh have no page; the pages all exist by now.
            ShowDayOnPage(i, day);
        }
    }
}

void TvGuideView::SyncDayPagesToLogoRow() {
    ui->TvGuideToolBox->SetAllHorizontalOffset(ui->ChannelLogoIconList->horizontalScrollBar()->value());
}

// ---- Programmes ----

EpgDayItem *TvGuideView::FindDay(int channelIndex, int year, int month, int day, int week) const {
    const EpgProgramsListDataBase::DayList *days = m_model->GetDayList(channelIndex);
    for (int d = 0; d < m_model->GetDayCount(days); ++d) {
        EpgDayItem *found = m_model->GetDay(days, d);
        if (found->year == year && found->month == month && found->day == day && found->weekday == week) return found;
    }
    return nullptr;
}

void TvGuideView::ProgramslistItemClicked(int channelIndex, int year, int month, int day, int week, int eventIndex) {
    if (channelIndex < 0 || channelIndex >= m_model->GetChannelCount() || eventIndex < 0) return;
    const EpgProgramsListDataBase::DayList *days = m_model->GetDayList(channelIndex);
    for (int d = 0; d < m_model->GetDayCount(days); ++d) {
        const EpgDayItem *found = m_model->GetDay(days, d);
        if (found->year != year || found->month != month || found->day != day || found->weekday != week) continue;
        // The index is tested against the model as it is now: a day of 12 events accepts 0 to 11.
        // Otherwise nothing is emitted, so receivers get an index that exists in the model.
        if (m_model->GetEventCount(found->pEventList) <= eventIndex) continue;
        emit ProgramslistItemClickedSig(channelIndex, year, month, day, week, eventIndex);
        return;
    }
}

void TvGuideView::ProgramslistTimeSlotChanged(int channelIndex, int year, int month, int day, int week,
                                              int eventIndex) {
    if (eventIndex < 0) return;
    const EpgProgramsListDataBase::DayList *days = m_model->GetDayList(channelIndex);
    for (int d = 0; d < m_model->GetDayCount(days); ++d) {
        const EpgDayItem *found = m_model->GetDay(days, d);
        if (found->year != year || found->month != month || found->day != day || found->weekday != week) continue;
        if (const EpgEventItem *event = m_model->GetEvent(found->pEventList, eventIndex)) {
            ProgramslistItemScrollTo(channelIndex, static_cast<long>(event->startTime), static_cast<long>(event->endTime));
            return;
        }
    }
    // Reached when the day or the event is not found; zero times make ProgramslistItemScrollTo
    // return without moving any column.
    ProgramslistItemScrollTo(channelIndex, 0, 0);
}

// Lines the other channels' columns up with the given start time on the page of that time's day.
// The channel it came from is left out, as its own scrolling started this.
void TvGuideView::ProgramslistItemScrollTo(int channelIndex, long startime, long endtime) {
    if (startime == 0 || endtime == 0) return;
    const Date date = DateOf(startime);
    const int weekday = DayOfWeek(date.year, date.month, date.day);
    TvGuideScheduleDayPageView *page = FindDayPage(date.year, date.month, date.day, weekday);
    if (!page) return;
    for (int i = 0; i < m_model->GetChannelCount(); ++i) {
        if (i == channelIndex) continue;
        int target = 0;
        const EpgDayItem *day = FindDay(i, date.year, date.month, date.day, weekday);
        const EpgProgramsListDataBase::EventList *events = day ? day->pEventList : nullptr;
        for (int e = 0; e < m_model->GetEventCount(events); ++e) {
            // The last event in list order that has begun wins. For 20:15 and a column with 19:00,
            // 20:00 and 21:30 that is row 1; when all begin later, it stays at row 0.
            if (m_model->GetEvent(events, e)->startTime <= startime) target = e;
        }
        page->ScrollChannelToRow(i, target);
    }
}
