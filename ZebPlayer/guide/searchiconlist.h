#pragma once
// The SEARCH page's TV SHOWS grid: one tile per programme found, keeping a copy of its service key
// and programme record. A click hands out the clicked tile's copies through the process-wide click
// buffers, valid until the next click. GUI thread only; no lock.

#include <QListWidget>
#include <QString>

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
    TvGuideIconListItem *Tile(int row) const;

signals:
    void IconItemClickedSig(dvb_service_t *ServiceInfo, pChannelsItem ProgramInfo);

public slots:
    void TvShowsItemClicked(QListWidgetItem *item);

private:
    QString m_skinPath;
};
