#pragma once
// The channel sorting editor's right column: the user's custom list. It takes rows dragged from
// the left column, lets its rows be reordered by dragging them inside it, and reports rows dragged
// out of it and released anywhere in the application. It edits no list: each finished gesture
// becomes one signal carrying a row-index text, and the editor changes the lists and the rows.
// Main thread only. The application object hands it every mouse release (HandleDragOutRelease)
// while it is registered: from its construction to its destruction.

#include <QListWidget>
#include <QPoint>
#include <QString>

#include "channel.h"

struct ChannelsItem;

class CustomChannelList : public QListWidget {
    Q_OBJECT

public:
    explicit CustomChannelList(QWidget *parent = nullptr);
    ~CustomChannelList() override;

    void AddItem(const ChannelsItem *item, const service_info_t *service = nullptr);
    // Before that row; the row count appends.
    void InsertItem(int row, const ChannelsItem *item, const service_info_t *service = nullptr);
    void ClearItems();
    void RemoveItem(int row);

    // A release anywhere: after a press in this list whose drag has left it, reports the selected
    // rows as dragged out.
    void HandleDragOutRelease(QEvent *release);
    // A refill of either column: the drag under way no longer names the rows it started with; its
    // drop or release changes nothing and reports nothing.
    void ForgetDrag();

signals:
    // Left-column rows and the target row: "1|3|5|7".
    void DropItemFromOriSig(QString indexStr);
    // The pressed row (unused), and the selected rows ascending then the target row: "2|3|6".
    void CustomItemsMoveSig(int startIndex, QString indexStr);
    // The selected rows ascending: "2|3".
    void CustomItemsDragOutSig(QString indexStr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QMimeData *mimeData(const QList<QListWidgetItem *> items) const override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void AcceptFromThisApplication(QDropEvent *event);
    void DropFromThisList(QDropEvent *event);
    void DropFromOtherWidget(QDropEvent *event);
    // The selected rows ascending, joined by "|".
    QString SelectedRowsText() const;

    int m_pressedRow = 0;
    int m_targetRow = 0;
    QPoint m_pressPos;
    QPoint m_dropPos;
    // A press here not yet closed by a release here, a drop or a drag-out.
    bool m_pressActive = false;
    // The current drag has left this list.
    bool m_left = false;
    // This list's own drag was forgotten by a refill.
    bool m_dragForgotten = false;
    // This list's own drag is running.
    bool m_dragging = false;
};
