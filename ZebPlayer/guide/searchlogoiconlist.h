#pragma once
// The SEARCH page's CHANNELS grid: one logo (or name) per channel found; a click reports the row.
// GUI thread only; no lock.

#include <QListWidget>
#include <QString>

struct ChannelsItem;
class TvGuideLogoIconListItem;

class SearchLogoIconList : public QListWidget {
    Q_OBJECT

public:
    explicit SearchLogoIconList(QWidget *parent = nullptr);
    ~SearchLogoIconList() override;

    // A record without a channel name adds no row.
    void AddLogo(const ChannelsItem *item);
    void RemoveLogo(int row);
    void RemoveAllLogos();
    TvGuideLogoIconListItem *Logo(int row) const;

signals:
    void IconListItemClickedSig(int nIndex);

public slots:
    void IconListItemClicked(QListWidgetItem *item);

private:
    QString m_skinPath;
};
