/*
 * Draws and drives the small widgets of the player's windows: slider, scrolling and shortened
 * labels, SVG pictures, and the channel and TV guide lists. The lists pair each filled row's item
 * with a widget built from a ChannelsItem or an event list, and report clicks, drags and scrolling
 * as signals that carry row numbers or positions. Row numbers are worked out when the signal is
 * sent, so they stay right after rows come and go. Row widgets are mostly deleted directly by the
 * removing method, before or together with their item, and pointers to a pressed row have to be
 * dropped before that row goes.
 */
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

#include "channellogo.h"
#include "dvbtext.h"
#include "epgprogramslistdatabase.h"
#include "playlistdatabase.h"
#include "tvguideiconlistitem.h"
#include "tvguidelogoiconlistitem.h"
#include "tvguideschedulelistitem.h"
#include "ui_playlistitem.h"
#include "zebplayermanager.h"

namespace {

constexpr int kMarqueeIntervalMs = 30;
// Two pixels every 30 ms make a scrolling speed of roughly 66 pixels per second.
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
    // A QListWidget works only with its own model, so the combo box takes that model over first;
    // setView would otherwise try to give the list the combo box's model.
    setModel(list->model());
    setView(list);
}

// ---- ZebStyle ----

ZebStyle::ZebStyle(QStyle *style) : QProxyStyle(style), m_skinPath(ZebPlayerManager::GetInstance()->GetSkinPath()) {}

void ZebStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const {
    // Any other complex control is left unpainted, since the base style is not called.
    if (control != CC_Slider) return;
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!slider) return;
    const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);

    painter->save();
    // Only the header is read: the band takes the picture's height, not its pixels.
    const QImageReader band(QStringLiteral("%1/image/SimpleInfo/volume-black.png").arg(m_skinPath));
    const QSize bandSize = band.size();
    // A picture that cannot be read counts as height 0, and the band below is then empty.
    const int pixH = bandSize.isValid() ? bandSize.height() : 0;
    if ((slider->subControls & SC_SliderGroove) && groove.isValid() && handle.isValid()) {
        painter->fillRect(QRect(groove.x(), groove.y() + handle.height(), groove.width(), pixH), QColor(0, 0, 0, 1));
        const int half = groove.width() / 2;
        // The track is 10 pixels wide around the middle of the groove: a groove at x 0 with width
        // 30 gives columns 10 to 19. It starts one handle height below the groove's top.
        const QRect track(groove.x() + half - 5, groove.y() + handle.height(), 10, groove.height());
        painter->fillRect(track, QColor(QStringLiteral("#CACED9")));
        // The fill takes the track's columns and bottom: the handle's rectangle is centred on its
        // own width, which lies a few pixels off the groove's.
        const QRect fill(QPoint(track.left(), handle.y() + handle.height()), track.bottomRight());
        // Filled from below the handle to the track's end. With a groove at y 0 of height 100 and
        // a handle of height 12 at y 40, the track covers rows 12 to 111 and the fill 52 to 111. A
        // handle at y 100 leaves nothing to fill.
        if (fill.height() > 0) painter->fillRect(fill, QColor(QStringLiteral("#C71222")));
    }
    painter->restore();
}

// ---- ZebSlider ----

ZebSlider::ZebSlider(QWidget *parent) : QSlider(parent) {}

// Jumps to the pressed position instead of moving by a page. The base handler is not called, so a
// press does not begin its handle drag.
void ZebSlider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    // The formula maps the rows below the top margin; a slider no higher than it has none.
    if (height() <= kSliderTopMargin) return;
    const int y = static_cast<int>(std::lround(event->localPos().y()));
    const double max = maximum();
    // The top is the maximum, the bottom is 0. With height 110 and maximum 100, y 10 gives 100, y
    // 60 gives 50 and y 110 gives 0. A press in the top margin, such as y 0, works out as 110,
    // which setValue limits to the maximum.
    const double value = max - max * (static_cast<double>(y - kSliderTopMargin) / (height() - kSliderTopMargin));
    setValue(static_cast<int>(value));
    // Sent after setValue, so a listener that asks the slider gets the new value.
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
    // The left button's release counts as the click; where the pointer is by then is not checked.
    if (event->button() == Qt::LeftButton) emit clicked();
}

// ---- ZebPushButton ----

ZebPushButton::ZebPushButton(QWidget *parent) : QPushButton(parent) {}

