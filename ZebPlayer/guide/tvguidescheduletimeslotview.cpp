/*
 * Paints a band of titled cells and answers which cell lies at a given x. The cells are copied in
 * as a whole, and the highlight is a separate index into them, so replacing the cells keeps the
 * highlighted position rather than the highlighted title. Lookup and painting both use the cells'
 * own x and width, and every change only schedules a repaint.
 */
#include "tvguidescheduletimeslotview.h"

#include <QEvent>
#include <QPainter>

#include "tvguideschedulelistitem.h"
#include "ui_tvguidescheduletimeslotview.h"

namespace {

const QColor kStripColour(QStringLiteral("#21314d"));
const QColor kSelectedColour(QStringLiteral("#9098a6"));
// The columns list is inset this far from the strip's ends; cells reaching into it are covered.
constexpr int kLeftBand = 70;
constexpr int kRightBand = 50;
constexpr int kTitlePointSize = 16;

QFont TitleFont() {
    QFont font(QStringLiteral("Open Sans"));
    font.setPointSize(kTitlePointSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

TvGuideScheduleTimeSlotView::TvGuideScheduleTimeSlotView(QWidget *parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TvGuideScheduleTimeSlotView>()),
      m_cells(std::make_unique<QList<TimeSlotCell>>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_Hover);
}

TvGuideScheduleTimeSlotView::~TvGuideScheduleTimeSlotView() = default;

void TvGuideScheduleTimeSlotView::SetCells(const QList<TimeSlotCell> &cells) {
    *m_cells = cells;
    update();
}

// A cell holds its left edge but not its right: one at x 70 with width 200 covers 70 to 269, and
// 270 belongs to its neighbour. Where cells overlap, the lower index wins.
int TvGuideScheduleTimeSlotView::CellIndexAt(int x) const {
    for (int i = 0; i < m_cells->size(); ++i) {
        const TimeSlotCell &cell = m_cells->at(i);
        if (cell.x <= x && x < cell.x + cell.width) return i;
    }
    return -1;
}

void TvGuideScheduleTimeSlotView::SelectCellAt(int x) {
    const int index = CellIndexAt(x);
    if (index < 0) return;
    m_selected = index;
    update();
}

bool TvGuideScheduleTimeSlotView::IsNowCellAt(int x) const {
    const int index = CellIndexAt(x);
    // The word is looked up in this class's translation context, while the rows' mark comes from
    // the column's, so both contexts need the same translation for the match.
    return index >= 0 && m_cells->at(index).title.startsWith(tr("NOW"));
}

void TvGuideScheduleTimeSlotView::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), kStripColour);
    if (!m_cells->isEmpty()) {
        const QString noData = tr("No data");
        painter.setFont(TitleFont());
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        for (int i = 0; i < m_cells->size(); ++i) {
            const TimeSlotCell &cell = m_cells->at(i);
            const QRect box(cell.x, cell.y, cell.width, cell.height);
            // The highlight is filled before the title is drawn, or it would cover the text.
            if (i == m_selected) painter.fillRect(box, kSelectedColour);
            // Broadcast titles are drawn as they are: plain text.
            if (cell.title != TvGuideScheduleListItem::kBlankRowText) {
                painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, cell.title);
            } else {
                painter.drawText(box, Qt::AlignCenter, noData);
            }
        }
    }
    // The end bands come last so that they hide cells reaching into them. On a strip 800 wide they
    // cover x 0 to 69 and 750 to 799.
    painter.fillRect(0, 0, kLeftBand, height(), kStripColour);
    painter.fillRect(width() - kRightBand, 0, kRightBand, height(), kStripColour);
}

void TvGuideScheduleTimeSlotView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        update();
    }
    QWidget::changeEvent(event);
}
