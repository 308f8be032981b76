/*
 * Turns a channel's programme records into text rows of a list widget and later reads those rows
 * back by index, by screen point or by their "NOW" mark. No record is kept after its row is made,
 * so the text is the column's only state per programme. The running mark is therefore fixed when a
 * row is added and goes stale until the rows are built again. Clicks pass straight on as row
 * numbers, blank rows included, while scroll changes pass on only while the scroll bar is switched
 * on.
 */
#include "tvguideschedulelistitem.h"

#include <QEvent>
#include <QListWidgetItem>
#include <QPoint>
#include <QScrollBar>

#include "ComponentPart.h"
#include "dvbtext.h"
#include "epg_time.h"
#include "epgprogramslistdatabase.h"
#include "ui_tvguideschedulelistitem.h"

namespace {

// The running row 0 of an unpadded column scrolls as if it were this row.
constexpr int kNowRowZeroTarget = 4;
// Row texts are looked up a little right of a column's left edge.
constexpr int kRowTextProbeX = 6;

// The start text, the joining space and the name are one space each, so a row made from this
// record through InsertEvent matches the three spaces of kBlankRowText.
char kBlankText[] = " ";
const EpgEventItem kBlankEvent{kBlankText, kBlankText, 0, 0, 0};

QStringList BlankRows(int count) {
    QStringList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) rows << TvGuideScheduleListItem::kBlankRowText;
    return rows;
}

}  // namespace

const QString TvGuideScheduleListItem::kBlankRowText = QStringLiteral("   ");

TvGuideScheduleListItem::TvGuideScheduleListItem(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TvGuideScheduleListItem>()) {
    ui->setupUi(this);
    m_nowText = tr("NOW");
    m_scrollBar = ui->ScheduleListWidget->verticalScrollBar();
    ui->ScheduleListWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(ui->ScheduleListWidget, &TvGuideScheduleIconItemList::IconItemListItemClickedSig, this,
            &TvGuideScheduleListItem::ItemClickedSlot);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &TvGuideScheduleListItem::onScrollBarValueChanged);
}

TvGuideScheduleListItem::~TvGuideScheduleListItem() = default;

const EpgEventItem *TvGuideScheduleListItem::BlankEvent() { return &kBlankEvent; }

// Both ends are excluded: an event from 100 to 200 runs at 101 and at 199, but not at 100 or 200.
// At the instant where two programmes meet, neither is marked.
bool TvGuideScheduleListItem::IsRunning(const EpgEventItem *event, qint64 t) {
    return event->startTime < t && t < event->endTime;
}

QString TvGuideScheduleListItem::RowTextOf(const EpgEventItem *event, bool markRunning) const {
    const QString title = DvbStringToQString(event->pEventName);
    if (markRunning && IsRunning(event, static_cast<qint64>(EPG_GetCurrentTimeStamp()))) {
        return m_nowText + QLatin1Char(' ') + title;
    }
    return QString::fromUtf8(event->pStartTime) + QLatin1Char(' ') + title;
}

void TvGuideScheduleListItem::AddEvent(const EpgEventItem *event) {
    if (!event) return;
    ui->ScheduleListWidget->addItem(RowTextOf(event, true));
}

// A null entry gets no row, so a row number equals the index in events only when the list holds no
// nulls and the column was empty before.
void TvGuideScheduleListItem::AddEvents(const QList<EpgEventItem *> &events) {
    QStringList rows;
    rows.reserve(events.size());
    for (const EpgEventItem *event : events) {
        if (event) rows << RowTextOf(event, true);
    }
    ui->ScheduleListWidget->addItems(rows);
}

// Rows already present move down by count, so a row number taken before this call must be raised
// by the same amount.
void TvGuideScheduleListItem::InsertBlankRows(int count) {
    if (count > 0) ui->ScheduleListWidget->insertItems(0, BlankRows(count));
}

void TvGuideScheduleListItem::AppendBlankRows(int count) {
    if (count > 0) ui->ScheduleListWidget->addItems(BlankRows(count));
}

void TvGuideScheduleListItem::InsertEvent(int index, const EpgEventItem *event) {
    if (!event) return;
    ui->ScheduleListWidget->insertItem(index, RowTextOf(event, false));
}

