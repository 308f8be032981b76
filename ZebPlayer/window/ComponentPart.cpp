#include "ComponentPart.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHoverEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

#include "dvbtext.h"
#include "playlistdatabase.h"
#include "ui_playlistitem.h"
#include "zebplayermanager.h"

namespace {

constexpr int kMarqueeIntervalMs = 30;
constexpr int kMarqueeStep = 2;
constexpr int kMarqueeMinLength = 3;
constexpr int kSliderTopMargin = 10;

// A tool tip that shows a text as it is: escaped and on one line, as one that looks like markup
// would be read as rich text.
QString PlainToolTip(const QString &text) {
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace

// ---- ZebComboBox ----

ZebComboBox::ZebComboBox(QWidget *parent) : QComboBox(parent) { SetListView(); }

void ZebComboBox::SetListView() {
    auto *list = new QListWidget(this);
    list->setFocusPolicy(Qt::NoFocus);
    setModel(list->model());
    setView(list);
}

// ---- ZebStyle ----

ZebStyle::ZebStyle(QStyle *style) : QProxyStyle(style), m_skinPath(ZebPlayerManager::GetInstance()->GetSkinPath()) {}

void ZebStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const {
    if (control != CC_Slider) return;
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!slider) return;
    const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);

    painter->save();
    // Only the header is read: the band takes the picture's height, not its pixels.
    const QImageReader band(QStringLiteral("%1/image/SimpleInfo/volume-black.png").arg(m_skinPath));
    const QSize bandSize = band.size();
    const int pixH = bandSize.isValid() ? bandSize.height() : 0;
    if ((slider->subControls & SC_SliderGroove) && groove.isValid() && handle.isValid()) {
        painter->fillRect(QRect(groove.x(), groove.y() + handle.height(), groove.width(), pixH), QColor(0, 0, 0, 1));
        const int half = groove.width() / 2;
        const QRect track(groove.x() + half - 5, groove.y() + handle.height(), 10, groove.height());
        painter->fillRect(track, QColor(QStringLiteral("#CACED9")));
        // The fill takes the track's columns and bottom: the handle's rectangle is centred on its
        // own width, which lies a few pixels off the groove's.
        const QRect fill(QPoint(track.left(), handle.y() + handle.height()), track.bottomRight());
        if (fill.height() > 0) painter->fillRect(fill, QColor(QStringLiteral("#C71222")));
    }
    painter->restore();
}

// ---- ZebSlider ----

ZebSlider::ZebSlider(QWidget *parent) : QSlider(parent) {}

void ZebSlider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    // The formula maps the rows below the top margin; a slider no higher than it has none.
    if (height() <= kSliderTopMargin) return;
    const int y = static_cast<int>(std::lround(event->localPos().y()));
    const double max = maximum();
    const double value = max - max * (static_cast<double>(y - kSliderTopMargin) / (height() - kSliderTopMargin));
    setValue(static_cast<int>(value));
    emit MousePressSig();
}

void ZebSlider::wheelEvent(QWheelEvent *event) { QSlider::wheelEvent(event); }

void ZebSlider::keyPressEvent(QKeyEvent *event) {
    // Other keys stay accepted so that they do not reach the parent.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) QSlider::keyPressEvent(event);
}

// ---- MediaInfoLogo ----

MediaInfoLogo::MediaInfoLogo(QWidget *parent) : QLabel(parent) {}

void MediaInfoLogo::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) emit clicked();
}

// ---- ZebPushButton ----

ZebPushButton::ZebPushButton(QWidget *parent) : QPushButton(parent) {}

bool ZebPushButton::event(QEvent *event) {
    if (event->type() == QEvent::Enter) emit HoverEnterSignal();
    else if (event->type() == QEvent::Leave) emit HoverLeaveSignal();
    return QPushButton::event(event);
}

void ZebPushButton::focusInEvent(QFocusEvent *event) {
    QPushButton::focusInEvent(event);
    emit FoucusInSignal();
}

void ZebPushButton::focusOutEvent(QFocusEvent *event) {
    QPushButton::focusOutEvent(event);
    emit FoucusOutSignal();
}

// ---- ZebLabel ----

ZebLabel::ZebLabel(QWidget *parent) : QLabel(parent), m_timer(new QTimer(this)) {
    setTextFormat(Qt::PlainText);
    connect(m_timer, &QTimer::timeout, this, &ZebLabel::UpdateIndex);
}

