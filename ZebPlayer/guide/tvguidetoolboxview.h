#pragma once
// The TV guide's week as an accordion of day pages, kept in date order. At most one page is open;
// it gets all the height its neighbours' bars leave, with the bars of at most one page before and
// one after it; while none is open every bar shows. Forwards the pages' programme clicks and
// time-slot reports. GUI thread only; no lock.

#include <QList>
#include <QWidget>

#include <memory>

class QGridLayout;
class QSpacerItem;
class QVBoxLayout;
class TvGuideScheduleDayPageView;

namespace Ui {
class TvGuideToolBoxView;
}

class TvGuideToolBoxView : public QWidget {
    Q_OBJECT

public:
    // The pages box's spacing between two pages.
    static constexpr int kPageSpacing = 12;

    explicit TvGuideToolBoxView(QWidget *parent = nullptr);
    ~TvGuideToolBoxView() override;

    // Takes the page over: sorted in by date, wired, placed in the pages box.
    void AddPage(TvGuideScheduleDayPageView *page);
    // Unwires and deletes it.
    void RemovePage(TvGuideScheduleDayPageView *page);
    void RemoveAllPages();
    // Null when the index is not below the count.
    TvGuideScheduleDayPageView *PageAt(int index) const;
    int PageCount() const;
    TvGuideScheduleDayPageView *FindPage(int year, int month, int day, int week) const;
    // Every page closed, every bar shown.
    void CollapseAll();
    // Each page the same, then its strip again when it is open.
    void ScrollAllToChannel(int channel);
    void SetAllHorizontalOffset(int value);

signals:
    void ScheduleListItemClickedSig(int channelIndex, int year, int month, int day, int week, int eventIndex);
    void ScheduleListTimeSlotChangedSig(int channelIndex, int year, int month, int day, int week, int eventIndex);

public slots:
    void DayPageBarClickedSlot(TvGuideScheduleDayPageView *page);
    void ScheduleListItemClickedSlot(int channelIndex, int year, int month, int day, int week, int eventIndex);
    void ScheduleListTimeSlotChangedSlot(int channelIndex, int year, int month, int day, int week, int eventIndex);

protected:
    // The open page keeps filling the accordion.
    void resizeEvent(QResizeEvent *event) override;

private:
    void InitLayout();
    void SortPages();
    // The open page's height: the accordion less the bars beside it.
    int OpenHeight(int bar, bool barBefore, bool last) const;
    void OpenAround(int clicked, int bar);
    static void ShowAsBar(TvGuideScheduleDayPageView *page, int bar);

    std::unique_ptr<Ui::TvGuideToolBoxView> ui;
    QList<TvGuideScheduleDayPageView *> m_pages;
    QGridLayout *m_pagesGrid = nullptr;
    QVBoxLayout *m_pagesBox = nullptr;
    QSpacerItem *m_spacer = nullptr;
};
