/*
 * Fills four value labels from either of two records, the stick information or the operator
 * information. Both write the same labels, so the later call wins, while the row titles stay the
 * same for both. The stored operator record is separate from what is on screen: setting or
 * clearing it changes no label until ShowOperatorInfo() runs.
 */
#include "solvanetvserviceview.h"

#include <QEvent>

#include <array>

#include "ui_solvanetvserviceview.h"

namespace {

// The card of the page, painted through its object name.
const char kCardStyle[] = "#SolvaneTVServiceView { background-color: #21314d; }";

// A text field of a stick record, up to its first zero byte, as Latin-1.
template <size_t N>
QString fieldText(const char (&field)[N]) {
    // The array size bounds the search for the zero byte, so a field filled to its last byte is
    // read whole and not beyond: a 20-byte field gives at most 20 characters.
    return QString::fromLatin1(field, static_cast<int>(qstrnlen(field, N)));
}

// The operator information fields shown in the four value rows.
constexpr std::array<int, 4> kOperatorFields = {0, 2, 6, 8};

}  // namespace

SolvaneTVServiceView::SolvaneTVServiceView(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::SolvaneTVServiceView>()) {
    ui->setupUi(this);
    ui->CIMenuBt->setEnabled(false);
    // Mouse events the page does not handle end here instead of passing on to the parent widget.
    setAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QLatin1String(kCardStyle));
    for (QLabel *value : {ui->solvaneTvID_text, ui->ZazudaId_text, ui->DeviceSoftwareVersion_text,
                          ui->Serialnumber_text, ui->empty_label}) {
        value->setTextFormat(Qt::PlainText);
    }
    RetranslateTexts();
    connect(ui->CIMenuBt, &QPushButton::clicked, this, &SolvaneTVServiceView::CIMenuBtClickedSlot);
}

SolvaneTVServiceView::~SolvaneTVServiceView() = default;

void SolvaneTVServiceView::RetranslateTexts() {
    ui->solvaneTvID_title->setText(tr("Brivo Vidlet ID"));
    ui->ZazudaId_title->setText(tr("Korvel ID"));
    ui->DeviceSoftwareVersion_title->setText(tr("Device software version"));
    ui->Serialnumber_title->setText(tr("Serial number"));
    ui->CIMenuBt->setText(tr("CA Menu"));
}

void SolvaneTVServiceView::SetDongleInfo(const dongle_info *info) {
    // Without a record the labels keep their last values.
    if (!info) return;
    ui->solvaneTvID_text->setText(fieldText(info->displaySerial));
    ui->ZazudaId_text->setText(fieldText(info->caId));
    ui->DeviceSoftwareVersion_text->setText(fieldText(info->softwareVersion));
    ui->Serialnumber_text->setText(fieldText(info->serialNumber));
}

void SolvaneTVServiceView::OnHide() {}

void SolvaneTVServiceView::SetOperatorInfo(OperatorInfo info) { m_operatorInfo = info; }

void SolvaneTVServiceView::ShowOperatorInfo(const OperatorInfo *info) {
    if (!info) return;
    QLabel *values[] = {ui->solvaneTvID_text, ui->ZazudaId_text, ui->DeviceSoftwareVersion_text, ui->Serialnumber_text};
    for (size_t i = 0; i < kOperatorFields.size(); ++i) {
        // The row number picks the label and kOperatorFields picks the text, so both arrays need
        // the same length and order. The indexes count from 0: row 1, the second label, gets
        // field[2], the third text of the record.
        values[i]->setText(fieldText(info->field[kOperatorFields[i]]));
    }
}

void SolvaneTVServiceView::ShowOperatorInfo() { ShowOperatorInfo(&m_operatorInfo); }

// Each text of a zeroed record ends at its first byte, so showing it afterwards empties the four
// values.
void SolvaneTVServiceView::ClearOperatorInfo() { m_operatorInfo = OperatorInfo{}; }

void SolvaneTVServiceView::CIMenuBtClickedSlot() { emit CIMenuBtClicked(); }

void SolvaneTVServiceView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        RetranslateTexts();
    }
    QWidget::changeEvent(event);
}