bool ZebPushButton::event(QEvent *event) {
    if (event->type() == QEvent::Enter) emit HoverEnterSignal();
    else if (event->type() == QEvent::Leave) emit HoverLeaveSignal();
    // The dialog that blocks the window takes the release: without focus to lose, the button
    // would stay drawn pressed.
    else if (event->type() == QEvent::WindowBlocked) setDown(false);
    return QPushButton::event(event);
}

void ZebPushButton::focusInEvent(QFocusEvent *event) {
    // The base goes first, so the button already has its focus state when listeners are told.
    QPushButton::focusInEvent(event);
    emit FoucusInSignal();
}

void ZebPushButton::focusOutEvent(QFocusEvent *event) {
    QPushButton::focusOutEvent(event);
    emit FoucusOutSignal();
}

// ---- ZebLabel ----

ZebLabel::ZebLabel(QWidget *parent) : QLabel(parent), m_timer(new QTimer(this)) {
    // A text with tags in it is shown letter by letter, not read as markup.
    setTextFormat(Qt::PlainText);
    connect(m_timer, &QTimer::timeout, this, &ZebLabel::UpdateIndex);
}

ZebLabel::~ZebLabel() { delete m_timer; }

void ZebLabel::SetLabelText(const QString &text) {
    // At rest the text is shown at once. The branch below serves a running marquee, whose label
    // text is only a blank: a new text starts it again from the left, while the same text is
    // ignored so that repeated updates do not throw the movement back.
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
    // While the marquee runs the label holds a blank instead of the stored text, so this is false
    // then and neither the "..." nor the tool tip appears.
    return m_scrollText.isEmpty() && !m_text.isEmpty() && text() == m_text &&
           fontMetrics().horizontalAdvance(m_text) > contentsRect().width();
}

void ZebLabel::UpdateToolTip() { setToolTip(Elided() ? PlainToolTip(m_text) : QString()); }

void ZebLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    // The same text may fit at one width and not at another, so the tip is worked out again.
    UpdateToolTip();
}

// With this on, the label starts and stops its marquee itself as the pointer enters and leaves.
// PlayListItem instead calls StartSorll and StopSorll for its whole row.
void ZebLabel::SetHoverSorll(bool hover) { m_hover = hover; }

// Modes 0 and 1 scroll only a text wider than the label; any other mode scrolls a short one too.
// Mode 1 stops once the end of the text is visible, and the others go round without end.
void ZebLabel::SetSorllMode(int mode) { m_mode = mode; }

void ZebLabel::StartSorll() {
    // Texts of one or two characters never scroll, whatever the mode.
    if (m_text.size() < kMarqueeMinLength) return;
    m_textWidth = fontMetrics().boundingRect(m_text).width();
    if ((m_mode == 0 || m_mode == 1) && m_textWidth <= width()) return;
    m_scrollText = m_text;
    m_offset = 0;
    // The blank keeps QLabel from drawing the resting text over the moving one, which paintEvent
    // draws from m_scrollText.
    setText(QStringLiteral(" "));
    m_timer->start(kMarqueeIntervalMs);
}

// Puts the stored text back. With no marquee running it only sets that same text again.
void ZebLabel::StopSorll() {
    setText(m_text);
    m_scrollText.clear();
    if (m_timer->isActive()) m_timer->stop();
}

void ZebLabel::UpdateIndex() {
    if (m_scrollText.isEmpty()) return;
    // Only schedules the paint, which therefore already shows the offset changed below.
    update();
    if (m_mode == 1) {
        // A text of 205 pixels in a label of 100 moves from 0 to -106, where its right end stands
        // at 99, and then stays there.
        if (m_offset + m_textWidth > width()) m_offset -= kMarqueeStep;
        return;
    }
    // Once the text has left on the left side it comes in again from the right edge: at width 100
    // a text of 205 pixels runs down to -206 and then jumps to 100.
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

// Paints one of three states: a resting text that is too long is drawn here with "...", a running
// marquee is drawn at its offset, and anything else is left to QLabel.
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
        // The painter lives only in this block: it must be gone before QLabel::paintEvent opens
        // its own on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        // The rectangle always ends at the label's right edge: with offset -50 and width 100 it
        // starts at -50 and is 150 wide.
        painter.drawText(QRect(m_offset, 0, width() - m_offset, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_scrollText);
    }
    QLabel::paintEvent(event);
}

// ---- DElideLabel ----

