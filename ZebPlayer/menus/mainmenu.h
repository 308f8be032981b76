#pragma once
// The red main menu column at the window's left edge: a logo picture, the entries SEARCH, TV GUIDE
// and SETTINGS (only SETTINGS is shown; the other two are built, wired and hidden), and the antenna
// picture of the signal strength. Each entry checks itself alone and emits its signal; the main
// window places the column, opens what an entry names and sets the logo by language. Main thread
// only; no lock.

#include <QStringList>
#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class MainMenu;
}

class MainMenu : public QWidget {
    Q_OBJECT

public:
    explicit MainMenu(QWidget *parent = nullptr);
    ~MainMenu() override;

    void SetLanguageTexts();
    // Unchecks the three entries without a signal.
    void UncheckAllButtons();
    // The antenna picture of a strength 0..100; anything above 100 counts as no signal.
    void SetSignalIcon(const unsigned &strength);
    // The width of the red column: the widest entry. A change since the last call (not the first
    // one) emits SignalMainMenuWidthChange first.
    int Width();

    // The form, for the window to set the logo pictures.
    std::unique_ptr<Ui::MainMenu> ui;

signals:
    void SearchBtClickedSignal();
    void TvGuideBtClickedSignal();
    void SettigBtClickedSignal();
    void SignalInfoClickedSignal();
    void SignalMainMenuWidthChange();

public slots:
    void SearchBtClickedSlot();
    void TvGuideBtClickedSlot();
    void SettigBtClickedSlot();
    void SignalInfoClickedSlot();
    void HavePlayerUpdate(QString curVersion, QString netVersion, QString versionDate, bool isHave);
    void StickHaveUpdate(QString curVersion, QString netVersion, QString versionDate, bool isHave);

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
    // Paints the column's red, as wide as Width(); the rest stays unpainted.
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TestMainMenu;

    void InitMenu();
    void ConnectSignals();
    void CheckOnly(QPushButton *entry);

    QStringList m_signalIconPaths;
    bool m_bPlayerHaveUpdate = false;
    bool m_bStickHaveUpdate = false;
    int m_nLastWidth = 0;
};
