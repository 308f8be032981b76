/*
 * Switches the stacked widgets of the scan page to match a state and reports button clicks as
 * signals. SetSearchState is the one place that chooses the pages; the click slots call it where
 * the next view is known and then emit, while the setters only fill in progress, channel and
 * counts. No state is stored, so the receiver of the signals has to know where the scan stands and
 * must call SetSearchState for the result pages.
 */
#include "autosearchview.h"

#include <QEvent>

#include "ui_autosearchview.h"

namespace {

// These values are indices into the form's stacked widgets, so they must follow the page order
// there.
enum ControlPage { kBeforeSearchPage = 0, kSearchingPage = 1, kCompletePage = 2 };
enum ShowPage { kPicturePage = 0, kMediaPage = 1 };
enum SearchingDescription { kStopDescription = 0, kProcessingDescription = 1 };
enum SearchingButtons { kCancelButton = 0, kYesNoButtons = 1 };
enum CompleteDescription { kCompleteDescription = 0, kNotCompleteDescription = 1 };

// Takes the place of a radio count of zero or less.
const QString kBlankNumber = QStringLiteral(" ");

}  // namespace

AutoSearchView::AutoSearchView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::AutoSearchView>()) {
    ui->setupUi(this);
    // Clicks on the page do not travel on to the parent widget.
    setAttribute(Qt::WA_NoMousePropagation);
    // The page covers the window in the colour the skin gives its object name.
    setAttribute(Qt::WA_StyledBackground);
    SetSearchState(ReadyToStart);
    HideRadioCaptions();
    ui->RadioChannelLabel->hide();
    ui->ServicesFoundLabel2->hide();
    ui->RadioChannelNumber->setText(kBlankNumber);
    ui->RadioChannelNumber_2->setText(kBlankNumber);
    RetranslateTexts();
    // The two exit buttons share one slot, so leaving from either resets the page in the same way.
    connect(ui->exitBt, &QPushButton::clicked, this, &AutoSearchView::ExitBtClicked);
    connect(ui->exitBt_2, &QPushButton::clicked, this, &AutoSearchView::ExitBtClicked);
    connect(ui->searchBt, &QPushButton::clicked, this, &AutoSearchView::SearchBtClicked);
    connect(ui->cancelBt, &QPushButton::clicked, this, &AutoSearchView::CancelBtClicked);
    connect(ui->scanAgainBt, &QPushButton::clicked, this, &AutoSearchView::ScanAgainBtClicked);
    connect(ui->YesBt, &QPushButton::clicked, this, &AutoSearchView::YesButtonClicked);
    connect(ui->NoBt, &QPushButton::clicked, this, &AutoSearchView::NoButtonClicked);
}

AutoSearchView::~AutoSearchView() = default;

void AutoSearchView::HideRadioCaptions() {
    ui->RadioChannelLabel_2->hide();
    ui->ServicesFoundLabel2_2->hide();
}

// Changes widgets only and emits nothing, so the receiver of a signal can call it without setting
// off another. An unknown value leaves the page as it is.
void AutoSearchView::SetSearchState(int state) {
    switch (state) {
    case NotPossible:
        ui->ControlStacked->setCurrentIndex(kBeforeSearchPage);
        ui->ShowStacked->setCurrentIndex(kPicturePage);
        // Search stays disabled until ReadyToStart enables it again.
        ui->searchBt->setEnabled(false);
        break;
    case ReadyToStart:
        ui->ControlStacked->setCurrentIndex(kBeforeSearchPage);
        ui->ShowStacked->setCurrentIndex(kPicturePage);
        ui->searchBt->setEnabled(true);
        // Puts Cancel back in case the last scan ended at the stop question, so the next one does
        // not begin with Yes and No.
        ui->searchingStack->setCurrentIndex(kCancelButton);
        ui->progressBar->setValue(0);
        ui->currChannel->setText(QString());
        HideRadioCaptions();
        ui->RadioChannelNumber->setText(kBlankNumber);
        ui->RadioChannelNumber_2->setText(kBlankNumber);
        break;
    // Also the way back from the stop question: Cancel replaces Yes and No, and progress and
    // counts are left alone, so a scan that goes on keeps its figures.
    case Scanning:
        ui->ControlStacked->setCurrentIndex(kSearchingPage);
        ui->ShowStacked->setCurrentIndex(kPicturePage);
        ui->searchingStack->setCurrentIndex(kCancelButton);
        ui->searchDescStacked->setCurrentIndex(kProcessingDescription);
        break;
    // Both endings share the result page and differ only in the description.
    case Complete:
    case Stopped:
        ui->ControlStacked->setCurrentIndex(kCompletePage);
        ui->ShowStacked->setCurrentIndex(kMediaPage);
        ui->searchDescStacked_2->setCurrentIndex(state == Complete ? kCompleteDescription : kNotCompleteDescription);
        break;
    // Stays on the searching page and swaps only the buttons and the description.
    case AskStop:
        ui->ControlStacked->setCurrentIndex(kSearchingPage);
        ui->ShowStacked->setCurrentIndex(kPicturePage);
        ui->searchingStack->setCurrentIndex(kYesNoButtons);
        ui->searchDescStacked->setCurrentIndex(kStopDescription);
        break;
    default: break;
    }
}

