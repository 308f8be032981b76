#pragma once
// The full-window page on which the user scans one UHF channel or one typed frequency: three
// entries (channel, frequency, bandwidth) over the UHF channel table, a state area (searching
// animation, hint, or the services found), the signal's strength and quality bars, and "Search"
// ("Cancel" while scanning) and "Exit". Any new frequency in the entries is reported with
// FrequencyChanged; the main window tunes there, runs the scan and feeds the page back. The page
// fills g_FrequencyChannelHash, read by the antenna dialog. It saves its channel row at its close
// (it deletes itself on close). Main thread only; no lock.

#include <QMovie>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class ManualSearchView;
}

// One row of the UHF channel table.
struct UhfChannelEntry {
    qint32 channel;     // UHF channel number
    quint32 frequency;  // centre frequency in kHz
    qint32 bandwidth;   // MHz
};
static_assert(sizeof(UhfChannelEntry) == 12, "a table row is 12 bytes");

class ManualSearchView : public QWidget {
    Q_OBJECT

public:
    // The rows the table has room for, and those it uses: channels 21 to 60.
    static constexpr int kTableRoom = 100;
    static constexpr int kUsedRows = 40;
    static constexpr int kFirstChannel = 21;
    static constexpr quint32 kFirstFrequencyKHz = 474000;
    static constexpr quint32 kChannelSpacingKHz = 8000;
    static constexpr int kBandwidthMHz = 8;

    // The page's states (SetSearchState).
    enum ManualSearchState { NoStick = 0, Ready = 1, Searching = 2, Finished = 3, Unchanged = 4, Cancelled = 5 };

    explicit ManualSearchView(QWidget *parent = nullptr);
    ~ManualSearchView() override;

    void SetSearchState(int state);
    int SearchState() const { return m_nState; }
    void RetranslateTexts();
    void SetStrengthValue(int value);
    void SetQualityValue(int value);
    void SetSearchDTVCount(const int &count);
    void SetSearchRadioCount(const int &count);
    // The hint under the entries while they name no frequency that can be tuned.
    void SetFrequencyHint(bool shown);

    void ApplyCurrentFrequency();
    void RestoreComboBoxIndex(const int &index);
    void GetFrequency(quint32 &frequency) const;
    QString FrequencyToChannelName(const QString &frequency) const;

    std::unique_ptr<Ui::ManualSearchView> ui;

signals:
    void SearchBtClickedSignal();
    void CancelBtClickedSignal();
    void ExitBtClickedSignal();
    void ChannelComboBoxIndexChanged(int index);
    void ChannelComboBoxIndexChanged(QString text);
    void ChannelComboBoxTextChanged(QString text);
    void FrequencyComboBoxChanged(int index);
    void FrequencyComboBoxChanged(QString text);
    void FrequencyComboBoxTextChanged(QString text);
    void FrequencyChanged(QString Frequency, QString Bnadwidth);

public slots:
    void SearchBtClicked();
    void CancelBtClicked();
    void ExitBtClicked();
    void ChannelComboBoxclear();
    void ChannelComboBoxclearEditText();
    void ChannelComboBoxsetCurrentIndex(int index);
    void ChannelComboBoxsetCurrentText(QString text);
    void ChannelComboBoxsetEditText(QString text);
    void FrequencyComboBoxclear();
    void FrequencyComboBoxclearEditText();
    void FrequencyComboBoxsetCurrentIndex(int index);
    void FrequencyComboBoxsetCurrentText(QString text);
    void FrequencyComboBoxsetEditText(QString text);
    void MovieFrameChanged(int index);
    void BandwidthLineEdittextEdited(QString text);

protected:
    void changeEvent(QEvent *event) override;

private:
    friend class TestManualSearchView;

    void InitChannelTable();
    void AddChannelEntry(UhfChannelEntry entry);
    void ChannelComboBoxaddItem(const QString &text);
    void FrequencyComboBoxaddItem(const QString &text);
    void ConnectEntries();
    void DisconnectEntries();
    // The table row of a combo box row; rows outside the table read as row 0.
    const UhfChannelEntry &Row(int index) const;
    // "BandwidthLineEdit" shows the bandwidth of a table row.
    void ShowRowBandwidth(int index);
    void SetBars(int value);
    void ShowCounts();

    UhfChannelEntry m_table[kTableRoom] = {};
    int m_nRows = 0;
    int m_nState = Ready;
    // The counts last shown, shown again in a new language; -1 before the first.
    int m_nDTVCount = -1;
    int m_nRadioCount = -1;
    bool m_bHintShown = false;
    QMovie *m_pMovie = nullptr;
    QString m_strMoviePath;
};
