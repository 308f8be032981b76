/*
 * Builds the dark settings menu and relays each entry's click as a signal of its own. The
 * constructor hides the entries that are not offered before it sets texts and connects, but those
 * buttons stay alive, so both steps cover them as well. Entries() is the shared list of buttons
 * behind the initial setup and the unchecking. The check marks rest on Qt's auto-exclusive
 * buttons, which is why clearing them takes a detour.
 */
#include "settingview.h"

#include <QEvent>
#include <QPainter>

#include "ui_settingview.h"

namespace {

// The alpha of 235 out of 255 lets a little of what lies behind the menu show through.
const QColor kMenuBackground(2, 2, 2, 235);

}  // namespace

SettingView::SettingView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::SettingView>()) {
    ui->setupUi(this);
    for (QPushButton *entry : Entries()) entry->setDefault(false);
    m_bPlayerHaveUpdate = false;
    m_bStickHaveUpdate = false;
    HideEntries();
    SetLanguageTexts();
    ConnectSignals();
}

SettingView::~SettingView() = default;

// All eleven buttons, hidden ones included. A new entry has to be added here too, or
// UncheckAllButtons leaves its check standing.
QList<QPushButton *> SettingView::Entries() const {
    return {ui->ChannelSearchBt, ui->ChannelSortBt,  ui->AudioVideoBt, ui->OSDlanguageBt,
            ui->TeletTextBt,     ui->CIMenuBt,       ui->SWupdateBt,   ui->FAQSupportBt,
            ui->ManualBt,        ui->SolvaneTVSerBt, ui->TextMessageBt};
}

void SettingView::HideEntries() {
    // Written as QWidget pointers so that the SERVICE heading can stand in one list with the
    // buttons.
    for (QWidget *hidden : std::initializer_list<QWidget *>{ui->AudioVideoBt, ui->TeletTextBt, ui->CIMenuBt,
                                                            ui->ServiceLabel, ui->SWupdateBt, ui->FAQSupportBt,
                                                            ui->ManualBt, ui->SolvaneTVSerBt, ui->TextMessageBt}) {
        hidden->hide();
    }
    // A row taken out of a layout belongs to no one: it goes now, while its buttons still exist.
    for (QHBoxLayout **row : {&ui->horizontalLayout_5, &ui->horizontalLayout_7}) {
        ui->verticalLayout_2->removeItem(*row);
        // Deleting the row does not delete its buttons: they belong to the menu widget, and the
        // pointers in the form stay valid for SetLanguageTexts, ConnectSignals and Entries().
        delete *row;
        *row = nullptr;
    }
}

void SettingView::SetLanguageTexts() {
    ui->Settinglabel->setText(tr("SETTINGS"));
    ui->ChannelSearchBt->setText(tr("Channel search"));
    ui->ChannelSortBt->setText(tr("Channel List"));
    // A single & in a button text marks the next letter as a shortcut and is not shown; the
    // doubled one appears as "Audio & Video". A translation needs the doubling as well.
    ui->AudioVideoBt->setText(tr("Audio && Video"));
    ui->OSDlanguageBt->setText(tr("OSD Language"));
    ui->TeletTextBt->setText(tr("Teletext"));
    ui->CIMenuBt->setText(tr("CI Menu"));
    ui->ServiceLabel->setText(tr("SERVICE"));
    ui->SWupdateBt->setText(tr("SW updates"));
    ui->FAQSupportBt->setText(tr("FAQ && Support"));
    ui->ManualBt->setText(tr("Manual"));
    ui->SolvaneTVSerBt->setText(tr("Brivo Vidlet Service"));
    ui->TextMessageBt->setText(tr("Text Message"));
}

