/*
 * Stacks day pages in a vertical box and shares the height out among them by fixing each page's
 * height. A click on a page's bar arrives as a signal, after which the pages are walked in list
 * order and each is opened, reduced to its bar or hidden. The same height rule serves opening and
 * resizing, so the two must stay in step. Which page is open is not stored here; it is asked of
 * the pages each time.
 */
#include "tvguidetoolboxview.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "tvguidescheduledaypageview.h"
#include "ui_tvguidetoolboxview.h"

namespace {

// The weekday is not compared, and equal dates count as not later, which lets SortPages leave them
// in their order.
bool IsLater(const TvGuideScheduleDayPageView *a, const TvGuideScheduleDayPageView *b) {
    if (a->GetYear() != b->GetYear()) return a->GetYear() > b->GetYear();
    if (a->GetMonth() != b->GetMonth()) return a->GetMonth() > b->GetMonth();
    return a->GetDay() > b->GetDay();
}

}  // namespace

TvGuideToolBoxView::TvGuideToolBoxView(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TvGuideToolBoxView>()) {
    ui->setupUi(this);
    InitLayout();
}

TvGuideToolBoxView::~TvGuideToolBoxView() = default;

void TvGuideToolBoxView::InitLayout() {
    m_pagesGrid = new QGridLayout(ui->scrollAreaWidgetContents);
    m_pagesGrid->setContentsMargins(0, 0, 0, 0);
    m_pagesBox = new QVBoxLayout;
    m_pagesBox->setSpacing(kPageSpacing);
    m_pagesBox->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer takes the height left over, so pages of fixed height stay together at
    // the top instead of spreading out.
    m_spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_pagesBox->addItem(m_spacer);
    m_pagesGrid->addLayout(m_pagesBox, 0, 0);
}

// ---- Pages ----

void TvGuideToolBoxView::SortPages() {
    // Each pass carries the latest remaining date to position end: days 3, 1, 2 become 1, 2, 3
    // after the first pass.
    for (int end = m_pages.size() - 1; end > 0; --end) {
        for (int i = 0; i < end; ++i) {
            if (IsLater(m_pages.at(i), m_pages.at(i + 1))) m_pages.swapItemsAt(i, i + 1);
        }
    }
}

void TvGuideToolBoxView::AddPage(TvGuideScheduleDayPageView *page) {
    if (!page) return;
    m_pages.append(page);
    SortPages();
    connect(page, &TvGuideScheduleDayPageView::PageBarClickedSig, this, &TvGuideToolBoxView::DayPageBarClickedSlot);
    connect(page, &TvGuideScheduleDayPageView::ListItemClickedSig, this,
            &TvGuideToolBoxView::ScheduleListItemClickedSlot);
    connect(page, &TvGuideScheduleDayPageView::TimeSlotChangedSig, this,
            &TvGuideToolBoxView::ScheduleListTimeSlotChangedSlot);
    m_pagesBox->insertWidget(m_pages.size() - 1, page);
}

void TvGuideToolBoxView::RemovePage(TvGuideScheduleDayPageView *page) {
    if (!page) return;
    // The page is unwired and dropped from the list before it is deleted, so no slot here runs for
    // it and no dangling pointer stays in m_pages. The deletion is immediate, so this must not be
    // called from a handler of the page's own signals.
    disconnect(page, nullptr, this, nullptr);
    m_pages.removeAll(page);
    delete page;
}

void TvGuideToolBoxView::RemoveAllPages() {
    while (!m_pages.isEmpty()) RemovePage(m_pages.first());
}

TvGuideScheduleDayPageView *TvGuideToolBoxView::PageAt(int index) const { return m_pages.value(index); }

int TvGuideToolBoxView::PageCount() const { return m_pages.size(); }

TvGuideScheduleDayPageView *TvGuideToolBoxView::FindPage(int year, int month, int day, int week) const {
    for (TvGuideScheduleDayPageView *page : m_pages) {
        if (page->HasDate(year, month, day, week)) return page;
    }
    return nullptr;
}

void TvGuideToolBoxView::ScrollAllToChannel(int channel) {
    for (TvGuideScheduleDayPageView *page : m_pages) {
        page->ScrollToChannel(channel);
        // The cells follow the columns' sideways position, so the strip is rebuilt after the move,
        // not before.
        if (page->IsExpanded()) page->UpdateTimeSlot();
    }
}

