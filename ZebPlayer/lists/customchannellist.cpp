/*
 * Turns presses, drags and drops on a list widget into signals that carry row numbers as text, and
 * leaves the change of the lists to the receiver. A press arms the gesture, startDrag runs the
 * drag, and the enter, leave and drop handlers meanwhile update a few shared flags. Those flags
 * decide whether a drop is reported and whether a release counts as a drag out. ClearItems cancels
 * the gesture under way, because its row numbers would no longer fit.
 */
#include "customchannellist.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

#include "globalapplication.h"
#include "originalchannellist.h"

CustomChannelList::CustomChannelList(QWidget *parent) : QListWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (GlobalApplication *application = GlobalApplication::Instance()) application->SetCustomChannelList(this);
}

CustomChannelList::~CustomChannelList() {
    // A release after this list is gone must not reach it.
    GlobalApplication *application = GlobalApplication::Instance();
    // Only its own registration is withdrawn: a newer list that has registered in the meantime
    // stays registered.
    if (application && application->RegisteredCustomChannelList() == this) application->SetCustomChannelList(nullptr);
}

void CustomChannelList::AddItem(const ChannelsItem *item, const service_info_t *service) {
    addItem(OriginalChannelList::RowText(item, service));
}

void CustomChannelList::InsertItem(int row, const ChannelsItem *item, const service_info_t *service) {
    // The row is clamped: in a list of 3 rows, 9 becomes 3 and appends, and -1 becomes 0 and
    // inserts at the front.
    insertItem(qBound(0, row, count()), OriginalChannelList::RowText(item, service));
}

void CustomChannelList::ClearItems() {
    ForgetDrag();
    clear();
}

void CustomChannelList::RemoveItem(int row) {
    if (row < 0 || row >= count()) return;
    // takeItem passes ownership to the caller, so the row has to be deleted here.
    delete takeItem(row);
}

void CustomChannelList::ForgetDrag() {
    // This flag stops a later drop inside the list, and the cleared press makes
    // HandleDragOutRelease return early. Only the next startDrag lifts the flag.
    m_dragForgotten = true;
    m_pressActive = false;
    m_left = false;
}

void CustomChannelList::HandleDragOutRelease(QEvent *release) {
    if (!release || release->type() != QEvent::MouseButtonRelease) return;
    // Under X11 no drag-leave reaches the list when the pointer goes on to a widget that takes no
    // drops: a release outside the list during its own drag counts as having left it.
    const auto *mouse = static_cast<const QMouseEvent *>(release);
    // The release may belong to another widget, so its global position is mapped into this
    // viewport instead of using its local one.
    const bool outside = m_dragging && !viewport()->rect().contains(viewport()->mapFromGlobal(mouse->globalPos()));
    if (!m_pressActive || !(m_left || outside)) return;
    // Both flags are cleared before the signal goes out, so a further release without a new press
    // reports nothing.
    m_left = false;
    m_pressActive = false;
    emit CustomItemsDragOutSig(SelectedRowsText());
}

QString CustomChannelList::SelectedRowsText() const {
    QList<int> rows;
    for (QListWidgetItem *item : selectedItems()) rows << row(item);
    // selectedItems promises no row order. Sorting happens on numbers, before they become text:
    // rows 10, 2 and 3 give "2|3|10", where a text sort would put 10 first.
    std::sort(rows.begin(), rows.end());
    QStringList parts;
    for (int r : rows) parts << QString::number(r);
    return parts.join(QLatin1Char('|'));
}

void CustomChannelList::mousePressEvent(QMouseEvent *event) {
    QListWidget::mousePressEvent(event);
    m_pressPos = event->pos();
    if (QListWidgetItem *item = itemAt(m_pressPos)) m_pressedRow = row(item);
    m_pressActive = true;
    m_left = false;
}

void CustomChannelList::mouseReleaseEvent(QMouseEvent *event) {
    QListWidget::mouseReleaseEvent(event);
    m_pressActive = false;
}

// No list navigation: the editor's lists take no keyboard focus.
void CustomChannelList::keyPressEvent(QKeyEvent *event) { QWidget::keyPressEvent(event); }

