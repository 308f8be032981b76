#pragma once
// The time-slot strip of an open TV guide day page: a 40-px band laid across the channel columns
// at a fixed height, showing per column what that column shows there (the programme's start and
// title, "NOW" and the title, or "No data" where no programme lies), with the cell of the column
// under the pointer highlighted. The day page builds the cells and picks the highlighted one; the
// strip keeps, paints and finds them. It lets the pointer through to the columns. GUI thread only.

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TvGuideScheduleTimeSlotView;
}

// One cell of the strip, in the strip's coordinates. A title of three spaces means no programme.
struct TimeSlotCell {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    QString title;
};

class TvGuideScheduleTimeSlotView : public QWidget {
    Q_OBJECT

public:
    explicit TvGuideScheduleTimeSlotView(QWidget *parent = nullptr);
    ~TvGuideScheduleTimeSlotView() override;

    // Replaces the cells; the selected index stays (nothing is highlighted past the new list).
    void SetCells(const QList<TimeSlotCell> &cells);
    // The first cell holding x becomes the highlighted one; an x outside every cell changes nothing.
    void SelectCellAt(int x);
    // Whether the first cell holding x shows the running programme.
    bool IsNowCellAt(int x) const;

    const QList<TimeSlotCell> &Cells() const { return *m_cells; }
    int SelectedIndex() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // "NOW" and "No data" are looked up as the strip paints: a language change only repaints.
    void changeEvent(QEvent *event) override;

private:
    // The index of the first cell holding x, -1 for none.
    int CellIndexAt(int x) const;

    std::unique_ptr<Ui::TvGuideScheduleTimeSlotView> ui;
    std::unique_ptr<QList<TimeSlotCell>> m_cells;
    int m_selected = -1;
};
