/*
 * Keeps the channel, frequency and bandwidth entries in step over one table of UHF channels, and
 * switches the page's widgets between the states of a scan. A row number means the same channel in
 * the table and in both boxes, so a change in one box moves the other by row. A new channel
 * reaches FrequencyComboBoxsetEditText through the frequency box, and that method reports it with
 * FrequencyChanged. The file-wide s_LastFrequencyText ends the round trip when the boxes answer
 * each other. The constructor fills the table before connecting the entries, and
 * RestoreComboBoxIndex cuts those connections while it moves the boxes.
 */
#include "manualsearchview.h"

#include <QDebug>
#include <QEvent>
#include <QLineEdit>

#include "ComponentPart.h"
#include "dvbtext.h"
#include "settings.h"
#include "ui_manualsearchview.h"
#include "zebplayermanager.h"

namespace {

// Rows are found by exact, case-sensitive text, so this must stay equal to the ending that
// AddChannelEntry gives its frequency items.
const QString kMHz = QStringLiteral("MHZ");
const QString kThousand = QStringLiteral("000");
// A frequency entry names kHz by three digits of MHz followed by "000".
constexpr int kKHzTextLength = 6;

// Positions of the pages in the form's stacked areas: they must follow the form's page order.
enum StateViewPage { kSearchingPage = 0, kBlankPage = 1, kResultPage = 2 };
enum ButtonPage { kStartSearchPage = 0, kCancelSearchPage = 1 };

// The frequency text last handled by the frequency entry: a text seen again emits nothing.
QString s_LastFrequencyText;

// A text ending in "MHZ" with every "MHZ" taken out; any other text as it is.
QString withoutMHz(QString text) {
    if (text.endsWith(kMHz)) text.remove(kMHz);
    return text;
}

// The kHz text of a frequency field's text: the MHz value followed by "000".
QString kHzText(const QString &field) { return withoutMHz(field) + kThousand; }

}  // namespace

ManualSearchView::ManualSearchView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::ManualSearchView>()) {
    ui->setupUi(this);
    m_strMoviePath = ConvertSeparator(ZebPlayerManager::GetInstance()->GetSkinPath() +
                                      QStringLiteral("image\\search\\Searching.gif"));
    // Return in an editable box would by default append the typed text as a new row. Both boxes
    // must keep exactly the table's rows, since a box row is used as a table index.
    ui->ChannelComboBox->setInsertPolicy(QComboBox::NoInsert);
    ui->FrequencyComboBox->setInsertPolicy(QComboBox::NoInsert);
    // Typed digits are taken as they are: an inline completion would tune a listed frequency at the
    // first keystroke.
    ui->ChannelComboBox->setCompleter(nullptr);
    ui->FrequencyComboBox->setCompleter(nullptr);
    setAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_DeleteOnClose);
    // The page covers the window in the colour the skin gives its object name.
    setAttribute(Qt::WA_StyledBackground);
    m_pMovie = new QMovie(m_strMoviePath);
    ui->signalGifView->setMovie(m_pMovie);
    // Filled before ConnectEntries, so adding the rows and selecting row 0 reports no frequency.
    InitChannelTable();
    // Ready stops the movie, so m_pMovie has to exist by now.
    SetSearchState(Ready);
    ui->RadioChannelLabel->hide();
    ui->RadioChannelNumber->hide();
    RetranslateTexts();
    connect(ui->StartSearchBt, &QPushButton::clicked, this, &ManualSearchView::SearchBtClicked);
    connect(ui->CancelSearchBt, &QPushButton::clicked, this, &ManualSearchView::CancelBtClicked);
    connect(ui->ExitButton, &QPushButton::clicked, this, &ManualSearchView::ExitBtClicked);
    ConnectEntries();
    connect(m_pMovie, &QMovie::frameChanged, this, &ManualSearchView::MovieFrameChanged);
    connect(ui->BandwidthLineEdit, &QLineEdit::textEdited, this, &ManualSearchView::BandwidthLineEdittextEdited);
}

ManualSearchView::~ManualSearchView() {
    // Written while the settings store is still open: the page is deleted at the window's close.
    Settings::BeginGroup(QStringLiteral("ManualSearch"));
    // Only the row is kept: a typed frequency outside the table leaves the channel box's index
    // where it was, and that older row is saved.
    Settings::SetValue(QStringLiteral("ComboBoxIndex"), ui->ChannelComboBox->currentIndex());
    Settings::EndGroup();
    // The label does not take ownership of its movie and the movie has no parent, so it is freed
    // here.
    delete m_pMovie;
    m_pMovie = nullptr;
}

// ---- states and texts ----

void ManualSearchView::SetBars(int value) {
    ui->StrengtPprogressBar->setValue(value);
    ui->QualityProgressBar->setValue(value);
}

