#pragma once
// One tile of the TV guide's NOW tab (and of the search page's programme results): the channel's
// logo or name, the title of the programme running now as a hover marquee, its span and a thin
// progress bar. A search result tile also keeps a copy of its service key and programme record.
// Every text shows as plain text. GUI thread only; no lock.

#include <QString>
#include <QWidget>

#include <memory>

#include "channel.h"

class QLabel;
class QProgressBar;
class ZebLabel;
struct ChannelsItem;

namespace Ui {
class TvGuideIconListItem;
}

class TvGuideIconListItem : public QWidget {
    Q_OBJECT

public:
    // The form's fixed size.
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 172;

    explicit TvGuideIconListItem(QWidget *parent = nullptr);
    // Releases the programme copy.
    ~TvGuideIconListItem() override;

    // A path under the skin folder shows that picture (an empty one when it cannot be loaded), any
    // other text shows as text. Names go through SetLogoText: a name never picks a file.
    void SetLogo(const QString &path);
    void SetLogoText(const QString &text);
    void SetTitle(const QString &title);
    // The time span, "" when a time is missing.
    void SetText(const QString &text);
    void SetProgress(int value);

    // Keeps a copy of the record (texts, start, end, duration; KS_Malloc buffers) and of the key,
    // only when the record has a programme name, a logo file name, start and end texts, and a non-zero
    // duration, start and end; otherwise keeps nothing.
    void SetServiceInfo(const ChannelsItem *record, dvb_service_t service);
    // With a copy kept and both outputs given: zeroes both, then fills them as SetServiceInfo copied
    // (the record's non-empty texts in new KS_Malloc buffers, which the caller releases). Otherwise
    // leaves both untouched.
    void GetServiceInfo(dvb_service_t *service, ChannelsItem *record) const;
    void ClearServiceInfo();
    bool HasServiceInfo() const { return m_programme != nullptr; }

    QLabel *LogoLabel() const { return m_logoLabel; }
    ZebLabel *TitleLabel() const;
    QLabel *TimeLabel() const;
    QProgressBar *ProgressBar() const;

private:
    std::unique_ptr<Ui::TvGuideIconListItem> ui;
    QLabel *m_logoLabel = nullptr;
    dvb_service_t m_service{};
    ChannelsItem *m_programme = nullptr;
};
