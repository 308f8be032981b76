#pragma once
// The now-playing bar at the bottom of the video: the channel's logo (or its name), the running
// programme's title, its begin and end time around a thin progress bar, and MORE INFO, on which the
// window opens the media information panel when the pointer rests there (the window connects the
// button's hover signals itself). It shows only what the play-list entry it is given holds; the
// window hands it a copy of the current entry. Main thread only; no lock.

#include <QFrame>
#include <QString>

#include <memory>

struct PlaylistItemInfo;

namespace Ui {
class ProgressView;
}

class ProgressView : public QFrame {
    Q_OBJECT

public:
    explicit ProgressView(QWidget *parent = nullptr);
    ~ProgressView() override;

    void SetLanguageTexts();
    // Clears the bar, then fills it from the entry; null leaves it cleared.
    void SetPlaylistItemInfo(PlaylistItemInfo *info);
    // Fills the bar over what it shows; an entry without its programme part changes nothing.
    void RefreshPlaylistItemInfo(PlaylistItemInfo *info);
    void ClearInfo();

    std::unique_ptr<Ui::ProgressView> ui;

public slots:
    void SetTitle(QString Str);
    // A logo path under the skin shows as a picture, any other text as plain text.
    void SetLogo(QString strPath);
    void SetBeginTime(QString str);
    void SetEndTime(QString str);
    // Values outside 0 to 100 leave the bar unchanged.
    void SteProgress(int value);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Fill(const PlaylistItemInfo &info);

    QString m_strSkinPath;
};
