/*
 * Fills the page shown when there is no TV signal: a picture, a headline with advice on the
 * antenna, and help texts with links. The help widgets start hidden; a click on the help text
 * button shows the website hint, and a mouse release on the layer hides the hints again. Font
 * sizes come from m_scale and are applied both when the scale changes and when the layer is shown.
 */
#include "nosignallayer.h"

#include <QEvent>

#include "designscale.h"
#include "layer.h"
#include "ui_nosignallayer.h"

// The picture is linked in from a static library: register it before it loads.
static void InitPictureResources() { Q_INIT_RESOURCE(zebplayer); }

NoSignalLayer::NoSignalLayer(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::NoSignalLayer>()) {
    // Must run before the picture is loaded, or its resource path would not be found.
    InitPictureResources();
    ui->setupUi(this);
    setMouseTracking(true);
    ui->widget->LoadSvg(QStringLiteral(":/Resources/Layer-sorry.svg"));
    // The casts give the braced list one common element type, which the loop needs.
    for (QWidget *w : {static_cast<QWidget *>(ui->HelpButton), static_cast<QWidget *>(ui->helpTextButton),
                       static_cast<QWidget *>(ui->helpLabel1), static_cast<QWidget *>(ui->solvane_TV_Link),
                       static_cast<QWidget *>(ui->helpLabel2), static_cast<QWidget *>(ui->customer_account_link)})
        w->hide();
    SetLanguageTexts();
}

NoSignalLayer::~NoSignalLayer() = default;

void NoSignalLayer::SetLanguageTexts() {
    ui->noSignalHead->setText(tr("Sorry, currently no TV-Signal available."));
    ui->noSignalSub->setText(
        tr("Please check the connection between your TV stick and the antenna. \nIn addition, you can try to change "
           "the position of the antenna \nin order to view this programme again."));
    ui->helpTextButton->setText(tr("Require assistance?"));
    ui->helpLabel1->setText(tr("Find additional information on our website"));
    ui->helpLabel2->setText(tr("and in your"));
    ui->solvane_TV_Link->setText(Layer::LinkText(QStringLiteral(ZEB_WEBSITE_URL), QStringLiteral("Brivo Vidlet"), "#ffffff"));
    // Only the link's visible text is translated; its address is a build constant.
    ui->customer_account_link->setText(Layer::LinkText(QStringLiteral(ZEB_CUSTOMER_ACCOUNT_URL), tr("customer account"), "#85bd33"));
}

void NoSignalLayer::SetScale(double scale) {
    m_scale = scale;
    UpdateFonts();
}

void NoSignalLayer::UpdateFonts() {
    // The size is cut to whole pixels: a base of 15 at scale 1.5 gives 22.
    auto font = [this](int base) { return QStringLiteral("font-size: %1px;").arg(int(base * m_scale)); };
    ui->noSignalHead->setStyleSheet(font(design::kHeadlinePx));
    ui->noSignalSub->setStyleSheet(font(design::kBodyPx));
    for (QWidget *w : {static_cast<QWidget *>(ui->HelpButton), static_cast<QWidget *>(ui->helpTextButton),
                       static_cast<QWidget *>(ui->helpLabel1), static_cast<QWidget *>(ui->solvane_TV_Link),
                       static_cast<QWidget *>(ui->helpLabel2), static_cast<QWidget *>(ui->customer_account_link)})
        w->setStyleSheet(font(design::kHelpPx));
}

// No connect call names this slot: setupUi links it through its name, so renaming it or the button
// would silently break the click.
void NoSignalLayer::on_helpTextButton_clicked() {
    ui->helpLabel1->show();
    ui->solvane_TV_Link->show();
}

void NoSignalLayer::mouseReleaseEvent(QMouseEvent *) {
    ui->helpLabel1->hide();
    ui->solvane_TV_Link->hide();
    ui->helpLabel2->hide();
    ui->customer_account_link->hide();
}

void NoSignalLayer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Uses the new sizes, so the content is fitted again on each resize.
    Layer::FitContentArea(ui->horizontalLayout_4, ui->verticalLayout_7, ui->BackWidget->size(), size());
}

void NoSignalLayer::showEvent(QShowEvent *) { UpdateFonts(); }

void NoSignalLayer::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QWidget::changeEvent(event);
}
