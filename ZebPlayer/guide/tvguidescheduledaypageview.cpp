/*
 * Shows one day of the schedule as a bar that opens a row of channel columns, crossed by a strip
 * naming the programme each column has at that height. Blank rows above and below the programmes
 * let the first and last ones reach the strip. Row numbers read from the columns include the blank
 * rows on top, while those in the page's signals do not, so m_topPadding is subtracted on the way
 * out. The strip covers the columns, so its mouse events are filtered and applied to the column
 * underneath.
 */
#include "tvguidescheduledaypageview.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "ComponentPart.h"
#include "tvguideschedulelistitem.h"
#include "tvguidescheduletimeslotview.h"
#include "ui_tvguidescheduledaypageview.h"

namespace {

// A strip cell starts this far right of its column's left edge in the columns' viewport (the
// viewport itself starts 70 px into the page), and is this wide.
constexpr int kCellOffset = 86;
constexpr int kCellWidth = 230;
// A hover picks the strip cell at this distance right of the column's left edge on the page.
constexpr int kHoverCellProbe = 50;
constexpr int kWheelNotch = 120;

}  // namespace

TvGuideScheduleDayPageView::TvGuideScheduleDayPageView(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TvGuideScheduleDayPageView>()) {
    ui->setupUi(this);
    InitPage();
    ConnectSignals();
}

TvGuideScheduleDayPageView::~TvGuideScheduleDayPageView() = default;

void TvGuideScheduleDayPageView::InitPage() {
    ui->listWidget->hide();
    // The page starts closed, as high as its bar. Opening and closing do not change this height
    // here; the layout works with the height it finds.
    setFixedHeight(ui->PageBar->height());
    m_strip = new TvGuideScheduleTimeSlotView(this);
    m_strip->setFixedHeight(kRowHeight);
    m_strip->hide();
    // The strip lies over the columns and gets the mouse events meant for them; the filter passes
    // these on.
    m_strip->installEventFilter(this);
}

void TvGuideScheduleDayPageView::ConnectSignals() {
    connect(ui->PageBar, &QPushButton::clicked, this, &TvGuideScheduleDayPageView::PageBarClickedSlot);
    connect(ui->listWidget, &TvGuideScheduleIconList::IconListItemClickedSig, this,
            &TvGuideScheduleDayPageView::ListItemClickedSlot);
    connect(ui->listWidget, &TvGuideScheduleIconList::IconListItemScrollBarValueChangedSig, this,
            &TvGuideScheduleDayPageView::IconListItemScrollBarValueChangedSlot);
    connect(ui->listWidget, &TvGuideScheduleIconList::IconListItemHoverSig, this,
            &TvGuideScheduleDayPageView::IconListItemHoverSlot);
}

// ---- Key and bar ----

void TvGuideScheduleDayPageView::SetDate(int year, int month, int day, int week) {
    m_year = year;
    m_month = month;
    m_day = day;
    m_week = week;
}

void TvGuideScheduleDayPageView::GetDate(int *year, int *month, int *day, int *week) const {
    if (year) *year = m_year;
    if (month) *month = m_month;
    if (day) *day = m_day;
    if (week) *week = m_week;
}

bool TvGuideScheduleDayPageView::HasDate(int year, int month, int day, int week) const {
    return m_year == year && m_month == month && m_day == day && m_week == week;
}

void TvGuideScheduleDayPageView::SetTitle(const QString &title) { ui->PageBar->setText(title); }

QString TvGuideScheduleDayPageView::GetTitle() const { return ui->PageBar->text(); }

int TvGuideScheduleDayPageView::BarSize() const { return ui->PageBar->height(); }

TvGuideScheduleIconList *TvGuideScheduleDayPageView::Columns() const { return ui->listWidget; }

TvGuideScheduleListItem *TvGuideScheduleDayPageView::Column(int channel) const { return ui->listWidget->Column(channel); }

// ---- Columns ----

void TvGuideScheduleDayPageView::AddChannels(int count) {
    for (int i = 0; i < count; ++i) ui->listWidget->AddChannel({});
}

void TvGuideScheduleDayPageView::ResetColumns() {
    CollapseContent();
    TvGuideScheduleIconList *list = ui->listWidget;
    for (int i = 0; i < list->count(); ++i) {
        list->ReloadChannel(i, {});
        if (TvGuideScheduleListItem *column = Column(i)) column->HideScrollBar();
    }
    // Reloading removed the blank rows along with the programmes, so the counts return to 0 and
    // the next opening pads from nothing.
    m_topPadding = 0;
    m_bottomPadding = 0;
    m_strip->SetCells({});
    SetHorizontalOffset(0);
}

