#pragma once
// The channel sorting editor's left column: one row per service of the last scan, a drag source
// only. A drag carries the dragged rows as "application/x-ChannelListItemIndex" (ascending row
// numbers, each followed by "|"). Main thread only; the editor fills it under g_PlayListMutex.

#include <QByteArray>
#include <QList>
#include <QListWidget>
#include <QString>

#include "channel.h"

struct ChannelsItem;

class OriginalChannelList : public QListWidget {
    Q_OBJECT

public:
    // The payload's mime type, read by the custom column's drop.
    static constexpr const char *kRowsMimeType = "application/x-ChannelListItemIndex";

    explicit OriginalChannelList(QWidget *parent = nullptr);
    ~OriginalChannelList() override;

    // "0007   Name": the LCN (low 32 bits, signed) filled to four digits and three blanks, none for
    // LCN 0. The name comes from the service record by its length byte when one is given (a full
    // name field has no terminator, and ISO 8859 names start 0x10 0x00), else from the item.
    static QString RowText(const ChannelsItem *item, const service_info_t *service = nullptr);
    // Each row in decimal followed by "|", in the order given.
    static QByteArray RowsPayload(const QList<int> &rows);

    void AddItem(const ChannelsItem *item, const service_info_t *service = nullptr);
    void ClearItems();
    void RemoveItem(int row);

    // The rows under this column's running drag were refilled since it started: its rows name other
    // entries now.
    bool DragForgotten() const { return m_dragForgotten; }
    void ForgetDrag() { m_dragForgotten = true; }

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> items) const override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    bool m_dragForgotten = false;
};
