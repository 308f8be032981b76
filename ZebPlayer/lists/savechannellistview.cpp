/*
 * Drives the popup's two pages: a click on save reads the name, shows it on the second page and
 * hands it on by signal, storing nothing itself. The constructor sets texts alone; the scaled
 * fonts and paddings come with SetScale().
 */
#include "savechannellistview.h"

namespace {

// Cuts toward zero: 14 at a scale of 1.25 is 17.5 and gives 17.
int scaled(int base, double scale) { return static_cast<int>(base * scale); }

}  // namespace

SaveChannelListView::SaveChannelListView(QWidget *parent) : QWidget(parent) {
    setupUi(this);
    // The skin gives the card its colour by class name.
    setAttribute(Qt::WA_StyledBackground, true);
    RetranslateTexts();
}

SaveChannelListView::~SaveChannelListView() = default;

void SaveChannelListView::RetranslateTexts() {
    // With the other texts: the window is built before its language is chosen, so a placeholder set
    // once stayed English.
    ChannelListNameLineEdit->setPlaceholderText(tr("Name of you channel list"));
    SaveInputTooltipLabel->setText(tr("Save channel list:"));
    SaveChannelButton->setText(tr("Save      "));
    SaveSucceedTootipLabel->setText(tr("Your channel list has been saved as:"));
}

void SaveChannelListView::SetCurrentPage(int page) { stackedWidget->setCurrentWidget(page == 1 ? ShowPage : InputPage); }

void SaveChannelListView::SetScale(double scale) {
    m_scale = scale;
    ApplyScaledStyles();
}

void SaveChannelListView::ApplyScaledStyles() {
    const QString font = QStringLiteral("font-size: %1px;").arg(scaled(24, m_scale));
    const QString padding =
        QStringLiteral("padding:  %1px %2px  %1px %2px;").arg(scaled(14, m_scale)).arg(scaled(22, m_scale));
    // setStyleSheet() replaces a widget's whole sheet, so font and padding must be set together.
    SaveInputTooltipLabel->setStyleSheet(font);
    SaveSucceedTootipLabel->setStyleSheet(font);
    SaveSucceedNameLabel->setStyleSheet(font);
    SaveChannelButton->setStyleSheet(font + padding);
    ChannelListNameLineEdit->setStyleSheet(font + QStringLiteral("padding-left: %1px;").arg(scaled(22, m_scale)));
}

// Connected through its name by setupUi(): renaming the slot or the button disconnects it without
// a compile error.
void SaveChannelListView::on_SaveChannelButton_clicked() {
    QString name = ChannelListNameLineEdit->text();
    // A name made of blanks is not empty and is kept as typed.
    if (name.isEmpty()) name = tr("default channel list");
    stackedWidget->setCurrentWidget(ShowPage);
    SaveSucceedNameLabel->SetElideText(name);
    emit SaveChannelListSignal(name);
}

void SaveChannelListView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) RetranslateTexts();
    QWidget::changeEvent(event);
}