void ManualSearchView::SetSearchState(int state) {
    switch (state) {
    case NoStick:
        ui->StartSearchBt->setEnabled(false);
        SetBars(0);
        ui->SearchStateView->setCurrentIndex(kBlankPage);
        ui->SearchButtonStae->setCurrentIndex(kStartSearchPage);
        break;
    case Ready:
        m_pMovie->stop();
        ui->StartSearchBt->setEnabled(true);
        SetBars(0);
        ui->SearchStateView->setCurrentIndex(kBlankPage);
        ui->SearchButtonStae->setCurrentIndex(kStartSearchPage);
        ui->RadioChannelLabel->hide();
        ui->RadioChannelNumber->hide();
        break;
    case Searching:
        m_pMovie->start();
        ui->SearchStateView->setCurrentIndex(kSearchingPage);
        ui->SearchButtonStae->setCurrentIndex(kCancelSearchPage);
        break;
    // The bars are left alone here, so the last strength and quality stay visible beside the
    // result.
    case Finished:
        m_pMovie->stop();
        ui->SearchStateView->setCurrentIndex(kResultPage);
        ui->SearchButtonStae->setCurrentIndex(kStartSearchPage);
        break;
    case Cancelled:
        m_pMovie->stop();
        SetBars(0);
        ui->SearchStateView->setCurrentIndex(kBlankPage);
        ui->SearchButtonStae->setCurrentIndex(kStartSearchPage);
        break;
    // Unchanged and unknown values leave both the widgets and the stored state as they were.
    default: return;
    }
    m_nState = state;
}

void ManualSearchView::RetranslateTexts() {
    ui->TitleLabel->setText(tr("Manual Channel Search"));
    ui->ChannelLbel->setText(tr("Channel"));
    ui->FrequencyLabel->setText(tr("Frequency"));
    ui->BandwidthLabel->setText(tr("Bandwidth"));
    ui->SearchingLabel->setText(tr("SEARCHING"));
    ui->DTVChannelLabel->setText(tr("DTV Channel:"));
    ui->RadioChannelLabel->setText(tr("Radio Channel:"));
    ui->StrengthLabel->setText(tr("Strength"));
    ui->QualityLabel->setText(tr("Quality "));
    ui->StartSearchBt->setText(tr("Search"));
    ui->CancelSearchBt->setText(tr("Cancel"));
    ui->ExitButton->setText(tr("Exit"));
    ShowCounts();
    SetFrequencyHint(m_bHintShown);
}

void ManualSearchView::ShowCounts() {
    // The counts shown keep their numbers in the new language.
    ui->DTVChannelNumber->setText(m_nDTVCount < 0 ? QString() : tr(" %n services found", nullptr, m_nDTVCount));
    // A count below 0 gives an empty text; otherwise tr puts the number in place of %n and picks
    // the plural form of the language.
    ui->RadioChannelNumber->setText(m_nRadioCount < 0 ? QString() : tr(" %n services found", nullptr, m_nRadioCount));
}

void ManualSearchView::SetFrequencyHint(bool shown) {
    m_bHintShown = shown;
    ui->blankLabel->setText(shown ? tr("Enter a frequency from 470 to 862 MHz.") : QString());
}

void ManualSearchView::SetStrengthValue(int value) { ui->StrengtPprogressBar->setValue(value); }

void ManualSearchView::SetQualityValue(int value) { ui->QualityProgressBar->setValue(value); }

void ManualSearchView::SetSearchDTVCount(const int &count) {
    m_nDTVCount = count;
    ShowCounts();
}

void ManualSearchView::SetSearchRadioCount(const int &count) {
    // Without radio services the two radio labels stay as they are, hidden since the last Ready; a
    // TV count of 0, by contrast, is shown.
    if (count <= 0) return;
    ui->RadioChannelLabel->show();
    ui->RadioChannelNumber->show();
    m_nRadioCount = count;
    ShowCounts();
}

void ManualSearchView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The form's own texts come first: RetranslateTexts then puts the page's texts, the counts
        // and the hint over them.
        ui->retranslateUi(this);
        RetranslateTexts();
    }
    QWidget::changeEvent(event);
}

// ---- buttons ----

void ManualSearchView::SearchBtClicked() {
    // The state is set before the signal, so a directly connected receiver already finds Searching
    // in SearchState() and may set another state that lasts.
    SetSearchState(Searching);
    emit SearchBtClickedSignal();
}

void ManualSearchView::CancelBtClicked() {
    SetSearchState(Cancelled);
    emit CancelBtClickedSignal();
}

void ManualSearchView::ExitBtClicked() { emit ExitBtClickedSignal(); }

