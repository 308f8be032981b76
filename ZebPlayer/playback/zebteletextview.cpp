#include "zebteletextview.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QVariant>

#include <algorithm>

#include "settings.h"
#include "ui_zebteletextview.h"
#include "zebcontroller.h"
#include "zebteletextdrawpixmap.h"
#include "zebteletextviewport.h"

namespace {

constexpr int kExitDelayMs = 500;
constexpr int kFirstPage = 100;
constexpr int kLastPage = 899;
constexpr int kPageDigits = 3;
// The transparency choice: "0%" opaque to "100%" see-through.
constexpr int kOpaqueChoice = 0;
constexpr int kClearChoice = 4;
constexpr int kOpaqueAlpha = 255;
constexpr int kClearAlpha = 0;

}  // namespace

ZebTeletextView::ZebTeletextView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::ZebTeletextView>()) {
    ui->setupUi(this);
    InitView();
    SetLanguageTexts();
    ConnectSignals();
}

ZebTeletextView::~ZebTeletextView() {
    // The entry loses the keyboard while the base class deletes it, when this view is gone.
    disconnect(ui->pageEdit, nullptr, this, nullptr);
}

ZebTeletextViewport *ZebTeletextView::Viewport() const { return ui->TeleTextViewPort; }

void ZebTeletextView::InitView() {
    ui->TeleTextViewPort->SetAlphaMode(ZebTeletextDrawPixmap::kOpaqueInk);
    ui->AlphaComboBox->addItems({QStringLiteral("0%"), QStringLiteral("25%"), QStringLiteral("50%"),
                                 QStringLiteral("75%"), QStringLiteral("100%")});
    ui->AlphaComboBox->setInsertPolicy(QComboBox::NoInsert);

    // No control opens the menu; the mode slots check its actions for the style sheets.
    m_pModeMenu = new QMenu(this);
    m_pFullScreenAction = new QAction(this);
    m_pSubtitleAction = new QAction(this);
    m_pTransparentAction = new QAction(this);
    m_pExitAction = new QAction(this);
    m_pActionGroup = new QActionGroup(this);
    m_pActionGroup->setExclusive(true);
    for (QAction *action : {m_pFullScreenAction, m_pTransparentAction, m_pExitAction}) {
        m_pActionGroup->addAction(action);
        m_pModeMenu->addAction(action);
    }
    for (QAction *action : {m_pFullScreenAction, m_pSubtitleAction, m_pTransparentAction}) action->setCheckable(true);
    m_pModeMenu->setProperty("TeleTextMenu", QStringLiteral("TeletextButton"));

    ui->pageEdit->setText(QString::number(kFirstPage));
    ShowPageCount();
    ui->pageEdit->setMaxLength(kPageDigits);
    ui->zoomBt->hide();
    ui->TeleTextViewPort->setMouseTracking(true);
    setMouseTracking(true);

    m_exitTimer.setSingleShot(true);
    m_exitTimer.setInterval(kExitDelayMs);
}

void ZebTeletextView::SetLanguageTexts() {
    ui->TeletextBt->setText(tr("Exit"));
    ui->zoomBt->setText(tr("Zoom"));
    ui->HomeBt->setToolTip(tr("home page"));
    ui->prevBt->setToolTip(tr("previos page"));
    ui->nextBt->setToolTip(tr("next page"));
    ui->backBt->setToolTip(tr("last viewed page"));
    RetranslateActions();
}

void ZebTeletextView::RetranslateActions() {
    m_pFullScreenAction->setText(tr("Full Screen"));
    m_pSubtitleAction->setText(tr("Subtitle"));
    m_pTransparentAction->setText(tr("Transparent"));
    m_pExitAction->setText(tr("Exit"));
}