// The page y of the strip's centre, matching where LayOutStripAndPadding puts the strip. With a 40
// px bar, 50 px rows and 3 blank rows on top it is 40 + 150 + 25 = 215.
int TvGuideScheduleDayPageView::StripMiddle() const { return BarSize() + kRowHeight * m_topPadding + kRowHeight / 2; }

// itemAt wants viewport coordinates, so the page x is mapped first; the y is just a height at
// which to probe the columns. Gives -1 where there is no column.
int TvGuideScheduleDayPageView::ChannelAtPageX(int x) const {
    QWidget *viewport = ui->listWidget->viewport();
    const QPoint inViewport = viewport->mapFrom(this, QPoint(x, 0));
    QListWidgetItem *item = ui->listWidget->itemAt(QPoint(inViewport.x(), BarSize()));
    return item ? ui->listWidget->row(item) : -1;
}

// The row counts the blank ones on top; -1 means there is no such column.
int TvGuideScheduleDayPageView::RowAtStrip(int channel) const {
    TvGuideScheduleListItem *column = Column(channel);
    if (!column) return -1;
    const QRect rect = ui->listWidget->visualItemRect(ui->listWidget->item(channel));
    const QPoint left = ui->listWidget->viewport()->mapTo(this, QPoint(rect.left(), 0));
    return column->RowAt(mapToGlobal(QPoint(left.x(), StripMiddle())));
}

// With 3 blank rows on top, row 5 is reported as programme 2; rows 0 to 2 and the -1 of a missing
// row are not reported.
void TvGuideScheduleDayPageView::EmitTimeSlot(int channel, int row) {
    if (row >= m_topPadding) emit TimeSlotChangedSig(channel, m_year, m_month, m_day, m_week, row - m_topPadding);
}

void TvGuideScheduleDayPageView::SetChannelEvents(int channel, const EventList &events) {
    // Both values are read before the reload, which loses the column's scroll position. They stay
    // at their defaults when the columns are not on screen, so nothing is scrolled then.
    int row = -1;
    bool now = false;
    if (isVisible() && ui->listWidget->isVisible() && Column(channel)) {
        row = RowAtStrip(channel);
        const QRect rect = ui->listWidget->visualItemRect(ui->listWidget->item(channel));
        now = m_strip->IsNowCellAt(rect.left() + kCellOffset);
    }
    ui->listWidget->ReloadChannel(channel, events);
    // The reload replaced every row, so the blank ones are put back before any scrolling that
    // counts on them.
    ui->listWidget->InsertBlankRows(channel, m_topPadding);
    ui->listWidget->AppendBlankRows(channel, m_bottomPadding);
    // A column that stood on the running programme is not sent back to its old row: the new list
    // may have another one running, so all columns scroll to now instead.
    if (!now && row >= m_topPadding) {
        // The refilled column starts at its top: it goes back to the row it showed at the strip.
        ScrollChannelToRow(channel, row - m_topPadding);
        EmitTimeSlot(channel, row);
    }
    if (now) ScrollAllToNow();
    // A closed page's strip is made again when the page opens.
    if (IsExpanded()) UpdateTimeSlot();
}

int TvGuideScheduleDayPageView::ChannelEventCount(int channel) const {
    const TvGuideScheduleListItem *column = Column(channel);
    if (!column) return 0;
    const int rows = column->RowCount();
    // With 3 + 3 blank rows, 10 rows hold 4 programmes. A column with no more rows than the
    // padding is counted whole, which keeps the result from going negative.
    return m_topPadding + m_bottomPadding < rows ? rows - m_topPadding - m_bottomPadding : rows;
}

bool TvGuideScheduleDayPageView::ChannelShowsEvents(int channel, int count) const {
    const int rows = ChannelEventCount(channel);
    const TvGuideScheduleListItem *column = Column(channel);
    // A column without programmes may hold a single placeholder row; its text tells it from one
    // real programme, so it counts as 0.
    const bool blank = rows == 1 && column && column->RowText(m_topPadding) == TvGuideScheduleListItem::kBlankRowText;
    return (blank ? 0 : rows) == count;
}

void TvGuideScheduleDayPageView::ScrollChannelToRow(int channel, int row) {
    if (TvGuideScheduleListItem *column = Column(channel)) column->ScrollToRow(row);
}

void TvGuideScheduleDayPageView::ScrollAllToNow() {
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        if (TvGuideScheduleListItem *column = Column(i)) column->ScrollToNow(m_topPadding);
    }
}