void CustomChannelList::keyReleaseEvent(QKeyEvent *event) { QWidget::keyReleaseEvent(event); }

void CustomChannelList::AcceptFromThisApplication(QDropEvent *event) {
    // Qt gives a null source for a drag that began in another application; the event then keeps
    // what the base handler decided.
    if (!event->source()) return;
    event->setDropAction(event->source() == this ? Qt::MoveAction : event->proposedAction());
    event->accept();
}

void CustomChannelList::dragEnterEvent(QDragEnterEvent *event) {
    QListWidget::dragEnterEvent(event);
    // Must follow the base handler, whose accept or ignore it overrides for drags from this
    // application.
    AcceptFromThisApplication(event);
    // Coming back in cancels the earlier leave, so a drag that goes out and returns is not a drag
    // out.
    m_left = false;
    // Another drag: a press on this list whose release went elsewhere no longer makes a drag out.
    if (event->source() != this) m_pressActive = false;
}

void CustomChannelList::dragMoveEvent(QDragMoveEvent *event) {
    QListWidget::dragMoveEvent(event);
    AcceptFromThisApplication(event);
}

void CustomChannelList::dragLeaveEvent(QDragLeaveEvent *) { m_left = true; }

void CustomChannelList::dropEvent(QDropEvent *event) {
    // A drop here ends the gesture, so a release that arrives afterwards finds no active press and
    // is not reported as a drag out too.
    m_pressActive = false;
    m_dropPos = event->pos();
    // A drag from another application changes nothing.
    if (!event->source()) return;
    if (event->source() == this) {
        DropFromThisList(event);
    } else {
        DropFromOtherWidget(event);
    }
}

void CustomChannelList::DropFromThisList(QDropEvent *event) {
    const Qt::KeyboardModifiers modifiers = event->keyboardModifiers();
    if (modifiers == Qt::AltModifier || modifiers == Qt::MetaModifier || m_dragForgotten) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    QListWidgetItem *target = itemAt(m_dropPos);
    // Below the last row the target is the last row itself, while DropFromOtherWidget uses the row
    // count to append: with 5 rows, 4 here and 5 there.
    m_targetRow = target ? row(target) : count() - 1;
    QString text = SelectedRowsText();
    if (!text.isEmpty()) text += QLatin1Char('|');
    // The view's drag completion then removes the rows still selected: the originals, once the
    // editor has put their copies in place.
    emit CustomItemsMoveSig(m_pressedRow, text + QString::number(m_targetRow));
}

void CustomChannelList::DropFromOtherWidget(QDropEvent *event) {
    // Not a move: the source keeps its rows.
    event->ignore();
    const auto *original = qobject_cast<const OriginalChannelList *>(event->source());
    if (original && original->DragForgotten()) return;
    QListWidgetItem *target = itemAt(m_dropPos);
    const int targetRow = target ? row(target) : count();
    // Every row in the payload already ends in "|", so the target number only has to be appended:
    // "1|3|5|" and 7 give "1|3|5|7". Anything from a zero byte on is cut first, or it would stand
    // between the two.
    QByteArray payload = event->mimeData()->data(QLatin1String(OriginalChannelList::kRowsMimeType));
    const int end = payload.indexOf('\0');
    if (end >= 0) payload.truncate(end);
    emit DropItemFromOriSig(QString::fromUtf8(payload) + QString::number(targetRow));
}

QMimeData *CustomChannelList::mimeData(const QList<QListWidgetItem *> items) const {
    QMimeData *data = QListWidget::mimeData(items);
    if (!data) return nullptr;
    QList<int> rows;
    for (QListWidgetItem *item : items) rows << row(item);
    data->setData(QLatin1String(OriginalChannelList::kRowsMimeType), OriginalChannelList::RowsPayload(rows));
    return data;
}

void CustomChannelList::startDrag(Qt::DropActions supportedActions) {
    // Reset before the base call, which returns only when the drag has ended: a refill during the
    // drag can then set the flag again, and m_dragging covers just that time.
    m_dragForgotten = false;
    m_dragging = true;
    QListWidget::startDrag(supportedActions);
    m_dragging = false;
}