// It shows channel list names: what the user typed or the names file holds, never markup.
DElideLabel::DElideLabel(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

// Only stored here; paintEvent cuts it to the present width and sets it as the label's text.
void DElideLabel::SetElideText(const QString &text) { m_fullText = text; }

QString DElideLabel::GetElideText() const { return m_fullText; }

void DElideLabel::paintEvent(QPaintEvent *event) {
    QLabel::paintEvent(event);
    const QString elided = fontMetrics().elidedText(m_fullText, Qt::ElideRight, width());
    // Setting the text asks for another paint. The comparison ends that after one more round,
    // where an unconditional call would repaint for ever; the tool tip is guarded in the same way.
    if (elided != text()) setText(elided);
    const QString tip = elided != m_fullText ? PlainToolTip(m_fullText) : QString();
    if (tip != toolTip()) setToolTip(tip);
}

// ---- DListWidget ----

DListWidget::DListWidget(QWidget *parent) : QListWidget(parent) {}

void DListWidget::resizeEvent(QResizeEvent *) { emit SizeChange(); }

// ---- DProgressBar ----

DProgressBar::DProgressBar(QWidget *parent) : QProgressBar(parent) {}

// Half the new height, rounded down, is sent as the radius: a bar 15 pixels high gives 7.
void DProgressBar::resizeEvent(QResizeEvent *event) { emit RadiusChange(event->size().height() / 2); }

// ---- SvgRenderWidget ----

SvgRenderWidget::SvgRenderWidget(QWidget *parent) : QWidget(parent) {}

void SvgRenderWidget::LoadSvg(const QString &fileName) { m_renderer.load(fileName); }

// Direct rendering draws the SVG anew with each paint; otherwise an image of the widget's size is
// kept and drawn again.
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
            // A new QImage holds undefined pixels, so it is made transparent before anything is
            // drawn on it.
            m_cache.fill(QColor(255, 255, 255, 0));
            QPainter cachePainter(&m_cache);
            m_renderer.render(&cachePainter);
            // Drawing on the image must be over before the widget's painter reads it.
            cachePainter.end();
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawImage(0, 0, m_cache);
    }
    // The gloss is laid over the picture at each paint and is not part of the cached image.
    if (m_gloss) {
        painter.setBrush(GlossGradient(w, h));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(GlossRect(w, h));
    }
}

QRadialGradient SvgRenderWidget::GlossGradient(int w, int h) {
    // The centre lies just above the upper edge and the radius is half the height. At height 100
    // that is y -6.3 and radius 50, so the white, 40 percent opaque in the centre, has faded out
    // at about y 43.7.
    QRadialGradient gradient(QPointF(w / 2, -0.06312769 * h), h * 0.5);
    gradient.setColorAt(0, QColor(255, 255, 255, 102));
    gradient.setColorAt(1, QColor(255, 255, 255, 0));
    return gradient;
}