ZebLabel::~ZebLabel() { delete m_timer; }

void ZebLabel::SetLabelText(const QString &text) {
    if (!m_timer->isActive()) {
        m_text = text;
        setText(text);
        UpdateToolTip();
        return;
    }
    if (text != m_text) {
        m_text = text;
        UpdateToolTip();
        StartSorll();
    }
}

QString ZebLabel::GetLabelText() const { return m_text; }

void ZebLabel::ClearLabelText() {
    m_text.clear();
    clear();
    UpdateToolTip();
}

// The shown text is the stored one at rest and it does not fit.
bool ZebLabel::Elided() const {
    return m_scrollText.isEmpty() && !m_text.isEmpty() && text() == m_text &&
           fontMetrics().horizontalAdvance(m_text) > contentsRect().width();
}

void ZebLabel::UpdateToolTip() { setToolTip(Elided() ? PlainToolTip(m_text) : QString()); }

void ZebLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    UpdateToolTip();
}

void ZebLabel::SetHoverSorll(bool hover) { m_hover = hover; }

void ZebLabel::SetSorllMode(int mode) { m_mode = mode; }

void ZebLabel::StartSorll() {
    if (m_text.size() < kMarqueeMinLength) return;
    m_textWidth = fontMetrics().boundingRect(m_text).width();
    if ((m_mode == 0 || m_mode == 1) && m_textWidth <= width()) return;
    m_scrollText = m_text;
    m_offset = 0;
    setText(QStringLiteral(" "));
    m_timer->start(kMarqueeIntervalMs);
}

void ZebLabel::StopSorll() {
    setText(m_text);
    m_scrollText.clear();
    if (m_timer->isActive()) m_timer->stop();
}

void ZebLabel::UpdateIndex() {
    if (m_scrollText.isEmpty()) return;
    update();
    if (m_mode == 1) {
        if (m_offset + m_textWidth > width()) m_offset -= kMarqueeStep;
        return;
    }
    if (m_offset < 0 && -m_offset > m_textWidth) m_offset = width();
    else m_offset -= kMarqueeStep;
}

bool ZebLabel::event(QEvent *event) {
    if (m_hover && event->type() == QEvent::Enter) StartSorll();
    else if (m_hover && event->type() == QEvent::Leave) StopSorll();
    const bool handled = QWidget::event(event);
    // The skin's fonts arrive when the label is polished.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) UpdateToolTip();
    return handled;
}

void ZebLabel::paintEvent(QPaintEvent *event) {
    if (Elided()) {
        // Cut at a whole character with "...", never in the middle of a letter.
        QPainter painter(this);
        drawFrame(&painter);
        const QRect area = contentsRect();
        style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                              isEnabled(), fontMetrics().elidedText(m_text, Qt::ElideRight, area.width()),
                              foregroundRole());
        return;
    }
    if (!m_scrollText.isEmpty()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.drawText(QRect(m_offset, 0, width() - m_offset, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_scrollText);
    }
    QLabel::paintEvent(event);
}

// ---- DElideLabel ----

DElideLabel::DElideLabel(QWidget *parent) : QLabel(parent) {}

void DElideLabel::SetElideText(const QString &text) { m_fullText = text; }

QString DElideLabel::GetElideText() const { return m_fullText; }

void DElideLabel::paintEvent(QPaintEvent *event) {
    QLabel::paintEvent(event);
    const QString elided = fontMetrics().elidedText(m_fullText, Qt::ElideRight, width());
    if (elided != text()) setText(elided);
    const QString tip = elided != m_fullText ? PlainToolTip(m_fullText) : QString();
    if (tip != toolTip()) setToolTip(tip);
}

// ---- DListWidget ----

DListWidget::DListWidget(QWidget *parent) : QListWidget(parent) {}

void DListWidget::resizeEvent(QResizeEvent *) { emit SizeChange(); }

// ---- DProgressBar ----

DProgressBar::DProgressBar(QWidget *parent) : QProgressBar(parent) {}

void DProgressBar::resizeEvent(QResizeEvent *event) { emit RadiusChange(event->size().height() / 2); }

// ---- SvgRenderWidget ----

SvgRenderWidget::SvgRenderWidget(QWidget *parent) : QWidget(parent) {}

void SvgRenderWidget::LoadSvg(const QString &fileName) { m_renderer.load(fileName); }