// Hidden entries are wired too: a click() made from code on an enabled one still raises its
// signal.
void SettingView::ConnectSignals() {
    connect(ui->ChannelSearchBt, &QPushButton::clicked, this, &SettingView::ChannelSearchBtClickedSlot);
    connect(ui->ChannelSortBt, &QPushButton::clicked, this, &SettingView::ChannelSortBtClickedSlot);
    connect(ui->AudioVideoBt, &QPushButton::clicked, this, &SettingView::AudioVideoBtClickedSlot);
    connect(ui->OSDlanguageBt, &QPushButton::clicked, this, &SettingView::OSDlanguageBtClickedSlot);
    connect(ui->TeletTextBt, &QPushButton::clicked, this, &SettingView::TeletTextBtClickedSlot);
    connect(ui->CIMenuBt, &QPushButton::clicked, this, &SettingView::CIMenuBtClickedSlot);
    connect(ui->SWupdateBt, &QPushButton::clicked, this, &SettingView::SWupdateBtClickedSlot);
    connect(ui->FAQSupportBt, &QPushButton::clicked, this, &SettingView::FAQSupportBtClickedSlot);
    connect(ui->ManualBt, &QPushButton::clicked, this, &SettingView::ManualBtClickedSlot);
    connect(ui->SolvaneTVSerBt, &QPushButton::clicked, this, &SettingView::SolvaneTVSerBtClickedSlot);
    connect(ui->TextMessageBt, &QPushButton::clicked, this, &SettingView::TextMessageBtClickedSlot);
}

void SettingView::UncheckAllButtons() {
    // The checked button of an exclusive group refuses an uncheck: the group is lifted meanwhile.
    for (QPushButton *entry : Entries()) {
        entry->setAutoExclusive(false);
        entry->setChecked(false);
        // Set again for each entry in turn, so that the next click once more leaves one entry
        // checked. After this loop every entry is auto-exclusive, whatever the form had set.
        entry->setAutoExclusive(true);
    }
}

// Changes the enabled state alone: the button was hidden at construction, and enabling does not
// bring it back into view.
void SettingView::SetCIMenuBtEnabled(bool enabled) { ui->CIMenuBt->setEnabled(enabled); }

void SettingView::SetSolvaneTVSerBtEnabled(bool enabled) { ui->SolvaneTVSerBt->setEnabled(enabled); }

// The relays take no argument, so the checked flag that clicked carries ends here and a receiver
// learns just which entry was pressed.
void SettingView::ChannelSearchBtClickedSlot() { emit ChannelSearchBtClicked(); }
void SettingView::ChannelSortBtClickedSlot() { emit ChannelSortBtClicked(); }
void SettingView::AudioVideoBtClickedSlot() { emit AudioVideoBtClicked(); }
void SettingView::OSDlanguageBtClickedSlot() { emit OSDlanguageBtClicked(); }
void SettingView::TeletTextBtClickedSlot() { emit TeletTextBtClicked(); }
void SettingView::CIMenuBtClickedSlot() { emit CIMenuBtClicked(); }
void SettingView::SWupdateBtClickedSlot() { emit SWupdateBtClicked(); }
void SettingView::FAQSupportBtClickedSlot() { emit FAQSupportBtClicked(); }
void SettingView::ManualBtClickedSlot() { emit ManualBtClicked(); }
void SettingView::SolvaneTVSerBtClickedSlot() { emit SolvaneTVSerBtClicked(); }
void SettingView::TextMessageBtClickedSlot() { emit TextMessageBtClicked(); }

void SettingView::HavePlayerUpdate(QString, QString, QString, bool isHave) { m_bPlayerHaveUpdate = isHave; }

void SettingView::StickHaveUpdate(QString, QString, QString, bool isHave) { m_bStickHaveUpdate = isHave; }

// The empty body is what keeps the press here: the event arrives accepted, and the base handler,
// which would ignore it and so pass it on to the parent, is not called.
void SettingView::mousePressEvent(QMouseEvent *) {}

void SettingView::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMenuBackground);
    // Without a pen the fill has no outline. A menu 300 pixels wide is painted over 283 of them.
    painter.drawRect(0, 0, width() - kUnpaintedStrip, height());
}

void SettingView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) SetLanguageTexts();
    QWidget::changeEvent(event);
}