QRectF SvgRenderWidget::GlossRect(int w, int h) {
    const QPointF centre(w / 2, -0.06312769 * h);
    // Shares its centre with the gradient. For 100 by 100 the ellipse spans y -56.3 to 43.7, so
    // its lower edge is where the gradient ends. Halving whole numbers drops an odd pixel: width
    // 101 gives an ellipse 100 wide.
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
    // The two actions are made and connected once, but enter the menu only with the first right
    // click on an item.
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
    // takeItem hands the item to the caller, so it has to be deleted here.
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

// Looks up the row when the action runs, from the position saved at the right click. The result is
// -1 if no item lies there.
int CiMenuList::RowAtLastRightClick() const {
    QListWidgetItem *hit = itemAt(m_rightClickPos);
    return hit ? row(hit) : -1;
}

void CiMenuList::MoutseRightButtonDeleteSlot(bool) { emit MouseRightButtonDeleteSig(RowAtLastRightClick()); }

void CiMenuList::MoutseRightButtonDeleteAllSlot(bool) { emit MouseRightButtonDeleteAllSig(RowAtLastRightClick()); }

void CiMenuList::contextMenuEvent(QContextMenuEvent *event) {
    // Accepted even with the menu switched off, so that a parent's context menu does not open
    // instead.
    event->accept();
    if (!m_rightMenuEnabled) return;
    // Once filled, the menu keeps its actions, so a later right click beside the items can still
    // send a delete signal, then with row -1.
    if (itemAt(event->pos())) {
        // Adding an action the menu holds moves it to the end: the menu keeps just these two.
        m_rightMenu->addAction(m_deleteAction);
        m_rightMenu->addAction(m_deleteAllAction);
    }
    // Saved before exec(), which returns only after the menu has closed: the delete slots run
    // inside it and need this position.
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

// A text that contains the skin folder is taken for a picture's path; any other text is shown as a
// name.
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
    // Polishing brings in the style sheet's font, without which the width below would be measured
    // with the wrong letters.
    label->ensurePolished();
    const QMargins margins = label->contentsMargins();
    // Measured against the maximum width, as a new row has not been laid out yet and its present
    // width says little.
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
    // The whole row is the hover area: the title scrolls even while the pointer is over the logo
    // or the time.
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
    // Both timers repeat, so the list goes on scrolling while the pointer rests near an edge;
    // event() starts and stops them.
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
    // Making the item with the list as parent also appends it, so the rows keep the order of the
    // calls.
    auto *listItem = new QListWidgetItem(this, 0);
    listItem->setData(Qt::SizeHintRole, row->size());

    const QString logo = ChannelLogo::Path(*item, m_skinPath);
    // The service's own name is preferred to the stored channel name, and its length is limited to
    // SERVICE_NAME_MAX so that a larger length field does not lead past the name.
    const QString name =
        service ? DvbStringToQString(service->m_pbServiceName, qMin<int>(service->m_bSerNameLen, SERVICE_NAME_MAX))
                : DvbStringToQString(item->channelsName);
    // The row is a widget over an empty item: the item names it for the accessibility bus.
    listItem->setData(Qt::AccessibleTextRole, name);
    // No broadcaster logos ship: a missing file shows the name, as the default logo does.
    if (ChannelLogo::NamesChannel(logo) || !QFileInfo::exists(logo)) {
        row->SetLogoText(name);
    } else {
        row->SetLogo(logo);
    }
    ShowProgramme(row, item);
    setItemWidget(listItem, row);
    // Equal minimum and maximum fix the list to the width of a row.
    setMinimumWidth(row->width());
    setMaximumWidth(row->width());
}

void PlayListView::ShowProgramme(PlayListItem *row, const ChannelsItem *item) {
    row->SetTitle(DvbStringToQString(item->eventName));
    const QString start = Utf8OrEmpty(item->startTimeChr);
    const QString end = Utf8OrEmpty(item->endTimeChr);
    // The span needs both ends: "20:15" and "21:00" give "20:15 - 21:00", while one missing time
    // leaves the field empty.
    row->SetTime(!start.isEmpty() && !end.isEmpty() ? start + QLatin1String(" - ") + end : QString());
    row->SetProgress(static_cast<int>(item->progress));
}

// Renews title, time and progress only; the logo or name set by AddChannelsItem stays. A row
// number outside the list changes nothing.
void PlayListView::UpdateChannelsItem(unsigned int row, const ChannelsItem *item) {
    QListWidgetItem *listItem = this->item(static_cast<int>(row));
    if (!listItem) return;
    auto *rowWidget = qobject_cast<PlayListItem *>(itemWidget(listItem));
    if (rowWidget) ShowProgramme(rowWidget, item);
}

// Has to run before the pressed item is deleted: mouseMoveEvent and dropEvent use that pointer and
// could not tell that the item is gone.
void PlayListView::ForgetDrag() {
    m_pressedItem = nullptr;
    m_dragging = false;
}

void PlayListView::ClearItems() {
    ForgetDrag();
    // All at once: taking row 0 again and again moves every later row's index each time.
    QList<QWidget *> rows;
    // A row without a widget adds a null pointer, which deleting passes over.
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
    // Looked up first, because after removeItemWidget the list no longer knows the widget.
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

// Switches the list's drag, drop and indicator settings together. mouseMoveEvent asks
// dragEnabled() as well, so with this off no drag of its own begins either.
void PlayListView::SetDragMoveEnabled(bool on) {
    setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    setDragEnabled(on);
    setAcceptDrops(on);
    setDropIndicatorShown(on);
}

void PlayListView::ChannelsItemClicked(QListWidgetItem *item) { emit ChannelsItemClickedSig(row(item)); }

void PlayListView::ChannelsItemDoubleClicked(QListWidgetItem *item) { emit ChannelsItemDoubleClickedSig(row(item)); }

void PlayListView::ChannelsItemSelectionChanged() {}

// Brings the row above the one under the pointer into view. After each step another row lies under
// the pointer, so the timer's next call goes one further until row 0 is reached.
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
        // In a list 400 high, y 1 to 49 scrolls up, 351 to 399 scrolls down, and the rows between
        // stop both timers. Each move starts the 100 ms again, so scrolling begins when the
        // pointer rests.
        if (y >= 1 && y <= kEdgeZone) {
            m_scrollUpTimer->start(kEdgeScrollMs);
        } else if (y >= h - kEdgeZone && y <= h - 1) {
            m_scrollDownTimer->start(kEdgeScrollMs);
        } else {
            if (m_scrollUpTimer->isActive()) m_scrollUpTimer->stop();
            if (m_scrollDownTimer->isActive()) m_scrollDownTimer->stop();
        }
    } else if (event->type() == QEvent::HoverLeave) {
        // Without this the list would scroll on from the last hover point after the pointer has
        // left.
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
    // Null for a press on empty space, and then no drag can start. The row number is kept because
    // the item's own row changes once it has been dropped.
    m_pressedItem = itemAt(event->pos());
    if (m_pressedItem) m_dragStartRow = row(m_pressedItem);
}

void PlayListView::mouseReleaseEvent(QMouseEvent *event) {
    QListView::mouseReleaseEvent(event);
    m_pressPoint = event->pos();
    m_currentPoint = event->pos();
    // Mouse tracking also delivers moves without a button, and those must not find a pressed item
    // and start a drag.
    m_pressedItem = nullptr;
}

void PlayListView::mouseMoveEvent(QMouseEvent *event) {
    // Moves close to the press point are ignored so that a shaky click is no drag: at a start
    // distance of 10, 6 pixels right and 3 down make 9 and do nothing.
    if ((event->pos() - m_pressPoint).manhattanLength() < QApplication::startDragDistance()) return;
    QListView::mouseMoveEvent(event);
    m_currentPoint = event->pos();
    if (!m_pressedItem || !dragEnabled()) return;
    QWidget *rowWidget = itemWidget(m_pressedItem);
    if (!rowWidget) return;
    // Set before the picture is taken, so the dragged image shows the highlighted row.
    rowWidget->setStyleSheet(QLatin1String(kDragSheet));
    const QPixmap picture = rowWidget->grab();
    auto *drag = new QDrag(this);
    // QDrag needs a mime data object to start. It can stay empty, as dropEvent works from the
    // pressed item and not from the data.
    drag->setMimeData(new QMimeData);
    drag->setPixmap(picture);
    // Keeps the picture under the pointer where it was gripped: a press at (30, 130) on a row that
    // begins at (0, 100) gives (30, 30).
    drag->setHotSpot(m_pressPoint - visualItemRect(m_pressedItem).topLeft());
    // Set before exec(), which returns only when the drag is over; dropEvent runs inside it and
    // refuses a drop without this flag.
    m_dragging = true;
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // A cancelled drag sends no release to the view.
    ForgetDrag();
}

// Return and Enter count as a click on the current row, or send -1 when there is none.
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
        // bottom() is the last row of pixels, hence the 1. For a row from y 100 to 169 the height
        // is 70: y 134 lies in the upper half and marks the top edge, y 135 marks the bottom edge.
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
    // Read after the base has moved the item: of the rows A, B, C, D, dropping B below D gives
    // start 1 and end 3.
    const int end = row(m_pressedItem);
    const int start = m_dragStartRow;
    // Cleared before the signal, whose listeners may rebuild the list. The signal is also sent
    // when the row ended where it began.
    ForgetDrag();
    emit ChannelsItemMoveSig(start, end);
}

