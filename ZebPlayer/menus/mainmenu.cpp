/*
 * Draws the red menu column and turns clicks on its entries into signals. Construction runs in a
 * fixed order: the form, the initial state with the icon list, the texts, and last the
 * connections. A click goes through CheckOnly, which moves the check, and then out as the entry's
 * signal. A signal strength is mapped to one of five bands, each an index into the icon list. Each
 * paint asks Width() for the column's width, so a repaint is also what notices and announces a
 * change.
 */
#include "mainmenu.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QPainter>

#include <algorithm>

#include "dvbtext.h"
#include "ui_mainmenu.h"
#include "zebplayermanager.h"

namespace {

const QColor kColumnRed(0xC7, 0x12, 0x22);
constexpr int kSignalBands = 5;
constexpr unsigned kFullStrength = 100;
constexpr unsigned kBandWidth = 33;

// 0 (and anything above 100) no signal, 1..33, 34..66, 67..99, 100.
int signalBand(unsigned strength) {
    // A negative int passed in arrives as a huge unsigned value and so counts as no signal too.
    if (strength == 0 || strength > kFullStrength) return 0;
    if (strength == kFullStrength) return kSignalBands - 1;
    // Subtracting 1 first keeps each band's upper bound inside it: 33 gives 32 / 33 + 1 = 1, 34
    // gives 33 / 33 + 1 = 2, 99 gives 98 / 33 + 1 = 3.
    return static_cast<int>((strength - 1) / kBandWidth) + 1;
}

}  // namespace

MainMenu::MainMenu(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::MainMenu>()) {
    ui->setupUi(this);
    InitMenu();
    SetLanguageTexts();
    ConnectSignals();
}

MainMenu::~MainMenu() = default;

void MainMenu::InitMenu() {
    const QString skin = ZebPlayerManager::GetInstance()->GetSkinPath();
    for (int band = 0; band < kSignalBands; ++band) {
        // The path ends up in a style sheet's url(), where a backslash starts an escape, hence the
        // forward slashes. The list index must equal the band.
        m_signalIconPaths << QDir::fromNativeSeparators(
            ConvertSeparator(skin + QStringLiteral("image\\MainMenu\\signal-%1.png").arg(band)));
    }
    UncheckAllButtons();
    SetSignalIcon(0);
    m_bPlayerHaveUpdate = false;
    m_bStickHaveUpdate = false;
    m_nLastWidth = 0;
    for (QPushButton *entry : {ui->SearchBt, ui->TvGuideBt, ui->SettigBt}) entry->setDefault(true);
    ui->SearchBt->hide();
    ui->TvGuideBt->hide();
    // A row taken out of a layout belongs to no one: it goes now, while its buttons still exist.
    for (QHBoxLayout **row : {&ui->horizontalLayout_2, &ui->horizontalLayout_3}) {
        ui->verticalLayout->removeItem(*row);
        // Deleting a layout leaves the widgets it arranged alive: the hidden buttons stay children
        // of the menu, so the texts, the connections and Width() can still use them.
        delete *row;
        *row = nullptr;
    }
}

void MainMenu::SetLanguageTexts() {
    ui->SearchBt->setText(tr("SEARCH"));
    ui->TvGuideBt->setText(tr("TV GUIDE"));
    ui->SettigBt->setText(tr("SETTINGS"));
    ui->signalTile->setText(tr("Signal"));
}

void MainMenu::ConnectSignals() {
    connect(ui->SearchBt, &QPushButton::clicked, this, &MainMenu::SearchBtClickedSlot);
    connect(ui->TvGuideBt, &QPushButton::clicked, this, &MainMenu::TvGuideBtClickedSlot);
    connect(ui->SettigBt, &QPushButton::clicked, this, &MainMenu::SettigBtClickedSlot);
    connect(ui->signalTile, &QPushButton::clicked, this, &MainMenu::SignalInfoClickedSlot);
    connect(ui->signalView, &QPushButton::clicked, this, &MainMenu::SignalInfoClickedSlot);
}

void MainMenu::UncheckAllButtons() {
    // A checkable button loses its check when it stops being checkable.
    for (QPushButton *entry : {ui->TvGuideBt, ui->SettigBt, ui->SearchBt}) {
        entry->setCheckable(false);
        entry->setCheckable(true);
    }
}

void MainMenu::CheckOnly(QPushButton *entry) {
    for (QPushButton *other : {ui->SearchBt, ui->TvGuideBt, ui->SettigBt}) {
        if (other != entry) other->setChecked(false);
    }
    // A click may already have toggled a checked entry off before this slot runs; setting it again
    // keeps the chosen entry checked.
    entry->setChecked(true);
}

void MainMenu::SearchBtClickedSlot() {
    CheckOnly(ui->SearchBt);
    emit SearchBtClickedSignal();
}

void MainMenu::TvGuideBtClickedSlot() {
    CheckOnly(ui->TvGuideBt);
    emit TvGuideBtClickedSignal();
}

void MainMenu::SettigBtClickedSlot() {
    CheckOnly(ui->SettigBt);
    emit SettigBtClickedSignal();
}

void MainMenu::SignalInfoClickedSlot() { emit SignalInfoClickedSignal(); }

void MainMenu::HavePlayerUpdate(QString, QString, QString, bool isHave) { m_bPlayerHaveUpdate = isHave; }

void MainMenu::StickHaveUpdate(QString, QString, QString, bool isHave) { m_bStickHaveUpdate = isHave; }

void MainMenu::SetSignalIcon(const unsigned &strength) {
    ui->signalView->setStyleSheet(
        QStringLiteral("QPushButton{image: url(%1);}").arg(m_signalIconPaths.value(signalBand(strength))));
}

int MainMenu::Width() {
    // Hidden entries count with the width they last had.
    const int width = std::max({ui->SearchBt->width(), ui->TvGuideBt->width(), ui->SettigBt->width()});
    if (width == m_nLastWidth) return width;
    // Zero means that no width has been stored yet: a first width of 200 is kept silently, a later
    // 240 emits the signal and then replaces it.
    if (m_nLastWidth != 0) {
        emit SignalMainMenuWidthChange();
        qDebug() << QString(52, QLatin1Char('='));
    }
    m_nLastWidth = width;
    return width;
}

void MainMenu::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kColumnRed);
    painter.drawRect(0, 0, Width(), height());
}

void MainMenu::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QWidget::changeEvent(event);
}
