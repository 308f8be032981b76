#pragma once
// The channel list panel: one row per entry of the shown play list, in list order, so a row index
// is an index into the shown list. Reports clicks as indices and copies every row move into the
// shown list and, while the custom list is shown, into the custom list.

#include <QWidget>

#include <memory>

#include "playlistdatabase.h"

namespace Ui {
class PlayList;
}

class PlayListView;

// 0: all services shown; 1: the custom list shown.
typedef int PlayListType;

class PlayList : public QWidget {
    Q_OBJECT

public:
    explicit PlayList(QWidget *parent = nullptr);
    ~PlayList() override;

    // The caller holds g_PlayListMutex.
    void Refresh();
    void AddRows();
    void Clear();
    // Takes g_PlayListMutex to read the texts the refresher writes.
    void UpdateItems();
    // Null for an index not below the count (a negative one too).
    service_info_t *GetServiceInfo(unsigned int index);
    pPlaylistItemInfo_t GetItemInfo(unsigned int index);
    int GetCount();
    void SetCurrentIndex(int &index);
    // Counts rows, not entries.
    bool IsEmpty();
    void SetPlayListType(int type);
    void RetranslateTexts();
    void AddRow(const ChannelsItem *item);
    void TakeRow(unsigned int row);
    PlayListView *ListView() const;

signals:
    void ItemClickedSig(int nIndex);
    void ItemDoubleClickedSig(int nIndex);
    void ItemHaveMoved();

public slots:
    void ItemClicked(int nIndex);
    void ItemDoubleClicked(int nIndex);
    void ItemMove(int startIndex, int endIndex);

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TestPlayList;

    std::unique_ptr<Ui::PlayList> ui;
    PlayListDataBase *m_currentPlayList = nullptr;
    PlayListDataBase *m_customPlayList = nullptr;
    int m_playListType = 1;
};