bool PlayListView::dropMimeData(int index, const QMimeData *data, Qt::DropAction action) {
    return QListWidget::dropMimeData(index, data, action);
}

// ---- The TV guide's lists ----

namespace {

// The time span of a tile: "start - end", or nothing when a time is missing.
QString SpanOf(const ChannelsItem *item) {
    const QString start = item->startTimeChr ? QString::fromUtf8(item->startTimeChr) : QString();
    const QString end = item->endTimeChr ? QString::fromUtf8(item->endTimeChr) : QString();
    return !start.isEmpty() && !end.isEmpty() ? start + QLatin1String(" - ") + end : QString();
}

void ShowTileProgramme(TvGuideIconListItem *tile, const ChannelsItem *item) {
    tile->SetTitle(DvbStringToQString(item->eventName));
    tile->SetText(SpanOf(item));
    tile->SetProgress(static_cast<int>(item->progress));
}

// The widget a row of a guide list carries, null for a missing row or one of another kind.
template <typename Widget>
Widget *RowWidget(const QListWidget *list, int row) {
    // item() returns null for a number outside the list, so callers may pass -1 for "no row" and
    // get null back.
    QListWidgetItem *listItem = list->item(row);
    return listItem ? qobject_cast<Widget *>(list->itemWidget(listItem)) : nullptr;
}

// The row's widget goes before the row: taking the row would hide it and queue it for a later delete.
void RemoveRowAndWidget(QListWidget *list, int row) {
    QListWidgetItem *listItem = list->item(row);
    if (!listItem) return;
    delete list->itemWidget(listItem);
    // The item belongs to the caller once it is taken. An item without a widget goes the same way,
    // as deleting null does nothing.
    delete list->takeItem(row);
}

}  // namespace