void SvgRenderWidget::SetDirectRender(bool direct) { m_direct = direct; }

void SvgRenderWidget::SetGlossEnabled(bool gloss) { m_gloss = gloss; }

void SvgRenderWidget::paintEvent(QPaintEvent *) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    if (m_direct) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        m_renderer.render(&painter, QRectF(0, 0, w, h));
    } else {
        // Rendered only when the cache is made: rendering over the previous image would build up
        // translucent and antialiased pixels with every paint. Premultiplied, so that drawing it
        // is a plain blend with no per-pixel conversion.
        if (m_cache.isNull() || m_cache.size() != QSize(w, h)) {
            m_cache = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            m_cache.fill(QColor(255, 255, 255, 0));
            QPainter cachePainter(&m_cache);
            m_renderer.render(&cachePainter);
            cachePainter.end();
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawImage(0, 0, m_cache);
    }
    if (m_gloss) {
        painter.setBrush(GlossGradient(w, h));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(GlossRect(w, h));
    }
}

QRadialGradient SvgRenderWidget::GlossGradient(int w, int h) {
    QRadialGradient gradient(QPointF(w / 2, -0.06312769 * h), h * 0.5);
    gradient.setColorAt(0, QColor(255, 255, 255, 102));
    gradient.setColorAt(1, QColor(255, 255, 255, 0));
    return gradient;
}

QRectF SvgRenderWidget::GlossRect(int w, int h) {
    const QPointF centre(w / 2, -0.06312769 * h);
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, 2 * (w / 2), 2 * (h / 2));
}

// ---- CiMenuList ----

CiMenuList::CiMenuList(QWidget *parent) : QListWidget(parent) {
    InitRightButtonMenu();
    ConnectSignals();
}

void CiMenuList::InitRightButtonMenu() {
    setStyleSheet(QStringLiteral("background-color:transparent"));
    m_rightMenu = new QMenu(this);
    m_rightMenu->setObjectName(QStringLiteral("MoutseRightButtonMenu"));
    m_rightMenu->setProperty("CiMenuListMenu", QStringLiteral("CiMenuListRightMenu"));
    m_rightMenu->setAutoFillBackground(false);
    m_deleteAction = new QAction(QStringLiteral("Delete"), this);
    m_deleteAllAction = new QAction(QStringLiteral("Delete all"), this);
}

void CiMenuList::ConnectSignals() {
    connect(this, &QListWidget::itemClicked, this, &CiMenuList::MenuItemClicked);
    connect(this, &QListWidget::itemDoubleClicked, this, &CiMenuList::MenuItemDoubleClicked);
    connect(m_deleteAction, &QAction::triggered, this, &CiMenuList::MoutseRightButtonDeleteSlot);
    connect(m_deleteAllAction, &QAction::triggered, this, &CiMenuList::MoutseRightButtonDeleteAllSlot);
}

void CiMenuList::AddItem(const QString &text) { addItem(new QListWidgetItem(text)); }

void CiMenuList::RemoveItem(int row) {
    if (row < 0 || row >= count()) return;
    removeItemWidget(item(row));
    delete takeItem(row);
}

void CiMenuList::ClearItems() {
    for (int n = count(); n > 0; --n) {
        removeItemWidget(item(0));
        delete takeItem(0);
    }
}

void CiMenuList::SetRightButtonMenuEnable(bool enable) { m_rightMenuEnabled = enable; }

void CiMenuList::MenuItemClicked(QListWidgetItem *item) { emit MenuItemClickedSig(row(item)); }

void CiMenuList::MenuItemDoubleClicked(QListWidgetItem *item) { emit MenuItemDoubleClickedSig(row(item)); }

int CiMenuList::RowAtLastRightClick() const {
    QListWidgetItem *hit = itemAt(m_rightClickPos);
    return hit ? row(hit) : -1;
}

void CiMenuList::MoutseRightButtonDeleteSlot(bool) { emit MouseRightButtonDeleteSig(RowAtLastRightClick()); }

void CiMenuList::MoutseRightButtonDeleteAllSlot(bool) { emit MouseRightButtonDeleteAllSig(RowAtLastRightClick()); }