void TvGuideScheduleDayPageView::ScrollToChannel(int channel) {
    QListWidgetItem *item = ui->listWidget->item(channel);
    if (!item) return;
    ui->listWidget->scrollToItem(item);
    // Remembered because LayoutExpanded sets the scroll bar to this value each time the page
    // opens.
    m_horizontalOffset = ui->listWidget->horizontalScrollBar()->value();
}

void TvGuideScheduleDayPageView::SetHorizontalOffset(int value) {
    // The wanted value is kept apart from the scroll bar, which limits it to its present range;
    // LayoutExpanded applies it again once the columns are laid out.
    m_horizontalOffset = value;
    ui->listWidget->horizontalScrollBar()->setValue(value);
}

void TvGuideScheduleDayPageView::ScrollBy(int dx) {
    // Subtracting makes the columns follow the movement: a positive dx lowers the value and moves
    // them right.
    SetHorizontalOffset(ui->listWidget->horizontalScrollBar()->value() - dx);
}

// ---- Open and closed ----

bool TvGuideScheduleDayPageView::IsExpanded() const { return !ui->listWidget->isHidden(); }

void TvGuideScheduleDayPageView::CollapseContent() {
    ui->listWidget->hide();
    m_strip->hide();
}

void TvGuideScheduleDayPageView::LayoutExpanded() {
    ui->listWidget->show();
    // The columns get their place now, not at the next turn of the event loop: the strip, the
    // scrolling to the running programmes and the sideways position read it.
    layout()->activate();
    ui->listWidget->doItemsLayout();
    // Follows the item layout, which sets the scroll bar's range; a range still too small would
    // cut the offset.
    ui->listWidget->horizontalScrollBar()->setValue(m_horizontalOffset);
    if (LayOutStripAndPadding()) m_strip->show();
}

bool TvGuideScheduleDayPageView::LayOutStripAndPadding() {
    const int bar = BarSize();
    const int page = height();
    if (page <= 2 * bar) return false;
    // For a 640 px page with a 40 px bar and 50 px rows, top is 600 / 100 = 6 and bottom is 12 - 6
    // - 1 = 5: six rows above the strip, its own row and five below fill the 600 px.
    const int top = (page - bar) / (2 * kRowHeight);
    // A page too low for a row below the strip gets no padding there (a negative count would take
    // the last programme off every column).
    const int bottom = qMax((page - bar) / kRowHeight - top - 1, 0);
    m_strip->setFixedWidth(width());
    m_strip->move(0, bar + kRowHeight * top);
    SetPadding(top, bottom);
    return true;
}

// Expects every column to hold the old padding and changes just the difference: going from 3 to 5
// on top inserts 2 rows, going back removes 2. The programme rows stay in place, so nothing needs
// reloading.
void TvGuideScheduleDayPageView::SetPadding(int top, int bottom) {
    TvGuideScheduleIconList *list = ui->listWidget;
    for (int i = 0; i < list->count(); ++i) {
        if (top > m_topPadding) list->InsertBlankRows(i, top - m_topPadding);
        else if (top < m_topPadding) list->RemoveTopRows(i, m_topPadding - top);
        if (bottom > m_bottomPadding) list->AppendBlankRows(i, bottom - m_bottomPadding);
        else if (bottom < m_bottomPadding) list->RemoveBottomRows(i, m_bottomPadding - bottom);
    }
    m_topPadding = top;
    m_bottomPadding = bottom;
}

void TvGuideScheduleDayPageView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A closed page needs no strip or padding; LayoutExpanded works them out when it opens.
    if (ui->listWidget->isHidden() || isHidden()) return;
    LayOutStripAndPadding();
    // Comes second, since the strip's texts are read at a height that depends on the new padding.
    UpdateTimeSlot();
}

void TvGuideScheduleDayPageView::UpdateTimeSlot() {
    TvGuideScheduleIconList *list = ui->listWidget;
    QWidget *viewport = list->viewport();
    // The leftmost column the list shows, even in part.
    QListWidgetItem *first = list->itemAt(QPoint(0, BarSize()));
    QList<TimeSlotCell> cells;
    if (first) {
        const int listRight = list->geometry().right();
        for (int i = list->row(first); i < list->count(); ++i) {
            const QRect rect = list->visualItemRect(list->item(i));
            const QPoint left = viewport->mapTo(this, QPoint(rect.left(), 0));
            // Reads the row at the strip's height, so the cell names the programme lying under it.
            const QString title = Column(i)->GetRowTextAt(mapToGlobal(QPoint(left.x(), StripMiddle())));
            cells << TimeSlotCell{rect.left() + kCellOffset, 0, kCellWidth, kRowHeight, title};
            // Tested after the cell is added, so the strip also has cells for columns just past
            // the right edge. With listRight 1000 and columns 260 wide, the loop ends at the first
            // left edge of 1261 or more.
            if (rect.left() >= listRight + rect.width() + 1) break;
        }
    }
    m_strip->SetCells(cells);
}