bool IsSkinPicturePath(const QString &text) {
    return text.contains(ConvertSeparator(QStringLiteral("\\Resources\\skin")));
}

// The name is filled in either way; the picture stays empty unless the channel has a logo of its
// own whose file exists, so an empty picture means that the name is to be shown.
GuideLogo ChannelLogoOf(const QString &skinPath, const ChannelsItem *item) {
    GuideLogo logo;
    logo.name = DvbStringToQString(item ? item->channelsName : nullptr);
    if (!item) return logo;
    const QString path = ChannelLogo::Path(*item, skinPath);
    // No broadcaster logos ship: a missing file shows the name, as the default logo does.
    if (!ChannelLogo::NamesChannel(path) && QFileInfo::exists(path)) logo.picture = path;
    return logo;
}

// ---- TvGuideScheduleIconItemList ----

TvGuideScheduleIconItemList::TvGuideScheduleIconItemList(QWidget *parent) : QListWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    connect(this, &QListWidget::itemClicked, this, &TvGuideScheduleIconItemList::IconItemListItemClicked);
}

TvGuideScheduleIconItemList::~TvGuideScheduleIconItemList() = default;

void TvGuideScheduleIconItemList::RemoveAllRows() { clear(); }

void TvGuideScheduleIconItemList::IconItemListItemClicked(QListWidgetItem *item) {
    emit IconItemListItemClickedSig(row(item));
}

// ---- TvGuideScheduleIconList ----

TvGuideScheduleIconList::TvGuideScheduleIconList(QWidget *parent) : QListWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // Hover moves over any column reach the list, which shows that column's scroll bar.
    setAttribute(Qt::WA_Hover);
}

TvGuideScheduleIconList::~TvGuideScheduleIconList() = default;

TvGuideScheduleListItem *TvGuideScheduleIconList::Column(int channel) const {
    return RowWidget<TvGuideScheduleListItem>(this, channel);
}

void TvGuideScheduleIconList::FillColumn(TvGuideScheduleListItem *column, const EventList &events) {
    // A channel without events gets one blank event, so its column is never left without a row.
    if (events.isEmpty()) column->AddEvent(TvGuideScheduleListItem::BlankEvent());
    else column->AddEvents(events);
}

void TvGuideScheduleIconList::AddChannel(const EventList &events) {
    // Made in the viewport, where setItemWidget puts it: no second parent change.
    auto *column = new TvGuideScheduleListItem(viewport());
    FillColumn(column, events);
    auto *listItem = new QListWidgetItem(this);
    listItem->setSizeHint(column->size());
    setItemWidget(listItem, column);
    // The column's signals carry no channel number; the slots find it through sender(). After
    // channel 0 is removed, the former channel 1 therefore reports itself as 0 without a new
    // connection.
    connect(column, &TvGuideScheduleListItem::ItemClickedSig, this, &TvGuideScheduleIconList::IconListItemClicked);
    connect(column, &TvGuideScheduleListItem::onScrollBarValueChangedSig, this,
            &TvGuideScheduleIconList::onScrollBarValueChangedSot);
}

void TvGuideScheduleIconList::InsertBlankRows(int channel, int count) {
    if (TvGuideScheduleListItem *column = Column(channel)) column->InsertBlankRows(count);
}

void TvGuideScheduleIconList::AppendBlankRows(int channel, int count) {
    if (TvGuideScheduleListItem *column = Column(channel)) column->AppendBlankRows(count);
}

void TvGuideScheduleIconList::RemoveTopRows(int channel, int count) {
    TvGuideScheduleListItem *column = Column(channel);
    if (!column) return;
    // The rows below move up after each removal, so the next one to go is again row 0.
    for (int i = 0; i < count; ++i) column->RemoveRow(0);
}