// Holds the page's fixed texts. A language change calls this and not retranslateUi, so a new
// caption in the form needs a line here or it keeps the old language.
void AutoSearchView::RetranslateTexts() {
    ui->TitleLabel->setText(tr("Auto Channel Search"));
    ui->descriptionlabel_1->setText(tr("Check your antenna connection."));
    ui->descriptionlabel_4->setText(tr("Note:This search will erase your current channel list.\nClick Search to start."));
    ui->searchBt->setText(tr("Search"));
    ui->exitBt->setText(tr("Cancel"));
    ui->exitBt_2->setText(tr("Exit"));
    for (QLabel *label : {ui->DTVChannelLabel, ui->DTVChannelLabel_2}) label->setText(tr("DTV Channel:"));
    for (QLabel *label : {ui->ServicesFoundLabel1, ui->ServicesFoundLabel2, ui->ServicesFoundLabel1_2,
                          ui->ServicesFoundLabel2_2}) {
        label->setText(tr("services found"));
    }
    for (QLabel *label : {ui->RadioChannelLabel, ui->RadioChannelLabel_2}) label->setText(tr("Radio Channel:"));
    ui->cancelBt->setText(tr("Cancel"));
    ui->scanAgainBt->setText(tr("Scan Again"));
    ui->YesBt->setText(tr("Yes"));
    ui->NoBt->setText(tr("No"));
    ui->descriptionlabel_2->setText(tr("Stop auto channel Search..."));
    ui->descriptionlabel_3->setText(tr("Processing auto channel Search..."));
    ui->descriptionlabel_5->setText(tr("Auto channel search complete."));
    ui->descriptionlabel_6->setText(tr("Auto channel search not complete."));
}

void AutoSearchView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The setters' texts (channel, percentage, numbers) are kept: retranslateUi would blank them.
        RetranslateTexts();
    }
    QWidget::changeEvent(event);
}

void AutoSearchView::SetProgreeValue(int m_nValue) {
    ui->progressBar->setValue(m_nValue);
    // Only the %1 is replaced, so 45 shows as "45%".
    ui->progressValue->setText(QStringLiteral("%1%").arg(m_nValue));
}

void AutoSearchView::SetCurrentChannel(QString m_cName) { ui->currChannel->setText(m_cName); }

void AutoSearchView::SetSearchDTVCount(int m_nValue) {
    // The labels of both pages are filled, so the count is already there when the result page
    // appears.
    for (QLabel *number : {ui->DTVChannelNumber, ui->DTVChannelNumber_2}) number->setText(QString::number(m_nValue));
}

void AutoSearchView::SetSearchRadioCount(int m_nValue) {
    // Zero or less blanks the numbers and leaves the captions as they are; a count of 3 shows the
    // captions and "3" on both pages.
    if (m_nValue <= 0) {
        ui->RadioChannelNumber->setText(kBlankNumber);
        ui->RadioChannelNumber_2->setText(kBlankNumber);
        return;
    }
    for (QLabel *caption : {ui->RadioChannelLabel, ui->ServicesFoundLabel2, ui->RadioChannelLabel_2,
                            ui->ServicesFoundLabel2_2}) {
        caption->show();
    }
    for (QLabel *number : {ui->RadioChannelNumber, ui->RadioChannelNumber_2}) number->setText(QString::number(m_nValue));
}

void AutoSearchView::ExitBtClicked() {
    // Reset before the signal, so the next showing begins at the start page.
    SetSearchState(ReadyToStart);
    emit AutoSearchExit();
}

void AutoSearchView::SearchBtClicked() {
    // The state changes before the signal: a receiver that cannot scan may set another state, and
    // its choice stands.
    SetSearchState(Scanning);
    emit SearchBtClickedSig();
}

void AutoSearchView::CancelBtClicked() {
    // Cancel only asks. The scan is not ended here; the answer goes out as YesButtonClickedSig or
    // NoButtonClickedSig.
    SetSearchState(AskStop);
    emit CancelBtClickedSig();
}

// This slot and the two below leave the state alone, so the receiver has to set the next one.
void AutoSearchView::ScanAgainBtClicked() { emit ScanAgainBtClickedSig(); }

void AutoSearchView::YesButtonClicked() { emit YesButtonClickedSig(); }

void AutoSearchView::NoButtonClicked() { emit NoButtonClickedSig(); }

void AutoSearchView::SearchComplete() {}
