#pragma once
// One day of the TV guide's PROGRAMS tab: a bar with the day's label, and while the page is open
// the day's channel columns with the 40-px time-slot strip laid across them. Every column is padded
// with blank rows above and below its programmes, so that any programme can be scrolled to the
// strip's height and the strip lies on a row boundary; row numbers become programme indexes by
// subtracting the top padding. Reports clicks on programmes and the scrolling of a column with the
// day's key (year, month, day, weekday 0 Monday). GUI thread only; no lock.

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class TvGuideScheduleIconList;
class TvGuideScheduleListItem;
class TvGuideScheduleTimeSlotView;
struct EpgEventItem;

namespace Ui {
class TvGuideScheduleDayPageView;
}

class TvGuideScheduleDayPageView : public QWidget {
    Q_OBJECT

public:
    using EventList = QList<EpgEventItem *>;

    // Rows are this high; the strip is one row high.
    static constexpr int kRowHeight = 40;

    explicit TvGuideScheduleDayPageView(QWidget *parent = nullptr);
    ~TvGuideScheduleDayPageView() override;

    void SetDate(int year, int month, int day, int week);
    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    int GetWeek() const { return m_week; }
    void GetDate(int *year, int *month, int *day, int *week) const;
    bool HasDate(int year, int month, int day, int week) const;

    void SetTitle(const QString &title);
    QString GetTitle() const;

    // `count` more columns of one blank row each.
    void AddChannels(int count);
    // Closed, every column back to one blank row, no padding, no strip cells, at the left: as
    // the page was made.
    void ResetColumns();
    // Sets column `channel` to the day's events, padded as the others; keeps the strip on the
    // running programme when it showed it, and otherwise reports the programme now at the strip.
    void SetChannelEvents(int channel, const EventList &events);
    // The column's rows without the padding (1 for its blank row when it has no programmes); 0 for
    // a channel without a column.
    int ChannelEventCount(int channel) const;
    // Whether column `channel` shows `count` programmes: a blank column, whose one row counts above,
    // shows none.
    bool ChannelShowsEvents(int channel, int count) const;
    void ScrollChannelToRow(int channel, int row);
    void ScrollAllToNow();
    void ScrollToChannel(int channel);
    // The columns' sideways position; kept while the page is closed and set again when it opens.
    void SetHorizontalOffset(int value);
    void ScrollBy(int dx);

    bool IsExpanded() const;
    void LayoutExpanded();
    void CollapseContent();
    int BarSize() const;
    // The strip's cells again, one per column reaching into the list.
    void UpdateTimeSlot();

    int TopPadding() const { return m_topPadding; }
    int BottomPadding() const { return m_bottomPadding; }
    TvGuideScheduleIconList *Columns() const;
    TvGuideScheduleTimeSlotView *Strip() const { return m_strip; }

signals:
    void PageBarClickedSig(TvGuideScheduleDayPageView *page);
    void ListItemClickedSig(int channelIndex, int year, int month, int day, int week, int eventIndex);
    void TimeSlotChangedSig(int channelIndex, int year, int month, int day, int week, int eventIndex);

public slots:
    void PageBarClickedSlot();
    void ListItemClickedSlot(int ChannelIndex, int EventIndex);
    void IconListItemScrollBarValueChangedSlot(QPoint pos, int value);
    void IconListItemHoverSlot(int ChannelIndex, QPoint pos);

protected:
    // Clicks, moves, vertical wheel turns and hover moves sent to the strip itself act on the
    // column beneath it and are taken.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void InitPage();
    void ConnectSignals();
    // Opens the padding to the page's height: steps shared by opening and resizing.
    bool LayOutStripAndPadding();
    void SetPadding(int top, int bottom);
    int StripMiddle() const;
    // The column at page x, on the columns' top row; -1 for none.
    int ChannelAtPageX(int x) const;
    TvGuideScheduleListItem *Column(int channel) const;
    // The row of a column at the strip's height, -1 for none.
    int RowAtStrip(int channel) const;
    void EmitTimeSlot(int channel, int row);
    bool StripEvent(QEvent *event);

    std::unique_ptr<Ui::TvGuideScheduleDayPageView> ui;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_week = 0;
    TvGuideScheduleTimeSlotView *m_strip = nullptr;
    int m_topPadding = 0;
    int m_bottomPadding = 0;
    int m_horizontalOffset = 0;
};