void TvGuideScheduleIconList::RemoveBottomRows(int channel, int count) {
    TvGuideScheduleListItem *column = Column(channel);
    if (!column) return;
    for (int i = 0; i < count; ++i) column->RemoveLastRow();
}

void TvGuideScheduleIconList::ReloadChannel(int channel, const EventList &events) {
    TvGuideScheduleListItem *column = Column(channel);
    if (!column) return;
    // The column widget itself stays, and with it its signal connections and its place in the
    // list; only its events are replaced.
    column->RemoveAllRows();
    FillColumn(column, events);
}

void TvGuideScheduleIconList::RemoveChannel(int channel) { RemoveRowAndWidget(this, channel); }

void TvGuideScheduleIconList::RemoveAllChannels() {
    for (int n = count(); n > 0; --n) RemoveChannel(0);
}

QString TvGuideScheduleIconList::GetRowTextAt(const QPoint &global) const {
    // A point beside the columns finds no item, which gives row -1, no column and so an empty
    // text. The column gets the global point and does its own mapping.
    const TvGuideScheduleListItem *column = Column(row(itemAt(viewport()->mapFromGlobal(global))));
    return column ? column->GetRowTextAt(global) : QString();
}

// Compares widget addresses column by column, and returns -1 for an object that is not in the
// list.
int TvGuideScheduleIconList::ChannelOf(const QObject *column) const {
    for (int i = 0; i < count(); ++i) {
        if (itemWidget(item(i)) == column) return i;
    }
    return -1;
}

void TvGuideScheduleIconList::IconListItemClicked(int IconListItemIndex) {
    // sender() names the column only while one of its signals is running this slot, so the slot is
    // not meant to be called directly.
    const int channel = ChannelOf(sender());
    if (channel >= 0) emit IconListItemClickedSig(channel, IconListItemIndex);
}

void TvGuideScheduleIconList::onScrollBarValueChangedSot(int value) {
    const int channel = ChannelOf(sender());
    if (channel < 0) return;
    const QRect rect = visualItemRect(item(channel));
    const QPoint middleLeft(rect.left(), rect.top() + rect.height() / 2);
    // Sent with the middle of the column's left edge in screen coordinates: a column from y 0 of
    // height 600 is named by the point at y 300 of the viewport.
    emit IconListItemScrollBarValueChangedSig(viewport()->mapToGlobal(middleLeft), value);
}

bool TvGuideScheduleIconList::event(QEvent *event) {
    const bool handled = QListWidget::event(event);
    if (event->type() == QEvent::HoverMove) HoverMoved(static_cast<QHoverEvent *>(event)->pos());
    return handled;
}

void TvGuideScheduleIconList::HoverMoved(const QPoint &pos) {
    // The top row of the viewport: every column starts there.
    const QPoint hit(viewport()->mapFrom(this, pos).x(), 1);
    QListWidgetItem *hovered = itemAt(hit);
    const int channel = hovered ? row(hovered) : -1;
    if (TvGuideScheduleListItem *column = Column(channel)) {
        column->ShowScrollBar();
        emit IconListItemHoverSig(channel, viewport()->mapToGlobal(visualItemRect(hovered).topLeft()));
    }
    // Leaves one scroll bar visible at most. When no column is hovered the channel is -1, which
    // matches no index, so all of them are hidden.
    for (int i = 0; i < count(); ++i) {
        if (i == channel) continue;
        if (TvGuideScheduleListItem *other = Column(i)) other->HideScrollBar();
    }
}

// Taken, not passed on: the day pages' scroll area above must not move either.
void TvGuideScheduleIconList::wheelEvent(QWheelEvent *event) { event->accept(); }

// ---- TvGuideIconList ----

TvGuideIconList::TvGuideIconList(QWidget *parent)
    : QListWidget(parent), m_skinPath(ZebPlayerManager::GetInstance()->GetSkinPath()) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    connect(this, &QListWidget::itemClicked, this, &TvGuideIconList::ChannelsIconItemClicked);
    connect(this, &QListWidget::itemDoubleClicked, this, &TvGuideIconList::ChannelsIconItemDoubleClicked);
}

TvGuideIconList::~TvGuideIconList() = default;

TvGuideIconListItem *TvGuideIconList::Tile(int row) const { return RowWidget<TvGuideIconListItem>(this, row); }