// ---- Reports ----

void TvGuideScheduleDayPageView::PageBarClickedSlot() {
    if (ui->listWidget->isHidden()) {
        LayoutExpanded();
    } else {
        CollapseContent();
    }
    // Sent last, so a receiver that asks IsExpanded() gets the new state.
    emit PageBarClickedSig(this);
}

void TvGuideScheduleDayPageView::ListItemClickedSlot(int ChannelIndex, int EventIndex) {
    // A click on a blank row above the programmes stands for no programme and is dropped.
    if (EventIndex < m_topPadding) return;
    emit ListItemClickedSig(ChannelIndex, m_year, m_month, m_day, m_week, EventIndex - m_topPadding);
}

void TvGuideScheduleDayPageView::IconListItemScrollBarValueChangedSlot(QPoint pos, int) {
    // The position is global. Its x picks the column, while the row is read at the strip's height
    // and not at the pointer's. The strip is refreshed even when no column lies there.
    const QPoint inPage = mapFromGlobal(pos);
    const int channel = ChannelAtPageX(inPage.x());
    if (TvGuideScheduleListItem *column = Column(channel)) {
        EmitTimeSlot(channel, column->RowAt(mapToGlobal(QPoint(inPage.x(), StripMiddle()))));
    }
    UpdateTimeSlot();
}

void TvGuideScheduleDayPageView::IconListItemHoverSlot(int, QPoint pos) {
    m_strip->SelectCellAt(mapFromGlobal(pos).x() + kHoverCellProbe);
}

bool TvGuideScheduleDayPageView::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_strip) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::HoverMove:
        if (isVisible() && ui->listWidget->isVisible()) StripEvent(event);
        // Returning true keeps these events from the strip itself, even when the page is closed;
        // the other types still reach it.
        return true;
    default: return false;
    }
}

bool TvGuideScheduleDayPageView::StripEvent(QEvent *event) {
    TvGuideScheduleIconList *list = ui->listWidget;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *release = static_cast<QMouseEvent *>(event);
        const int channel = ChannelAtPageX(m_strip->mapTo(this, release->pos()).x());
        if (TvGuideScheduleListItem *column = Column(channel)) {
            // Uses the release point itself, so the programme under the pointer is reported even
            // where two rows meet inside the strip.
            const int row = column->RowAt(release->globalPos());
            if (row >= m_topPadding) {
                emit ListItemClickedSig(channel, m_year, m_month, m_day, m_week, row - m_topPadding);
            }
        }
        return true;
    }
    case QEvent::MouseMove: {
        const int channel = ChannelAtPageX(m_strip->mapTo(this, static_cast<QMouseEvent *>(event)->pos()).x());
        for (int i = 0; i < list->count(); ++i) {
            // Leaves one scroll bar showing at most; a pointer beside the columns gives channel -1
            // and hides them all.
            if (i == channel) Column(i)->ShowScrollBar();
            else Column(i)->HideScrollBar();
        }
        return true;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().y();
        if (delta == 0) return true;
        const QPoint pos = wheel->position().toPoint();
        TvGuideScheduleListItem *column = Column(ChannelAtPageX(m_strip->mapTo(this, pos).x()));
        if (!column) return true;
        const int row = column->RowAt(m_strip->mapToGlobal(pos));
        // A wheel notch is 120, and the negative divisor turns a forward turn into earlier rows.
        // With 3 blank rows, row 5 under the pointer and a delta of -120, this is 5 + 1 - 3 = 3:
        // row 3 goes to the top and row 6 to the strip.
        column->ScrollRowToTop(row + delta / -kWheelNotch - m_topPadding);
        return true;
    }
    case QEvent::HoverMove: {
        const int channel = ChannelAtPageX(m_strip->mapTo(this, static_cast<QHoverEvent *>(event)->pos()).x());
        if (channel < 0) return true;
        const QRect rect = list->visualItemRect(list->item(channel));
        // Measured from the column's left edge and not from the pointer, so every point over a
        // column selects the same cell.
        m_strip->SelectCellAt(list->viewport()->mapTo(this, rect.topLeft()).x() + kHoverCellProbe);
        return true;
    }
    default: return false;
    }
}
