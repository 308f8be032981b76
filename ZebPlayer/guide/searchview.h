#pragma once
// The SEARCH page beside the main menu: one text box for a channel name, a genre, a programme title
// or a clock time; a waiting animation while the worker searches; then the CHANNELS and TV SHOWS
// grids, or a line saying nothing was found. A channel tile asks the window to tune that channel,
// a programme tile to show the programme's details.
//
// Widgets on the GUI thread; the search worker on the page's own thread. The result list has no
// lock: the page hands it to the worker with SearchOperate and touches it again only after
// SearchFinishedSig, refusing new searches meanwhile (state 1).

#include <QByteArray>
#include <QList>
#include <QMovie>
#include <QString>
#include <QThread>
#include <QWidget>

#include <memory>

#include "searchthread.h"

namespace Ui {
class SearchView;
}

class SearchView : public QWidget {
    Q_OBJECT

public:
    enum SearchState { ResultsShown = 0, Searching = 1, NothingFound = 2 };
    // Tiles per row of both grids, and the label rows above them.
    static constexpr int kTilesPerRow = 3;
    static constexpr int kLabelHeight = 40;

    explicit SearchView(QWidget *parent = nullptr);
    // Stops a running search, waits for the worker's thread, then frees the results.
    ~SearchView() override;

    void RetranslateTexts();
    int SearchStateValue() const { return m_nSearchState; }

signals:
    void ChannelsListItemClickedSig(short on_id, short ts_id, short service_id);
    void TvShowsItemClickedSig(dvb_service_t *ServiceInfo, pChannelsItem ProgramInfo);
    void SearchOperate(QString str, SearchResultList *ResultList);

public slots:
    void SearchBtnClickedSlot();
    void ChannelsListItemClickedSlot(int index);
    void TvShowsItemClickedSlot(dvb_service_t *ServiceInfo, pChannelsItem ProgramInfo);
    void loadUISlot(QString SearchStr);

protected:
    void changeEvent(QEvent *event) override;
    // A page shown or grown shows more of the TV SHOWS grid: its tiles are built then.
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TestSearchView;
    friend class TestZebPlayerSearch;

    void StartSearchThread();
    void InitView();
    void ConnectSearchSignals();
    void SetSearchState(int state);
    void ShowNoResult(const QString &text);
    void ClearResults();
    void RemoveEntry(int index);
    const char *LogoFileForName(const char *name);
    // The CHANNELS tiles of the entries that have a displayable name; removes the filtered ones.
    void AddChannelTiles();
    void AddProgrammeTiles();
    void SizeGrids();
    // Builds the TV SHOWS tiles that have come into view.
    void BuildShownTiles();

    std::unique_ptr<Ui::SearchView> ui;
    SearchResultList *m_resultList = nullptr;
    QString m_animationPath;
    QMovie m_movie;
    QThread m_workerThread;
    QByteArray m_logoBuffer;
    int m_nSearchState = ResultsShown;
    bool m_buildingTiles = false;
    SearchThread::Stop m_stop = std::make_shared<std::atomic<bool>>(false);
    // The service each CHANNELS tile shows, by tile row.
    QList<dvb_service_t> m_channelTiles;
};