void ManualSearchView::ChannelComboBoxclear() {}
void ManualSearchView::ChannelComboBoxclearEditText() {}
void ManualSearchView::FrequencyComboBoxclear() {}
void ManualSearchView::FrequencyComboBoxclearEditText() {}
void ManualSearchView::FrequencyComboBoxsetCurrentText(QString) {}
void ManualSearchView::MovieFrameChanged(int) {}

// ---- the channel table ----

void ManualSearchView::InitChannelTable() {
    // Row i holds channel 21 + i at 474000 + 8000 * i kHz: row 1 is channel 22 at 482000, and the
    // last one, row 39, is channel 60 at 786000.
    UhfChannelEntry row{kFirstChannel, kFirstFrequencyKHz, kBandwidthMHz};
    AddChannelEntry(row);
    for (int i = 1; i < kUsedRows; ++i) {
        row.channel += 1;
        row.frequency += kChannelSpacingKHz;
        AddChannelEntry(row);
    }
    ui->ChannelComboBox->setCurrentIndex(0);
    ui->FrequencyComboBox->setCurrentIndex(0);
}

// Adds one row to the table and to both boxes together, which keeps their indexes equal. A full
// table drops the entry before either box grows. The hash is keyed by the kHz text, "474000" for
// channel "21", while the box shows "474MHZ".
void ManualSearchView::AddChannelEntry(UhfChannelEntry entry) {
    if (m_nRows >= kTableRoom) return;
    m_table[m_nRows++] = entry;
    g_FrequencyChannelHash.insert(QString::number(entry.frequency), QString::number(entry.channel));
    ChannelComboBoxaddItem(QStringLiteral("%1").arg(entry.channel));
    // Taking out the first "000" leaves the MHz digits, also where these end in a zero: "530000"
    // becomes "530".
    FrequencyComboBoxaddItem(QStringLiteral("%1MHZ").arg(QString::number(entry.frequency).remove(kThousand)));
    ui->BandwidthLineEdit->setText(QStringLiteral("%1MHZ").arg(entry.bandwidth));
}

void ManualSearchView::ChannelComboBoxaddItem(const QString &text) { ui->ChannelComboBox->addItem(text); }

void ManualSearchView::FrequencyComboBoxaddItem(const QString &text) { ui->FrequencyComboBox->addItem(text); }

const UhfChannelEntry &ManualSearchView::Row(int index) const {
    // Row 0 stands in for a bad index such as the -1 of a box without a selection, so the result
    // always refers to an element of m_table.
    return index >= 0 && index < m_nRows ? m_table[index] : m_table[0];
}

void ManualSearchView::ShowRowBandwidth(int index) {
    ui->BandwidthLineEdit->setText(QStringLiteral("%1MHZ").arg(Row(index).bandwidth));
}

void ManualSearchView::ConnectEntries() {
    // The frequency box is followed by its text alone: picking a listed row changes the text too,
    // so typing and picking take the same path. Each connection made here needs its counterpart in
    // DisconnectEntries, or RestoreComboBoxIndex would leave a handler connected twice.
    connect(ui->FrequencyComboBox, &QComboBox::editTextChanged, this, &ManualSearchView::FrequencyComboBoxsetEditText);
    connect(ui->ChannelComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ManualSearchView::ChannelComboBoxsetCurrentIndex);
    connect(ui->ChannelComboBox, &QComboBox::editTextChanged, this, &ManualSearchView::ChannelComboBoxsetEditText);
}

void ManualSearchView::DisconnectEntries() {
    disconnect(ui->FrequencyComboBox, &QComboBox::editTextChanged, this,
               &ManualSearchView::FrequencyComboBoxsetEditText);
    disconnect(ui->ChannelComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &ManualSearchView::ChannelComboBoxsetCurrentIndex);
    disconnect(ui->ChannelComboBox, &QComboBox::editTextChanged, this, &ManualSearchView::ChannelComboBoxsetEditText);
}

// ---- the entries ----

void ManualSearchView::ChannelComboBoxsetCurrentIndex(int index) {
    if (index < 0 || index >= m_nRows) index = 0;
    // Moving the frequency box changes its text, and that handler emits FrequencyChanged: picking
    // row 2, channel 23, gives "490MHZ" and reports "490000". This method itself emits only the
    // index.
    ui->FrequencyComboBox->setCurrentIndex(index);
    ShowRowBandwidth(index);
    emit ChannelComboBoxIndexChanged(index);
}

void ManualSearchView::ChannelComboBoxsetCurrentText(QString text) { ui->ChannelComboBox->setCurrentText(text); }

void ManualSearchView::ChannelComboBoxsetEditText(QString text) {
    // The text becomes empty when FrequencyComboBoxsetEditText blanks the channel for an unlisted
    // frequency; the typed frequency must then stay.
    if (text.isEmpty()) return;
    const int row = ui->ChannelComboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Typing "2" matches no row and changes nothing; "23" matches row 2 and moves the frequency
    // box, whose handler in turn sets the channel box's index.
    if (row >= 0) ui->FrequencyComboBox->setCurrentIndex(row);
}

