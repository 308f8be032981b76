#pragma once
// The first-run wizard: loading, welcome, the automatic channel search with its progress and the
// tiles of the channels found, the result pages and the save of the scanned list. The main window
// drives it through the public operations and receives the user's choices through its signals.

#include <QList>
#include <QMovie>
#include <QRect>
#include <QString>
#include <QWidget>

#include "search.h"
#include "ui_initialview.h"

class QListWidget;
class QListWidgetItem;
class SaveChannelListView;
class SearchListItem;

class InitialView : public QWidget, public Ui_InitialView {
    Q_OBJECT

public:
    // Page codes of ShowPage and GetCurrentPage.
    enum InitialPage {
        kLoadingPage = 0,
        kWelcomePage = 1,
        kGetStartPage = 2,
        kFirstUpdatePage = 3,
        kUpdatePage = 4,
        kSearchingPage = 5,
        kSearchSucceedPage = 6,
        kSearchFailedPage = 7,
        kSearchRepeatPage = 8,
        kBackToNoSignalView = 9,
        kBackToMenuAutoSearch = 10,
    };

    // The name the list is saved under when the user gave none.
    static const char *const kReservedListName;

    explicit InitialView(QWidget *parent = nullptr);
    ~InitialView() override;

    void ShowPage(int page);
    int GetCurrentPage() const;
    void SetWelcomeStartEnabled(bool enabled);
    void StartLayerChannelSearch();
    void StartMenuAutoSearch();

    void SetSearchCount(int n);
    void SetSearchProgress(int percent);
    void AddSearchChannelNodes(const SearchProgressInfo_t *info);
    void ClearSearchingList();
    void ClearSucceedList();
    // The running search ended, with its 100 % report or its end report alone (stick pulled, a
    // frequency that cannot be tuned): the result page while the search page is shown.
    void SearchEndReport(int foundTotal);
    // From a search start to its end or the user's Cancel.
    bool SearchRunning() const { return searchRunning; }

    void SetScale(double scale);
    void ApplyScale(double scale);
    void ApplyProgressBarRadius();

    void SetStickId(const QString &id);
    void SetSoftwareVersion(const QString &version);
    void SetFirmwareVersion(const QString &version);
    void RetranslateTexts();
    void HideSaveListView();

signals:
    void StartSearchSignal();
    void CancelSearchSignal();
    void GetStartSignal();
    void SaveChannelListSignale();
    void WelcomeGetStartSignal();
    void UpdateSinal();
    void CancelBackToNoSignalView();
    void CancelBackToMenuAutoSearch();

public slots:
    void SearchingAddChannelNodeDelay(char *StrName);
    void on_ChannelsearchButton_clicked();
    void on_CancelSearchButton_clicked();
    void on_SearchStartButton_clicked();
    void on_Search_ChannelSearchButton_clicked();
    void on_Search_SaveListButton_clicked();
    void on_SearchFailed_CnSearchButton_clicked();
    void on_SearchFailed_CancelButton_clicked();
    void on_SupportpageButton_clicked();
    void on_SearchRepeatSearchButton_clicked();
    void on_welcomeStartButton_clicked();
    void on_firstUpdateButton_clicked();
    void on_UpdateButton_clicked();
    void on_helpTextButton_clicked();
    void on_helpTextButton_2_clicked();
    void on_helpTextButton_3_clicked();
    void on_helpTextButton_4_clicked();
    void on_helpTextButton_5_clicked();
    void on_helpTextButton_6_clicked();
    void on_helpTextButton_7_clicked();
    void on_leftButton_clicked();
    void on_rightButton_clicked();
    void SaveChannelListSlot(QString listName);
    void ListWidgetResize();
    void BackWidgetResize();
    void ProgressBarRadius(int nValue);
    void handleResults();
    void SetStartWaitingPixmap(int nIndex);

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TestInitialView;

    void LoadPageImages();
    void InitWidgets();
    void ConnectSignals();

    void StartSearch(int fromPage);
    void ShowPageContents(QWidget *page);
    void HideHelpRows();
    void ShowHelpText(const QString &suffix);
    void PlaceSaveListView();
    void KeepUnsaved();
    QList<QWidget *> HelpRow(const QString &suffix) const;
    QString LogoPath(const char *name, int length) const;
    void SizeTile(QListWidget *list, QListWidgetItem *item) const;
    void ResizeTiles(QListWidget *list, const QList<QListWidgetItem *> &items) const;
    void ClearList(QListWidget *list, QList<QListWidgetItem *> &items);
    void ShowFoundCount();
    void AddTiles(QListWidget *list, QList<QListWidgetItem *> &items, const QStringList &names,
                  const QStringList &logos);
    int Scaled(int base) const;

    int returnPage = kWelcomePage;
    // Where a search started from the menu or the status layer goes back to (kBackToMenuAutoSearch,
    // kBackToNoSignalView), kept through its repeats; 0 for the wizard's own searches.
    int searchOrigin = 0;
    int currentPage = kLoadingPage;
    bool searchRunning = false;
    QString skinPath;
    QString savedListName;
    SaveChannelListView *saveListView = nullptr;
    bool saveListShown = false;
    int foundCount = 0;
    QList<QListWidgetItem *> searchingItems;
    QList<QListWidgetItem *> succeedItems;
    double scaleFactor = 1.0;
    int progressRadius = 0;
    QRect lastPaintRect;
    QMovie loadingMovie;
};