void ZebTeletextView::ConnectSignals() {
    connect(ui->TeletextBt, &QPushButton::clicked, this, &ZebTeletextView::ExitActionSlot);
    connect(ui->HomeBt, &QPushButton::clicked, this, &ZebTeletextView::HomeBtClickedSlot);
    connect(ui->prevBt, &QPushButton::clicked, this, &ZebTeletextView::prevBtClickedSlot);
    connect(ui->nextBt, &QPushButton::clicked, this, &ZebTeletextView::nextBtClickedSlot);
    connect(ui->backBt, &QPushButton::clicked, this, &ZebTeletextView::backBtClickedSlot);
    connect(ui->pageEdit, &QLineEdit::editingFinished, this, &ZebTeletextView::PageEdited);
    connect(ui->pageEdit, &QLineEdit::textChanged, this, &ZebTeletextView::PageChanaged);
    connect(m_pExitAction, &QAction::triggered, this, &ZebTeletextView::ExitActionSlot);
    connect(m_pFullScreenAction, &QAction::triggered, this, &ZebTeletextView::FullScreenActionSlot);
    connect(m_pSubtitleAction, &QAction::triggered, this, &ZebTeletextView::SubtitleActionSlot);
    connect(m_pTransparentAction, &QAction::triggered, this, &ZebTeletextView::TransparentActionSlot);
    connect(ui->AlphaComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { AlphaComboBoxIndexChanage(ui->AlphaComboBox->itemText(index)); });
    connect(&m_exitTimer, &QTimer::timeout, this, &ZebTeletextView::ExitBtClickedSig);
}

void ZebTeletextView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The form's texts are placeholders: ours replace them.
        ui->retranslateUi(this);
        ShowPageCount();
        SetLanguageTexts();
    }
    QWidget::changeEvent(event);
}

void ZebTeletextView::ShowPageCount() { ui->allPage->setText(QStringLiteral("/%1").arg(kLastPage)); }

// ---- Pages ----

int ZebTeletextView::EnteredPage() const { return ui->pageEdit->text().toInt(); }

// Selected, so the next digit typed starts a new number also when the text stayed as it was: the
// entry then drops its selection and reports no change.
void ZebTeletextView::ShowPage(int page) {
    ui->pageEdit->setText(QString::number(page));
    ui->pageEdit->setSelection(0, kPageDigits);
}

void ZebTeletextView::ShowEnginePage() { ShowPage(static_cast<int>(ST_teletextGetPage())); }

void ZebTeletextView::HomeBtClickedSlot() {
    ST_teletextHomePage();
    ShowEnginePage();
}

// At the first page the engine ignores the request; the entry keeps the first page.
void ZebTeletextView::prevBtClickedSlot() {
    const int before = EnteredPage();
    ST_teletextDownPage();
    if (before <= kFirstPage) ShowPage(kFirstPage);
    else ShowEnginePage();
}

void ZebTeletextView::nextBtClickedSlot() {
    const int before = EnteredPage();
    ST_teletextUpPage();
    if (before >= kLastPage) ShowPage(kLastPage);
    else ShowEnginePage();
}

void ZebTeletextView::backBtClickedSlot() {
    ST_teletextOriginalPage();
    ShowEnginePage();
}

// A number outside the pages, or no number, is clamped: the entry shows the page asked for.
void ZebTeletextView::PageEdited() {
    int page = EnteredPage();
    if (page < kFirstPage || page > kLastPage) {
        page = std::clamp(page, kFirstPage, kLastPage);
        ShowPage(page);
    }
    ST_teletextSetPage(static_cast<u32>(page));
}

// A whole number is selected, so the next digit typed starts a new one.
void ZebTeletextView::PageChanaged(const QString &text) {
    if (text.size() >= kPageDigits) ui->pageEdit->setSelection(0, kPageDigits);
}

void ZebTeletextView::ResetPageEdit() { ShowPage(kFirstPage); }

void ZebTeletextView::FocusPageEdit() { ui->pageEdit->setFocus(Qt::OtherFocusReason); }

// ---- Display modes ----

void ZebTeletextView::FullScreenActionSlot() {
    ui->TeleTextViewPort->SetBackgroundAlpha(kOpaqueAlpha);
    ui->TeleTextViewPort->SetAlphaMode(ZebTeletextDrawPixmap::kUniformAlpha);
    ui->AlphaComboBox->setCurrentIndex(kOpaqueChoice);
    m_pFullScreenAction->setChecked(true);
}

