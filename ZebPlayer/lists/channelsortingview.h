#pragma once
// The settings page on which the user builds the custom channel list: every scanned service on
// the left, the custom list on the right. Rows dragged across are added, rows dragged within the
// right column move, rows dragged out of it are removed and kept in the deleted list. Each edit is
// applied at once to the custom list, the shown list (its mirror while custom sorting is active),
// the deleted list and the right column's rows, under g_PlayListMutex, and then reported by
// ChannelSortingCustomHaveChanage; the main window rebuilds and saves the lists when the page
// closes. Main thread only. The refills and clears run under g_PlayListMutex held by the caller.

#include <QString>
#include <QWidget>

#include <memory>

#include "playlistdatabase.h"

namespace Ui {
class ChannelSortingView;
}

class OriginalChannelList;
class CustomChannelList;

class ChannelSortingView : public QWidget {
    Q_OBJECT

public:
    explicit ChannelSortingView(QWidget *parent = nullptr);
    // Writes the sorting switch to the settings file.
    ~ChannelSortingView() override;

    void RetranslateTexts();
    void RefreshOriginalList();
    void ClearOriginalList();
    void RefreshCustomList();
    void ClearCustomList();
    void SetSortingActive(bool active) { m_bSortingActive = active; }
    bool IsSortingActive() const { return m_bSortingActive; }
    // Whether the custom list holds the entry's service (service id, original network id and
    // frequency).
    bool IsInCustomList(PlaylistItemInfo *entry) const;

    OriginalChannelList *OriginalList() const;
    CustomChannelList *CustomList() const;

    // The copy the editor puts into a list: the service record, the logo file name, the record's
    // LCN and name (terminated), no programme texts.
    static PlaylistItemInfo *CopyEntry(const PlaylistItemInfo &source);

signals:
    void ChannelSortingNoRadioButtonToggledSig(bool checked);
    void ChannelSortingYesRadioButtonToggledSig(bool checked);
    void ChannelSortingCustomHaveChanage();

public slots:
    void ChannelSortingNoRadioButtonToggled(bool checked);
    void ChannelSortingYesRadioButtonToggled(bool checked);
    // "r|r|…|t": left-column rows inserted before custom row t, in that order.
    void DragItemFromOriToCustom(QString indexStr);
    // "s|s|…|T": the selected custom rows (ascending) moved to row T.
    void CustomItemsMove(int startIndex, QString strIndex);
    // "r|r|…": custom rows removed and kept in the deleted list.
    void CustomItemsDragOutSlot(QString strIndex);

protected:
    void changeEvent(QEvent *event) override;

private:
    void RestoreSettings();
    void SaveSettings();
    // A refill of either column ends the meaning of both columns' running drags.
    void ForgetDrags();
    void MoveRows(const QList<int> &rows, int target);
    void MoveEntries(const QList<int> &rows, int target);

    std::unique_ptr<Ui::ChannelSortingView> ui;
    PlayListDataBase *m_pCurrentList = nullptr;
    PlayListDataBase *m_pAllServiceList = nullptr;
    PlayListDataBase *m_pCustomList = nullptr;
    PlayListDataBase *m_pDeleteList = nullptr;
    // The shown list mirrors the custom list; set from the switch.
    bool m_bSortingActive = true;
};
