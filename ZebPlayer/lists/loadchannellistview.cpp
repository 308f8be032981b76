/*
 * Shows list names under a header button and passes a clicked row on as its text. SetScale stores
 * the factor and restyles the header at once, but the rows take it up only in SetItemHeight, so a
 * change of scale needs SetScale first and SetItemHeight after it.
 */
#include "loadchannellistview.h"

#include <QEvent>

#include "ui_loadchannellistview.h"

LoadChannelListView::LoadChannelListView(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::LoadChannelListView>()) {
    ui->setupUi(this);
    // The skin gives the card its colour by class name.
    setAttribute(Qt::WA_StyledBackground, true);
    RetranslateTexts();
    connect(ui->ChannelListWidget, &QListWidget::itemClicked, this, &LoadChannelListView::ItemClickedPro);
}

LoadChannelListView::~LoadChannelListView() = default;

void LoadChannelListView::RetranslateTexts() { ui->ChannelListButton->setText(tr("Change channel list:")); }

void LoadChannelListView::AddItem(const QString &name) { ui->ChannelListWidget->addItem(name); }

// takeItem passes ownership to the caller, so each row is deleted as it is taken.
void LoadChannelListView::ClearItems() {
    while (ui->ChannelListWidget->count() > 0) delete ui->ChannelListWidget->takeItem(0);
}

void LoadChannelListView::SetItemHeight(int height) {
    // Sizes are cut to whole pixels: a scale of 0.7 gives a font of 16 (from 16.8) and a side
    // padding of 15 (from 15.4). The height is used as given, without the scale.
    const int font = int(24 * m_scale);
    const int padding = int(22 * m_scale);
    ui->ChannelListWidget->setStyleSheet(
        QStringLiteral("QListWidget#ChannelListWidget::Item {\n\theight:%1;\n}\n"
                       "QListWidget#ChannelListWidget {\n\tfont-family: \"Open Sans Semibold\";\n"
                       "\tfont-size: %2px;\n\tcolor:#ffffff;\n}\n")
            .arg(height)
            .arg(font) +
        QStringLiteral("QListWidget#ChannelListWidget::Item{padding:  %1px %2px  %1px %2px;}").arg(0).arg(padding));
}

void LoadChannelListView::SetScale(double scale) {
    m_scale = scale;
    ApplyScaledStyles();
}

void LoadChannelListView::ApplyScaledStyles() {
    // arg binds before the plus sign, so each literal counts its own places from %1.
    ui->ChannelListButton->setStyleSheet(QStringLiteral("font-size: %1px;").arg(int(24 * m_scale)) +
                                         QStringLiteral("padding:  %1px %2px  %1px %2px;")
                                             .arg(int(14 * m_scale))
                                             .arg(int(22 * m_scale)));
}

void LoadChannelListView::ItemClickedPro(QListWidgetItem *item) {
    if (item) emit ItemClickedSignal(item->text());
}

void LoadChannelListView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) RetranslateTexts();
    QWidget::changeEvent(event);
}
