#pragma once
// One channel column of a TV guide day page: the day's programmes of one channel, a row each, in a
// row list. A row keeps only its text: "NOW <title>" for the programme running when the row was
// made, "<start> <title>" for any other, three spaces for a blank row (the day page's padding, or
// a channel without programmes). The column reports clicks on its rows and, only while its scroll
// bar shows, its scrolling. GUI thread only; no lock.

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QListWidgetItem;
class QPoint;
class QScrollBar;
class TvGuideScheduleIconItemList;
struct EpgEventItem;

namespace Ui {
class TvGuideScheduleListItem;
}

class TvGuideScheduleListItem : public QWidget {
    Q_OBJECT

public:
    // The text of a blank row: no programme lies there.
    static const QString kBlankRowText;

    explicit TvGuideScheduleListItem(QWidget *parent = nullptr);
    ~TvGuideScheduleListItem() override;

    // A record whose row is blank: name and start text one space each, start and end 0.
    static const EpgEventItem *BlankEvent();
    // Whether the event's row is marked "NOW" at time stamp t: start < t < end.
    static bool IsRunning(const EpgEventItem *event, qint64 t);

    // Appends the event's row; "NOW" marks it when it runs now (start < now < end).
    void AddEvent(const EpgEventItem *event);
    // The same for each event, in one insertion.
    void AddEvents(const QList<EpgEventItem *> &events);
    // `count` blank rows at the top, or at the end, in one insertion.
    void InsertBlankRows(int count);
    void AppendBlankRows(int count);
    // Inserts "<start> <name>" at index, with no running-event rule (the padding's blank rows).
    void InsertEvent(int index, const EpgEventItem *event);
    // Rows that do not exist are left alone.
    void RemoveRow(int row);
    void RemoveLastRow();
    void RemoveAllRows();
    int RowCount() const;
    // The row under a point in global coordinates: its text ("   " where there is none), its index
    // (-1 where there is none).
    QString GetRowTextAt(const QPoint &global) const;
    int RowAt(const QPoint &global) const;
    // Brings an existing row to the top of the column.
    void ScrollToRow(int row);
    void ScrollRowToTop(int row);
    // Brings the running programme `blankRows` rows below the top, where the day page's strip lies:
    // the first "NOW" row at or after blankRows (a NOW row 0 counts as row 4).
    void ScrollToNow(int blankRows);
    // The column under the pointer shows its scroll bar and reports its scrolling; the others not.
    void ShowScrollBar();
    void HideScrollBar();
    bool ScrollBarShown() const { return m_scrollBarShown; }

    TvGuideScheduleIconItemList *RowList() const;
    QString RowText(int row) const;

signals:
    void ItemClickedSig(int index);
    void onScrollBarValueChangedSig(int);

public slots:
    void ItemClickedSlot(int index);
    void onScrollBarValueChanged(int);

protected:
    // A language change renames the running row's mark as well.
    void changeEvent(QEvent *event) override;

private:
    QString RowTextOf(const EpgEventItem *event, bool markRunning) const;
    void RetranslateRows(const QString &previousNow);

    std::unique_ptr<Ui::TvGuideScheduleListItem> ui;
    QScrollBar *m_scrollBar = nullptr;  // the row list's, not owned
    bool m_scrollBarShown = false;
    // "NOW" in the language the rows were made in.
    QString m_nowText;
};