void CiMenuList::contextMenuEvent(QContextMenuEvent *event) {
    event->accept();
    if (!m_rightMenuEnabled) return;
    if (itemAt(event->pos())) {
        // Adding an action the menu holds moves it to the end: the menu keeps just these two.
        m_rightMenu->addAction(m_deleteAction);
        m_rightMenu->addAction(m_deleteAllAction);
    }
    m_rightClickPos = event->pos();
    m_rightMenu->exec(QCursor::pos());
}

// ---- PlayListItem ----

namespace {

constexpr int kEdgeZone = 49;
constexpr int kEdgeScrollMs = 100;
const char kTimeSheet[] = "QLabel#Timelabel\n{\n\tfont-family: \"Open Sans Light\";\n\tfont-size: 18px;\n}";
const char kDragSheet[] = "QWidget#PlayListItem{background-color: rgba(255,255,255,102);}";
const char kMarkAboveSheet[] = "QWidget#PlayListItem{border-top: 1px solid white;background-color: rgba(255,255,255,102);}";
const char kMarkBelowSheet[] = "QWidget#PlayListItem{border-bottom: 1px solid white;background-color: rgba(255,255,255,102);}";

QString SkinMarker() { return ConvertSeparator(QStringLiteral("\\Resources\\skin")); }

QString Utf8OrEmpty(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

}  // namespace

PlayListItem::PlayListItem(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::PlayListItem>()) {
    ui->setupUi(this);
    // The span's sheet goes on after the label is polished: polishing throws away the rules a
    // sheet set before it had worked out, so a sheet from the form was parsed twice per row.
    ui->Timelabel->ensurePolished();
    ui->Timelabel->setStyleSheet(QString::fromLatin1(kTimeSheet));
    // The drag marks are background sheets on the row itself, which Qt paints for a class of its
    // own only with this set.
    setAttribute(Qt::WA_StyledBackground, true);
    // Names and times come from the broadcast.
    ui->LogoLabel->setTextFormat(Qt::PlainText);
    ui->Timelabel->setTextFormat(Qt::PlainText);
}

PlayListItem::~PlayListItem() = default;

void PlayListItem::SetLogo(const QString &text) {
    if (text.contains(SkinMarker())) {
        ui->LogoLabel->setPixmap(QPixmap(text));
    } else {
        SetLogoText(text);
    }
}

// The logo field has a fixed width: a longer name ends in "..." and shows whole as the tool tip.
void PlayListItem::SetLogoText(const QString &text) {
    QLabel *label = ui->LogoLabel;
    label->ensurePolished();
    const QMargins margins = label->contentsMargins();
    const int width = label->maximumWidth() - margins.left() - margins.right();
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, width);
    label->setText(shown);
    label->setToolTip(shown != text ? PlainToolTip(text) : QString());
}

void PlayListItem::SetTitle(const QString &text) {
    if (text != ui->TitleLabel->GetLabelText()) ui->TitleLabel->SetLabelText(text);
}

void PlayListItem::SetTime(const QString &text) { ui->Timelabel->setText(text); }

void PlayListItem::SetProgress(const int &value) { ui->progressBar->setValue(value); }

bool PlayListItem::event(QEvent *event) {
    if (event->type() == QEvent::Leave) ui->TitleLabel->StopSorll();
    else if (event->type() == QEvent::Enter) ui->TitleLabel->StartSorll();
    return QWidget::event(event);
}

// ---- PlayListView ----

PlayListView::PlayListView(QWidget *parent)
    : QListWidget(parent),
      m_scrollUpTimer(new QTimer(this)),
      m_scrollDownTimer(new QTimer(this)),
      m_skinPath(ZebPlayerManager::GetInstance()->GetSkinPath()) {
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setMouseTracking(true);
    connect(this, &QListWidget::itemClicked, this, &PlayListView::ChannelsItemClicked);
    connect(this, &QListWidget::itemDoubleClicked, this, &PlayListView::ChannelsItemDoubleClicked);
    connect(this, &QListWidget::itemSelectionChanged, this, &PlayListView::ChannelsItemSelectionChanged);
    connect(m_scrollUpTimer, &QTimer::timeout, this, &PlayListView::ScrollUp);
    connect(m_scrollDownTimer, &QTimer::timeout, this, &PlayListView::ScroDown);
}

PlayListView::~PlayListView() {
    delete m_scrollUpTimer;
    delete m_scrollDownTimer;
}