void ZebTeletextView::SubtitleActionSlot() {}

void ZebTeletextView::TransparentActionSlot() {
    ui->TeleTextViewPort->SetBackgroundAlpha(kClearAlpha);
    ui->TeleTextViewPort->SetAlphaMode(ZebTeletextDrawPixmap::kOpaqueInk);
    ui->AlphaComboBox->setCurrentIndex(kClearChoice);
    m_pTransparentAction->setChecked(true);
}

// Unlike the two mode slots it leaves the background alpha to the choice's change.
void ZebTeletextView::SetDisplayMode(int mode) {
    if (mode == kTransparentMode) {
        m_pTransparentAction->setChecked(true);
        ui->TeleTextViewPort->SetAlphaMode(ZebTeletextDrawPixmap::kOpaqueInk);
        ui->AlphaComboBox->setCurrentIndex(kClearChoice);
    } else if (mode == kFullScreenMode) {
        ui->TeleTextViewPort->SetAlphaMode(ZebTeletextDrawPixmap::kUniformAlpha);
        m_pFullScreenAction->setChecked(true);
        ui->AlphaComboBox->setCurrentIndex(kOpaqueChoice);
    }
}

// "25%" gives 191: the share see-through, truncated toward zero.
void ZebTeletextView::AlphaComboBoxIndexChanage(const QString &text) {
    QString number = text;
    if (number.endsWith(QLatin1Char('%'))) number.remove(QLatin1Char('%'));
    const double percent = number.toDouble();
    ui->TeleTextViewPort->SetBackgroundAlpha(static_cast<int>(percent * 255 / -100 + 255));
}

void ZebTeletextView::RestoreDisplayMode() {
    Settings::BeginGroup(QStringLiteral("TeleTextSetting"));
    const bool fullScreen = Settings::Value(QStringLiteral("FullScreenChecked")).toBool();
    const bool transparent = Settings::Value(QStringLiteral("TransParentChecked")).toBool();
    Settings::EndGroup();
    if (fullScreen) FullScreenActionSlot();
    if (transparent) TransparentActionSlot();
}

// ---- Opening and closing ----

void ZebTeletextView::ExitActionSlot() {
    ST_TeletextClose();
    ClearViewPort();
    m_bPaletteFetched = false;
    m_exitTimer.start();
}

void ZebTeletextView::ClearViewPort() { ui->TeleTextViewPort->ClearViewPort(); }

void ZebTeletextView::DrawBitmapSlot(ushort x, ushort y, Bitmap_T *) {
    if (!m_bPaletteFetched) {
        u8 *palette = nullptr;
        u8 bitsPerPixel = 0;
        ST_GetCurPalette(&palette, &bitsPerPixel);
        ui->TeleTextViewPort->SetPalette(palette);
        m_bPaletteFetched = true;
    }
    // Announcements queued behind this one would each read the same newest planes: one read, after
    // them, serves them all.
    if (m_bPageReadQueued) return;
    m_bPageReadQueued = true;
    QTimer::singleShot(0, this, [this, x, y] {
        m_bPageReadQueued = false;
        ReadBridgePage(x, y);
    });
}

// The bridge may be writing the next page into its planes: they are read under its lock.
void ZebTeletextView::ReadBridgePage(ushort x, ushort y) {
    ZebController::TeletextSnapshot page = ZebController::GetTeletextSnapshot();
    page.bitmap.colourPlane = page.indexPlane.data();
    page.bitmap.foregroundPlane = page.flagPlane.data();
    ui->TeleTextViewPort->SetBitmap(x, y, &page.bitmap);
}

void ZebTeletextView::showEvent(QShowEvent *event) {
    // An Exit just before this showing must not hide the reopened view.
    m_exitTimer.stop();
    RestoreDisplayMode();
    ShowPage(kFirstPage);
    QWidget::showEvent(event);
}
