/*
 * Builds the row text and the drag payload for a column that can be dragged from but takes no
 * drops. RowText and RowsPayload are static because the custom column uses them too, which keeps
 * the rows and the payload of both columns in one format. Clearing or removing rows marks the
 * running drag as forgotten until the next startDrag.
 */
#include "originalchannellist.h"

#include <QMimeData>

#include <algorithm>

#include "dvbtext.h"
#include "playlistdatabase.h"

namespace {

// Numbers shorter than this are filled with leading zeros.
constexpr int kNumberDigits = 4;
const QLatin1String kNumberGap("   ");

}  // namespace

OriginalChannelList::OriginalChannelList(QWidget *parent) : QListWidget(parent) {
    setDragDropMode(QAbstractItemView::DragOnly);
    setDragEnabled(true);
    setAcceptDrops(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

OriginalChannelList::~OriginalChannelList() = default;

QString OriginalChannelList::RowText(const ChannelsItem *item, const service_info_t *service) {
    if (!item) return QString();
    // An LCN of 7 becomes "0007" and the gap, while 12345 keeps its five digits, since
    // rightJustified does not cut longer text.
    const QString number = QString::number(static_cast<qint32>(static_cast<quint32>(item->lcnData)));
    const QString prefix = number == QLatin1String("0")
                               ? QString()
                               : number.rightJustified(kNumberDigits, QLatin1Char('0')) + kNumberGap;
    const QString name =
        service ? DvbStringToQString(service->m_pbServiceName, qMin<int>(service->m_bSerNameLen, SERVICE_NAME_MAX))
                : DvbStringToQString(item->channelsName);
    return prefix + name;
}

QByteArray OriginalChannelList::RowsPayload(const QList<int> &rows) {
    QByteArray bytes;
    for (int row : rows) {
        bytes += QByteArray::number(row);
        bytes += '|';
    }
    return bytes;
}

void OriginalChannelList::AddItem(const ChannelsItem *item, const service_info_t *service) {
    addItem(RowText(item, service));
}

void OriginalChannelList::ClearItems() {
    m_dragForgotten = true;
    clear();
}

void OriginalChannelList::RemoveItem(int row) {
    if (row < 0 || row >= count()) return;
    // The rows below move up, so the numbers collected when the drag began no longer fit. AddItem
    // appends and shifts no row, so it leaves the flag alone.
    m_dragForgotten = true;
    delete takeItem(row);
}

QMimeData *OriginalChannelList::mimeData(const QList<QListWidgetItem *> items) const {
    QMimeData *data = QListWidget::mimeData(items);
    if (!data) return nullptr;
    QList<int> rows;
    for (QListWidgetItem *item : items) rows << row(item);
    // The view promises no row order for the items, but the payload has to be ascending.
    std::sort(rows.begin(), rows.end());
    data->setData(QLatin1String(kRowsMimeType), RowsPayload(rows));
    return data;
}

void OriginalChannelList::startDrag(Qt::DropActions supportedActions) {
    m_dragForgotten = false;
    QListWidget::startDrag(supportedActions);
}