void TvGuideIconList::AddTile(const ChannelsItem *item) {
    if (!item) {
        // A missing channel still takes a row, so that the rows after it keep their numbers. It
        // has no widget, and UpdateTile therefore passes over it.
        addItem(new QListWidgetItem);
        return;
    }
    auto *tile = new TvGuideIconListItem(viewport());
    auto *listItem = new QListWidgetItem(this);
    listItem->setSizeHint(tile->size());
    ShowChannelLogo(tile, ChannelLogoOf(m_skinPath, item));
    ShowTileProgramme(tile, item);
    setItemWidget(listItem, tile);
}

void TvGuideIconList::UpdateTile(int row, const ChannelsItem *item) {
    // The channel's logo is set only when the tile is added; an update changes title, time span
    // and progress.
    TvGuideIconListItem *tile = Tile(row);
    if (tile && item) ShowTileProgramme(tile, item);
}

void TvGuideIconList::RemoveTile(int row) { RemoveRowAndWidget(this, row); }

void TvGuideIconList::RemoveAllTiles() {
    for (int n = count(); n > 0; --n) RemoveTile(0);
    clear();
}

void TvGuideIconList::ChannelsIconItemClicked(QListWidgetItem *item) { emit ChannelsIconItemClickedSig(row(item)); }

void TvGuideIconList::ChannelsIconItemDoubleClicked(QListWidgetItem *item) {
    emit ChannelsIconItemDoubleClickedSig(row(item));
}

// ---- TvGuideLogoIconList ----

TvGuideLogoIconList::TvGuideLogoIconList(QWidget *parent)
    : QListWidget(parent), m_skinPath(ZebPlayerManager::GetInstance()->GetSkinPath()) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    connect(this, &QListWidget::itemClicked, this, &TvGuideLogoIconList::IconListItemClicked);
}

TvGuideLogoIconList::~TvGuideLogoIconList() = default;

TvGuideLogoIconListItem *TvGuideLogoIconList::Logo(int row) const {
    return RowWidget<TvGuideLogoIconListItem>(this, row);
}

void TvGuideLogoIconList::AddLogo(const ChannelsItem *item) {
    // Unlike AddTile of the tile list, a missing channel adds no row here.
    if (!item) return;
    auto *logo = new TvGuideLogoIconListItem(viewport());
    auto *listItem = new QListWidgetItem(this);
    listItem->setSizeHint(logo->size());
    ShowChannelLogo(logo, ChannelLogoOf(m_skinPath, item));
    setItemWidget(listItem, logo);
}

void TvGuideLogoIconList::RemoveLogo(int row) { RemoveRowAndWidget(this, row); }

void TvGuideLogoIconList::RemoveAllLogos() {
    for (int n = count(); n > 0; --n) RemoveLogo(0);
}

void TvGuideLogoIconList::IconListItemClicked(QListWidgetItem *item) { emit IconListItemClickedSig(row(item)); }

// The three handlers skip the list's own handling: a press selects nothing and starts no drag.
void TvGuideLogoIconList::mousePressEvent(QMouseEvent *event) {
    QWidget::mousePressEvent(event);
    // QWidget's handler marks a press as ignored, so it is accepted afterwards; the press would
    // otherwise go on to the parent.
    event->accept();
    m_pressed = true;
    m_lastPos = event->localPos().toPoint();
}

void TvGuideLogoIconList::mouseMoveEvent(QMouseEvent *event) {
    QWidget::mouseMoveEvent(event);
    event->accept();
    const QPoint pos = event->localPos().toPoint();
    // No button held: the release went elsewhere (a dialog that blocked the window took it).
    if (event->buttons() == Qt::NoButton) m_pressed = false;
    if (!m_pressed) return;
    // Sends the distance since the last move, not since the press: a press at x 100 followed by
    // moves to 104 and 110 sends 4 and then 6. The vertical part is always 0.
    emit IconListMouseMoveSig(m_lastPos, pos.x() - m_lastPos.x(), 0);
    m_lastPos = pos;
}

void TvGuideLogoIconList::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    event->accept();
    m_pressed = false;
}

void TvGuideLogoIconList::wheelEvent(QWheelEvent *event) {
    event->accept();
    const QPoint pos = event->position().toPoint();
    // Sideways pixel steps, as touchpads send them, are used first. Otherwise the ordinary wheel's
    // up and down becomes a sideways move by its angle value, 120 for one usual notch.
    if (event->pixelDelta().x() != 0) {
        emit IconListMouseMoveSig(pos, event->pixelDelta().x(), 0);
    } else if (event->angleDelta().y() != 0) {
        emit IconListMouseMoveSig(pos, event->angleDelta().y(), 0);
    }
}
