#pragma once
// The SEARCH page's TV SHOWS grid: one tile per programme found, keeping a copy of its service key
// and programme record. A click hands out the clicked tile's copies through the process-wide click
// buffers, valid until the next click. GUI thread only; no lock.
//
// A week's search finds over a hundred programmes, of which the page shows a dozen, and a tile is
// costly to build (its form, the style sheet's polish, a logo file look-up). So AddTile adds the
// row with its size and keeps the record; the tile is built when the row comes into view
// (BuildTilesInView, which the page calls as it lays out, scrolls or grows) or is asked for (Tile).

#include <QByteArray>
#include <QListWidget>
#include <QString>

#include <vector>

#include "channel.h"
#include "playlistdatabase.h"

typedef ChannelsItem *pChannelsItem;
class TvGuideIconListItem;

class SearchIconList : public QListWidget {
    Q_OBJECT

public:
    explicit SearchIconList(QWidget *parent = nullptr);
    ~SearchIconList() override;

    // A null record adds no row.
    void AddTile(const ChannelsItem *item, dvb_service_t service);
    void RemoveTile(int row);
    void RemoveAllTiles();
    // The row's tile, built first when the row has none yet; null for a row out of range.
    TvGuideIconListItem *Tile(int row);
    // Builds the tiles of the rows in the visible part of the list that have none yet.
    void BuildTilesInView();
    bool HasTile(int row) const;

signals:
    void IconItemClickedSig(dvb_service_t *ServiceInfo, pChannelsItem ProgramInfo);

public slots:
    void TvShowsItemClicked(QListWidgetItem *item);

private:
    // What AddTile was given for a row whose tile is not built yet; a null text stays null.
    struct PendingTile {
        bool pending = false;
        dvb_service_t service{};
        ChannelsItem times{};  // start, end, duration, progress; no texts
        QByteArray logo, channel, event, start, end;
    };
    bool IsPending(int row) const;
    void BuildTile(int row);

    QString m_skinPath;
    std::vector<PendingTile> m_pending;  // by row
};