void TvGuideScheduleListItem::RemoveRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    // takeItem removes the row from the widget and hands over the item, which must then be deleted
    // here.
    delete ui->ScheduleListWidget->takeItem(row);
}

// In an empty column this passes -1, which RemoveRow ignores.
void TvGuideScheduleListItem::RemoveLastRow() { RemoveRow(RowCount() - 1); }

void TvGuideScheduleListItem::RemoveAllRows() { ui->ScheduleListWidget->clear(); }

int TvGuideScheduleListItem::RowCount() const { return ui->ScheduleListWidget->count(); }

QString TvGuideScheduleListItem::GetRowTextAt(const QPoint &global) const {
    QWidget *viewport = ui->ScheduleListWidget->viewport();
    // itemAt expects viewport coordinates, so the global point is mapped first and then moved 6
    // pixels right; a point at x 0 looks up x 6.
    const QPoint local = viewport->mapFromGlobal(global) + QPoint(kRowTextProbeX, 0);
    const QListWidgetItem *item = ui->ScheduleListWidget->itemAt(local);
    return item ? item->text() : kBlankRowText;
}

int TvGuideScheduleListItem::RowAt(const QPoint &global) const {
    QWidget *viewport = ui->ScheduleListWidget->viewport();
    QListWidgetItem *item = ui->ScheduleListWidget->itemAt(viewport->mapFromGlobal(global));
    return item ? ui->ScheduleListWidget->row(item) : -1;
}

void TvGuideScheduleListItem::ScrollToRow(int row) {
    // item() gives null for a negative row or one past the end, so such a request leaves the
    // scroll position alone.
    if (QListWidgetItem *item = ui->ScheduleListWidget->item(row)) {
        ui->ScheduleListWidget->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

void TvGuideScheduleListItem::ScrollRowToTop(int row) {
    if (row < RowCount()) ScrollToRow(row);
}

void TvGuideScheduleListItem::ScrollToNow(int blankRows) {
    for (int i = qMax(blankRows, 0); i < RowCount(); ++i) {
        if (!RowText(i).startsWith(m_nowText)) continue;
        const int target = i == 0 ? kNowRowZeroTarget : i;
        // The row put at the top is the one blankRows above the target. With 5 blank rows and
        // "NOW" in row 8, row 3 goes to the top and row 8 lies 5 rows below it.
        ScrollToRow(target - blankRows);
        return;
    }
}

void TvGuideScheduleListItem::ShowScrollBar() {
    // A policy set again lays the row list out again: only a change is passed on.
    if (ui->ScheduleListWidget->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn) {
        ui->ScheduleListWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    m_scrollBarShown = true;
}

void TvGuideScheduleListItem::HideScrollBar() {
    if (ui->ScheduleListWidget->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        ui->ScheduleListWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    m_scrollBarShown = false;
}

TvGuideScheduleIconItemList *TvGuideScheduleListItem::RowList() const { return ui->ScheduleListWidget; }

QString TvGuideScheduleListItem::RowText(int row) const {
    const QListWidgetItem *item = ui->ScheduleListWidget->item(row);
    // A row that does not exist gives a null string, unlike a blank row, whose text is three
    // spaces.
    return item ? item->text() : QString();
}

void TvGuideScheduleListItem::ItemClickedSlot(int index) { emit ItemClickedSig(index); }

void TvGuideScheduleListItem::onScrollBarValueChanged(int value) {
    // The bar's value also changes while it is hidden, for example through ScrollToRow; the flag
    // keeps those moves from being reported.
    if (m_scrollBarShown) emit onScrollBarValueChangedSig(value);
}

void TvGuideScheduleListItem::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The old word is kept because the existing rows can only be recognised by it.
        const QString previous = m_nowText;
        m_nowText = tr("NOW");
        if (m_nowText != previous) RetranslateRows(previous);
    }
    QWidget::changeEvent(event);
}

void TvGuideScheduleListItem::RetranslateRows(const QString &previousNow) {
    const QString mark = previousNow + QLatin1Char(' ');
    for (int i = 0; i < RowCount(); ++i) {
        QListWidgetItem *item = ui->ScheduleListWidget->item(i);
        // Only the word is cut, not the space after it: with "NOW News", mid(3) leaves " News" to
        // follow the new word.
        if (item->text().startsWith(mark)) item->setText(m_nowText + item->text().mid(previousNow.size()));
    }
}