void PlayListView::AddChannelsItem(const ChannelsItem *item, const service_info_t *service) {
    // Made in the viewport, where setItemWidget puts it: no second parent change, and the span
    // label is polished among the ancestors it keeps.
    auto *row = new PlayListItem(viewport());
    auto *listItem = new QListWidgetItem(this, 0);
    listItem->setData(Qt::SizeHintRole, row->size());

    QString logo = item->logPicData
                       ? QStringLiteral("%1/ChannelLogo/%2").arg(m_skinPath, QString::fromLocal8Bit(item->logPicData))
                       : QStringLiteral("%1/ChannelLogo/DefaultLogo.svg.png").arg(m_skinPath);
    logo = ConvertSeparator(logo);
    // No broadcaster logos ship: a missing file shows the name, as the default logo does.
    if (logo.contains(QLatin1String("DefaultLogo")) || !QFileInfo::exists(logo)) {
        const QString name =
            service ? DvbStringToQString(service->m_pbServiceName, qMin<int>(service->m_bSerNameLen, SERVICE_NAME_MAX))
                    : DvbStringToQString(item->channelsName);
        row->SetLogoText(name);
    } else {
        row->SetLogo(logo);
    }
    ShowProgramme(row, item);
    setItemWidget(listItem, row);
    setMinimumWidth(row->width());
    setMaximumWidth(row->width());
}

void PlayListView::ShowProgramme(PlayListItem *row, const ChannelsItem *item) {
    row->SetTitle(DvbStringToQString(item->eventName));
    const QString start = Utf8OrEmpty(item->startTimeChr);
    const QString end = Utf8OrEmpty(item->endTimeChr);
    row->SetTime(!start.isEmpty() && !end.isEmpty() ? start + QLatin1String(" - ") + end : QString());
    row->SetProgress(static_cast<int>(item->progress));
}

void PlayListView::UpdateChannelsItem(unsigned int row, const ChannelsItem *item) {
    QListWidgetItem *listItem = this->item(static_cast<int>(row));
    if (!listItem) return;
    auto *rowWidget = qobject_cast<PlayListItem *>(itemWidget(listItem));
    if (rowWidget) ShowProgramme(rowWidget, item);
}

void PlayListView::ForgetDrag() {
    m_pressedItem = nullptr;
    m_dragging = false;
}

void PlayListView::ClearItems() {
    ForgetDrag();
    // All at once: taking row 0 again and again moves every later row's index each time.
    QList<QWidget *> rows;
    for (int i = 0; i < count(); ++i) rows << itemWidget(item(i));
    // Rows deleted before the items: clear() would otherwise hide each row widget and queue it
    // for a later delete first.
    qDeleteAll(rows);
    clear();
}

void PlayListView::TakeRow(unsigned int row) {
    QListWidgetItem *listItem = item(static_cast<int>(row));
    if (!listItem) return;
    if (listItem == m_pressedItem) ForgetDrag();
    QWidget *rowWidget = itemWidget(listItem);
    removeItemWidget(listItem);
    delete rowWidget;
    delete takeItem(static_cast<int>(row));
}

void PlayListView::SetCurrentRow(int &row) {
    QListWidgetItem *listItem = item(row);
    if (!listItem) return;
    listItem->setSelected(true);
    setCurrentItem(listItem);
}

void PlayListView::SetDragMoveEnabled(bool on) {
    setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    setDragEnabled(on);
    setAcceptDrops(on);
    setDropIndicatorShown(on);
}

void PlayListView::ChannelsItemClicked(QListWidgetItem *item) { emit ChannelsItemClickedSig(row(item)); }

void PlayListView::ChannelsItemDoubleClicked(QListWidgetItem *item) { emit ChannelsItemDoubleClickedSig(row(item)); }

void PlayListView::ChannelsItemSelectionChanged() {}

void PlayListView::ScrollUp() {
    QListWidgetItem *under = itemAt(m_hoverPoint);
    if (!under) return;
    const int r = row(under);
    if (r > 0) scrollToItem(item(r - 1), QAbstractItemView::EnsureVisible);
    else scrollToTop();
}

void PlayListView::ScroDown() {
    QListWidgetItem *under = itemAt(m_hoverPoint);
    if (!under) return;
    const int r = row(under);
    if (r < count() - 1) scrollToItem(item(r + 1), QAbstractItemView::EnsureVisible);
    else scrollToBottom();
}