void TvGuideToolBoxView::SetAllHorizontalOffset(int value) {
    for (TvGuideScheduleDayPageView *page : m_pages) {
        page->SetHorizontalOffset(value);
        if (page->IsExpanded()) page->UpdateTimeSlot();
    }
}

// ---- The accordion ----

void TvGuideToolBoxView::ShowAsBar(TvGuideScheduleDayPageView *page, int bar) {
    page->CollapseContent();
    page->setFixedHeight(bar);
    page->show();
}

void TvGuideToolBoxView::CollapseAll() {
    for (TvGuideScheduleDayPageView *page : m_pages) ShowAsBar(page, page->BarSize());
}

// With a height of 600 and bars of 40, each bar beside the open page costs 52 with its spacing. A
// page between two bars gets 496, the first or last of several gets 548, and a single page gets
// all 600.
int TvGuideToolBoxView::OpenHeight(int bar, bool barBefore, bool last) const {
    const int besides = bar + kPageSpacing;
    if (!last) return barBefore ? height() - 2 * besides : height() - besides;
    return barBefore ? height() - besides : height();
}

// With page 2 of seven clicked, pages 1 and 3 become bars and 0, 4, 5 and 6 are hidden. The walk
// must run upwards, because barBefore has to be known when the clicked page gets its height.
void TvGuideToolBoxView::OpenAround(int clicked, int bar) {
    bool barBefore = false;
    for (int i = 0; i < m_pages.size(); ++i) {
        TvGuideScheduleDayPageView *page = m_pages.at(i);
        if (i == clicked - 1) {
            ShowAsBar(page, bar);
            barBefore = true;
        } else if (i == clicked) {
            page->show();
            page->setFixedHeight(OpenHeight(bar, barBefore, i == m_pages.size() - 1));
            // The padding is worked out from the page's height, so the new height is set first.
            page->LayoutExpanded();
        } else if (i == clicked + 1) {
            ShowAsBar(page, bar);
        } else {
            // Hidden pages are closed as well, so that no second page stays expanded out of sight.
            page->CollapseContent();
            page->hide();
        }
    }
}

void TvGuideToolBoxView::DayPageBarClickedSlot(TvGuideScheduleDayPageView *page) {
    if (page->IsExpanded()) page->LayoutExpanded();
    if (m_pages.isEmpty()) return;
    const int bar = page->BarSize();
    // The page's state is read as the result of the click: expanded means open it here, closed
    // means bring back every bar.
    if (page->IsExpanded()) {
        OpenAround(m_pages.indexOf(page), bar);
    } else {
        for (TvGuideScheduleDayPageView *other : m_pages) ShowAsBar(other, bar);
    }
    for (int i = 0; i < m_pages.size(); ++i) {
        TvGuideScheduleDayPageView *open = m_pages.at(i);
        if (!open->IsExpanded()) continue;
        // The first page is today's: it opens on the running programmes.
        if (i == 0) open->ScrollAllToNow();
        // The strip shows what the columns hold at its height, so it is filled after any scrolling
        // to the running programmes.
        open->UpdateTimeSlot();
    }
}

void TvGuideToolBoxView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    bool barBefore = false;
    for (int i = 0; i < m_pages.size(); ++i) {
        TvGuideScheduleDayPageView *page = m_pages.at(i);
        const int bar = page->BarSize();
        // isHidden tells whether the page itself is hidden, so an accordion that is not on screen
        // does not make its pages count as hidden.
        if (page->isHidden()) {
            page->setFixedHeight(bar);
            barBefore = false;
        } else if (page->IsExpanded()) {
            page->setFixedHeight(OpenHeight(bar, barBefore, i == m_pages.size() - 1));
            barBefore = false;
        } else {
            page->setFixedHeight(bar);
            // Only the page directly before the open one matters: for hidden, bar, open, the flag
            // goes false, true, and the open page leaves room for that bar.
            barBefore = true;
        }
    }
}

void TvGuideToolBoxView::ScheduleListItemClickedSlot(int channelIndex, int year, int month, int day, int week,
                                                     int eventIndex) {
    emit ScheduleListItemClickedSig(channelIndex, year, month, day, week, eventIndex);
}

void TvGuideToolBoxView::ScheduleListTimeSlotChangedSlot(int channelIndex, int year, int month, int day, int week,
                                                         int eventIndex) {
    // Subtracting the top padding makes blank rows above the first programme negative, and those
    // are dropped. The upper end is not checked, so a receiver must compare the index with its own
    // event count.
    if (eventIndex >= 0) emit ScheduleListTimeSlotChangedSig(channelIndex, year, month, day, week, eventIndex);
}
