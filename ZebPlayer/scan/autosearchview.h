#pragma once
// The full-window page of an automatic scan over the UHF band: a start page, a searching page
// (what the scan does, a thin progress bar, the current channel, the percentage, the TV and radio
// counts, "Cancel" or the stop question) and a result page with a video area. The page only shows
// state and emits the user's choices; the main window sends the scan commands and feeds the
// progress back. No road of the program shows it; the channel search chooser's "Automatic" opens
// the wizard's search instead. Main thread only; no lock.

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class AutoSearchView;
}

class AutoSearchView : public QWidget {
    Q_OBJECT

public:
    // The page's states (SetSearchState).
    enum AutoSearchState { NotPossible = 0, ReadyToStart = 1, Scanning = 2, Complete = 3, Stopped = 4, AskStop = 5 };

    explicit AutoSearchView(QWidget *parent = nullptr);
    ~AutoSearchView() override;

    void SetSearchState(int state);
    void RetranslateTexts();

    std::unique_ptr<Ui::AutoSearchView> ui;

signals:
    void AutoSearchExit();
    void SearchBtClickedSig();
    void CancelBtClickedSig();
    void ScanAgainBtClickedSig();
    void YesButtonClickedSig();
    void NoButtonClickedSig();

public slots:
    void ExitBtClicked();
    void SearchBtClicked();
    void CancelBtClicked();
    void ScanAgainBtClicked();
    void YesButtonClicked();
    void NoButtonClicked();
    void SearchComplete();
    void SetProgreeValue(int m_nValue);
    void SetCurrentChannel(QString m_cName);
    void SetSearchDTVCount(int m_nValue);
    void SetSearchRadioCount(int m_nValue);

protected:
    void changeEvent(QEvent *event) override;

private:
    void HideRadioCaptions();
};
