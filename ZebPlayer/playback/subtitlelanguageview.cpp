/*
 * Shows a popup of radio buttons, INACTIVE and one per added language, and reports a choice by
 * signal before hiding itself. Layouts and buttons sit in two parallel lists, and the position
 * there is the row number that AddLanguageButton returns, CheckLanguageButton takes and
 * LanguageButtonCheckedSig carries. Checking a button from code takes the same path as a click
 * once its toggled signal is connected.
 */
#include "subtitlelanguageview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpacerItem>

#include "ui_subtitlelanguageview.h"

namespace {

constexpr int kRowSpacing = 6;
constexpr int kRowIndent = 5;

}  // namespace

SubTitleLanguageView::SubTitleLanguageView(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::SubTitleLanguageView>()) {
    ui->setupUi(this);
    // The card's colour comes from the skin's sheet.
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::Popup);
    ui->SubtitleInActiveBt->setChecked(true);
    SetLanguageTexts();
    // Connected after INACTIVE is checked: construction reports nothing.
    connect(ui->SubtitleInActiveBt, &QRadioButton::toggled, this, &SubTitleLanguageView::InActiveButtonChecked);
}

SubTitleLanguageView::~SubTitleLanguageView() {
    // Blocked so that falling back to INACTIVE does not emit InActiveButtonCheckedSig while the
    // view is being destroyed.
    ui->SubtitleInActiveBt->blockSignals(true);
    ui->SubtitleInActiveBt->setChecked(true);
    RemoveRows();
}

int SubTitleLanguageView::AddLanguageButton(const QString &text, bool checked, bool hidden) {
    auto *row = new QHBoxLayout;
    row->setSpacing(kRowSpacing);
    row->setObjectName(QStringLiteral("m_horizontalLayout"));
    row->addItem(new QSpacerItem(kRowIndent, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto *button = new QRadioButton(text, this);
    // Checked before connecting, so a preselected row does not report itself as a choice.
    button->setChecked(checked);
    connect(button, &QRadioButton::toggled, this, &SubTitleLanguageView::LanguageButtonChecked);
    row->addWidget(button);
    // A hidden row stays out of the visible layout but still takes a number: with the second of
    // three rows hidden, the third is still row 2.
    if (hidden) {
        button->hide();
    } else {
        ui->verticalLayout->addLayout(row);
    }
    m_rowLayouts.append(row);
    m_languageButtons.append(button);
    return m_languageButtons.size() - 1;
}

int SubTitleLanguageView::GetLanguageCount() const { return m_languageButtons.size(); }

void SubTitleLanguageView::CheckLanguageButton(int row) {
    if (m_languageButtons.isEmpty() || row < 0 || row >= m_languageButtons.size()) return;
    // If the row was not checked yet, this emits LanguageButtonCheckedSig and hides the popup.
    m_languageButtons.at(row)->setChecked(true);
}

void SubTitleLanguageView::ClearLanguageButtons() {
    // Signals are live here, unlike in the destructor: if a language was selected, this emits
    // InActiveButtonCheckedSig and hides the popup.
    ui->SubtitleInActiveBt->setChecked(true);
    RemoveRows();
}

void SubTitleLanguageView::RemoveRows() {
    for (int i = m_rowLayouts.size() - 1; i >= 0; --i) {
        QLayoutItem *row = m_rowLayouts.at(i);
        // removeItem only detaches the row. Deleting the layout frees its spacer but not the
        // button, which belongs to this widget and is deleted below.
        ui->verticalLayout->removeItem(row);
        delete row;
    }
    for (int i = m_languageButtons.size() - 1; i >= 0; --i) delete m_languageButtons.at(i);
    m_rowLayouts.clear();
    m_languageButtons.clear();
}

void SubTitleLanguageView::SetInActiveButtonVisible(bool visible) { ui->SubtitleInActiveBt->setVisible(visible); }

// Also blanks the title, so SetTitleText has to come after it.
void SubTitleLanguageView::SetLanguageTexts() {
    ui->SubTitleChoseTitle->setText(tr(" "));
    ui->SubtitleInActiveBt->setText(tr("INACTIVE"));
}

void SubTitleLanguageView::SetTitleText(const QString &text) { ui->SubTitleChoseTitle->setText(text); }

void SubTitleLanguageView::InActiveButtonChecked(bool bChecked) {
    if (!bChecked) return;
    emit InActiveButtonCheckedSig();
    hide();
}

void SubTitleLanguageView::LanguageButtonChecked(bool bChecked) {
    QObject *button = sender();
    // Switching languages toggles two buttons; the one being unchecked is ignored, so going from
    // row 0 to row 2 reports just 2.
    if (!button || !bChecked) return;
    emit LanguageButtonCheckedSig(m_languageButtons.indexOf(static_cast<QRadioButton *>(button)));
    hide();
}

void SubTitleLanguageView::changeEvent(QEvent *event) {
    // The owner sets the title on its own language change, which may reach it before or after
    // this one: the title shown is kept here.
    if (event->type() == QEvent::LanguageChange) {
        const QString title = ui->SubTitleChoseTitle->text();
        ui->retranslateUi(this);
        ui->SubTitleChoseTitle->setText(title);
        ui->SubtitleInActiveBt->setText(tr("INACTIVE"));
    }
    QWidget::changeEvent(event);
}