bool PlayListView::event(QEvent *event) {
    QListWidget::event(event);
    if (event->type() == QEvent::HoverMove) {
        m_hoverPoint = static_cast<QHoverEvent *>(event)->posF().toPoint();
        const int y = m_hoverPoint.y();
        const int h = height();
        if (y >= 1 && y <= kEdgeZone) {
            m_scrollUpTimer->start(kEdgeScrollMs);
        } else if (y >= h - kEdgeZone && y <= h - 1) {
            m_scrollDownTimer->start(kEdgeScrollMs);
        } else {
            if (m_scrollUpTimer->isActive()) m_scrollUpTimer->stop();
            if (m_scrollDownTimer->isActive()) m_scrollDownTimer->stop();
        }
    } else if (event->type() == QEvent::HoverLeave) {
        m_scrollUpTimer->stop();
        m_scrollDownTimer->stop();
    }
    // Unhandled, so key presses go on to the panel and the main window after the list used them.
    return false;
}

void PlayListView::mousePressEvent(QMouseEvent *event) {
    QAbstractItemView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    m_pressPoint = event->pos();
    m_currentPoint = event->pos();
    m_pressedItem = itemAt(event->pos());
    if (m_pressedItem) m_dragStartRow = row(m_pressedItem);
}

void PlayListView::mouseReleaseEvent(QMouseEvent *event) {
    QListView::mouseReleaseEvent(event);
    m_pressPoint = event->pos();
    m_currentPoint = event->pos();
    m_pressedItem = nullptr;
}

void PlayListView::mouseMoveEvent(QMouseEvent *event) {
    if ((event->pos() - m_pressPoint).manhattanLength() < QApplication::startDragDistance()) return;
    QListView::mouseMoveEvent(event);
    m_currentPoint = event->pos();
    if (!m_pressedItem || !dragEnabled()) return;
    QWidget *rowWidget = itemWidget(m_pressedItem);
    if (!rowWidget) return;
    rowWidget->setStyleSheet(QLatin1String(kDragSheet));
    const QPixmap picture = rowWidget->grab();
    auto *drag = new QDrag(this);
    drag->setMimeData(new QMimeData);
    drag->setPixmap(picture);
    drag->setHotSpot(m_pressPoint - visualItemRect(m_pressedItem).topLeft());
    m_dragging = true;
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // A cancelled drag sends no release to the view.
    ForgetDrag();
}

void PlayListView::keyReleaseEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit ChannelsItemClickedSig(currentItem() ? row(currentItem()) : -1);
    }
}

// Drags of other widgets or programs never reach the base: it would insert their rows.
void PlayListView::dragEnterEvent(QDragEnterEvent *event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QAbstractItemView::dragEnterEvent(event);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void PlayListView::dragMoveEvent(QDragMoveEvent *event) {
    if (event->source() != this || event->proposedAction() == Qt::CopyAction ||
        event->mouseButtons() == Qt::RightButton) {
        event->ignore();
        return;
    }
    QListView::dragMoveEvent(event);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    m_currentPoint = event->pos();
    QListWidgetItem *under = itemAt(event->pos());
    if (under) {
        const QRect rect = visualItemRect(under);
        const int height = rect.bottom() - rect.top() + 1;
        QWidget *rowWidget = itemWidget(under);
        if (rowWidget) {
            rowWidget->setStyleSheet(QLatin1String(event->pos().y() - rect.top() < height / 2 ? kMarkAboveSheet
                                                                                               : kMarkBelowSheet));
        }
    }
    update();
}

void PlayListView::dropEvent(QDropEvent *event) {
    // Only a drop of the drag this view is running, with its pressed row still in the list, moves.
    if (event->source() != this || !m_dragging || !m_pressedItem || event->dropAction() == Qt::CopyAction ||
        event->mouseButtons() == Qt::RightButton) {
        event->ignore();
        return;
    }
    QListWidget::dropEvent(event);
    // The base marks its own move as a copy, so the end is read from where the pressed row went.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    m_pressPoint = event->pos();
    m_currentPoint = event->pos();
    QListWidgetItem *under = itemAt(event->pos());
    m_dropRow = under ? row(under) : -1;
    const int end = row(m_pressedItem);
    const int start = m_dragStartRow;
    ForgetDrag();
    emit ChannelsItemMoveSig(start, end);
}

bool PlayListView::dropMimeData(int index, const QMimeData *data, Qt::DropAction action) {
    return QListWidget::dropMimeData(index, data, action);
}
