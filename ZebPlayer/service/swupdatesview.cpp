/*
 * Keeps an offer flag and a date for the player and the same pair for the stick, and derives the
 * page and the date lines from them. Each of the two update notices stores its own half, fills the
 * value labels and then chooses the page from both flags, so the notices may come in either order.
 * Values are written to the matching labels of several pages at once, because the next notice can
 * turn the page.
 */
#include "swupdatesview.h"

#include <QEvent>
#include <QLabel>

#include "ui_swupdatesview.h"
#include "zebplayermanager.h"

SWUpdatesView::SWUpdatesView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::SWUpdatesView>()) {
    ui->setupUi(this);
    InitView();
    RetranslateTexts();
    ConnectSignals();
}

SWUpdatesView::~SWUpdatesView() = default;

void SWUpdatesView::InitView() {
    // Mouse events the card does not handle end here instead of reaching the parent widget.
    setAttribute(Qt::WA_NoMousePropagation);
    // The card's colour comes from the sheet, by object name.
    setAttribute(Qt::WA_StyledBackground);
    ui->stackedWidget->setCurrentWidget(ui->NoNewVersion);
    // The running version stands in these labels until a player notice overwrites it with its own
    // curVersion.
    const QString version = ZebPlayerManager::GetInstance()->GetAppVersion();
    for (QLabel *label : {ui->PlayerCurrentVersionValue, ui->PlayerCurrentVersionValue_2, ui->PlayerCurrentVersionValue_3}) {
        label->setText(version);
    }
    // This pair stays hidden until SetCurrentStickVersion has a version to show; a stick notice
    // fills the value but does not show the pair.
    ui->StickCurrentVersion_2->hide();
    ui->StickCurrentVersionValue_2->hide();
}

void SWUpdatesView::RetranslateTexts() {
    for (QLabel *label : {ui->PlayerCurrentVersion, ui->PlayerCurrentVersion_2, ui->PlayerCurrentVersion_3}) {
        label->setText(tr("Current player version"));
    }
    for (QLabel *label : {ui->PlayerNewVersion, ui->PlayerNewVersion_2}) label->setText(tr("New player version"));
    for (QLabel *label : {ui->StickCurrentVersion, ui->StickCurrentVersion_3}) label->setText(tr("Current stick Sequence"));
    ui->StickCurrentVersion_2->setText(tr("Device software version"));
    for (QLabel *label : {ui->StickNewVersion, ui->StickNewVersion_2}) label->setText(tr("New stick Sequence"));
    ui->descriptionlabel_2->setText(tr("A new software version is available for your player:"));
    ui->descriptionlabel->setText(tr("A new software version is available for your stick:"));
    ui->descriptionlabel_3->setText(tr("A new software version is available for your player and stick:"));
    for (QPushButton *button : {ui->UpdateBt_1, ui->UpdateBt_2, ui->UpdateBt_3}) {
        button->setText(tr("Download the new version\n(recommended)"));
    }
    SetDateLines();
}

// The dates are kept as members because the labels hold only the finished sentence, which cannot
// be translated again. Before the first notice the date is empty and the sentence ends after its
// colon.
void SWUpdatesView::SetDateLines() {
    const QString player = tr("This software version is up to date as of: %1").arg(m_strPlayerDate);
    const QString stick = tr("This software version is up to date as of: %1").arg(m_strStickDate);
    ui->NewPlayerVersionDate->setText(player);
    ui->NewPlayerVersionDate_2->setText(player);
    ui->NewStickVersionDate->setText(stick);
    ui->NewStickVersionDate_2->setText(stick);
}

// Meant to run once, from the constructor: a second call would connect the buttons again, and one
// click would then emit UpdateNowSig twice.
void SWUpdatesView::ConnectSignals() {
    for (QPushButton *button : {ui->UpdateBt_1, ui->UpdateBt_2, ui->UpdateBt_3}) {
        connect(button, &QPushButton::clicked, this, &SWUpdatesView::DownLoadNewVerison);
    }
}

void SWUpdatesView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) RetranslateTexts();
    QWidget::changeEvent(event);
}

void SWUpdatesView::SetCurrentStickVersion(const QString &version) {
    for (QLabel *label : {ui->StickCurrentVersionValue, ui->StickCurrentVersionValue_2, ui->StickCurrentVersionValue_3}) {
        label->setText(version);
    }
    ui->StickCurrentVersion_2->show();
    ui->StickCurrentVersionValue_2->show();
}

// Only the flags change here; the page follows at the next UpdateSWupdateView. If both were
// offered, a reset followed by a player notice with isHave true leads to the player page, not the
// page for both.
void SWUpdatesView::ResetUpdateFlags() { m_bPlayerHaveUpdate = m_bStickHaveUpdate = false; }

int SWUpdatesView::CurrentPage() const { return ui->stackedWidget->currentIndex(); }

void SWUpdatesView::PlayerHaveUpdate(QString curVersion, QString netVersion, QString versionDate, bool isHave) {
    m_strPlayerDate = versionDate;
    // With isHave false the versions and the date are still stored and written; only the player's
    // part in the page choice is withdrawn.
    m_bPlayerHaveUpdate = isHave;
    for (QLabel *label : {ui->PlayerCurrentVersionValue, ui->PlayerCurrentVersionValue_2, ui->PlayerCurrentVersionValue_3}) {
        label->setText(curVersion);
    }
    ui->PlayerNewVersionValue->setText(netVersion);
    ui->PlayerNewVersionValue_2->setText(netVersion);
    SetDateLines();
    UpdateSWupdateView();
}

void SWUpdatesView::StickHaveUpdate(QString curVersion, QString netVersion, QString versionDate, bool isHave) {
    m_strStickDate = versionDate;
    m_bStickHaveUpdate = isHave;
    for (QLabel *label : {ui->StickCurrentVersionValue, ui->StickCurrentVersionValue_2, ui->StickCurrentVersionValue_3}) {
        label->setText(curVersion);
    }
    ui->StickNewVersionValue->setText(netVersion);
    ui->StickNewVersionValue_2->setText(netVersion);
    SetDateLines();
    UpdateSWupdateView();
}

void SWUpdatesView::UpdateSWupdateView() {
    Page page = NoNewVersion;
    // Both flags are tested together first, since either single test would also match then. Only
    // the stick flag gives page 1, both give 2, none gives 3; these numbers must follow the page
    // order of the form.
    if (m_bPlayerHaveUpdate && m_bStickHaveUpdate) page = PlayerStickHaveNew;
    else if (m_bPlayerHaveUpdate) page = PlayerHaveNewVersion;
    else if (m_bStickHaveUpdate) page = StickHaveNewVersion;
    ui->stackedWidget->setCurrentIndex(page);
}

// The signal does not say which of the three buttons was clicked, and nothing is downloaded here.
void SWUpdatesView::DownLoadNewVerison() { emit UpdateNowSig(); }