void ManualSearchView::FrequencyComboBoxsetEditText(QString text) {
    if (text.isEmpty()) {
        // An emptied field names no frequency: the main window hears of it and tunes nothing.
        if (s_LastFrequencyText.isEmpty()) return;
        s_LastFrequencyText.clear();
        emit FrequencyChanged(QString(), withoutMHz(ui->BandwidthLineEdit->text()));
        return;
    }
    // "482" and "482MHZ" share one display text, so completing a typed number to its listed form
    // does not count as a new frequency.
    const QString display = text.endsWith(kMHz) ? text : QStringLiteral("%1MHZ").arg(text);
    const QString kHz = kHzText(text);
    if (display == s_LastFrequencyText) return;
    // Stored before the channel box is moved below: that move can come back here through the
    // frequency box with the same text, and the test above then ends it. Incomplete texts are
    // stored as well, so going from "482" to "48" and back to "482" reports the frequency again.
    s_LastFrequencyText = display;
    // Only three characters before the zeros make a frequency to report: "48" gives "48000", five
    // characters, and stops here, while "482" gives "482000" and goes on.
    if (kHz.size() != kKHzTextLength) return;
    const int row = ui->FrequencyComboBox->findText(display, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0) {
        ui->ChannelComboBox->setCurrentIndex(row);
        // A listed frequency is tuned with its row's bandwidth, the one the field shows from now on.
        ShowRowBandwidth(row);
    } else {
        // An unlisted frequency such as "475" belongs to no channel, so the channel field is
        // blanked and the bandwidth field keeps what it shows.
        ui->ChannelComboBox->setCurrentText(QString());
    }
    emit FrequencyChanged(kHz, withoutMHz(ui->BandwidthLineEdit->text()));
    qDebug() << "FrequencyComboBoxsetEditText" << "-------------m_Frequency------------:" << kHz;
}

// The slot hears textEdited, which only the user's typing raises; the setText calls that show a
// row's bandwidth do not come through here.
void ManualSearchView::BandwidthLineEdittextEdited(QString text) {
    emit FrequencyChanged(kHzText(ui->FrequencyComboBox->currentText()), withoutMHz(text));
}

// Reports the row even when it is already the current one, without looking at s_LastFrequencyText.
// ApplyCurrentFrequency relies on this to have the present selection reported again.
void ManualSearchView::FrequencyComboBoxsetCurrentIndex(int index) {
    if (index < 0 || index >= m_nRows) index = 0;
    ui->ChannelComboBox->setCurrentIndex(index);
    ShowRowBandwidth(index);
    // Read after the channel box was moved, since that move can change the frequency box's text.
    const QString frequency = kHzText(ui->FrequencyComboBox->currentText());
    emit FrequencyChanged(frequency, withoutMHz(ui->BandwidthLineEdit->text()));
    emit FrequencyComboBoxChanged(index);
}

void ManualSearchView::ApplyCurrentFrequency() { FrequencyComboBoxsetCurrentIndex(ui->FrequencyComboBox->currentIndex()); }

void ManualSearchView::RestoreComboBoxIndex(const int &index) {
    const int row = index >= 0 && index < m_nRows ? index : 0;
    // With the handlers cut off, moving the boxes emits none of the page's signals; as neither box
    // then moves the other, both are set by hand.
    DisconnectEntries();
    ui->ChannelComboBox->setCurrentIndex(row);
    ui->FrequencyComboBox->setCurrentIndex(row);
    ConnectEntries();
}

void ManualSearchView::GetFrequency(quint32 &frequency) const {
    QString text = ui->FrequencyComboBox->currentText();
    // Both forms give kHz: "474MHZ" and "474" become "474000". An empty field becomes "000" and
    // yields 0, the same value as a text that is no number.
    if (text.endsWith(kMHz)) text.replace(kMHz, kThousand);
    else text.append(kThousand);
    bool ok = false;
    frequency = text.toUInt(&ok);
    if (!ok) frequency = 0;
}

QString ManualSearchView::FrequencyToChannelName(const QString &frequency) const {
    QString name = frequency;
    // Turns a kHz text into the form of the box's items: "530000" becomes "530MHZ", found at row
    // 7, hence "CH28". Adding the row to the first channel works because the table's channels have
    // no gaps.
    if (name.size() >= 3) name.replace(name.size() - 3, 3, kMHz);
    const int row = ui->FrequencyComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A frequency outside the table names no channel.
    return row < 0 ? QString() : QStringLiteral("CH%1").arg(row + kFirstChannel);
}
