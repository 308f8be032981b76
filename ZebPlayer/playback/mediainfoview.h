#pragma once
// The media information bar over the bottom of the video: the channel's logo (or name), the running
// programme's title, times, progress and long description, the following programme, and the
// subtitle, audio and teletext choices of the current service. Programme data comes from the
// play-list entry the window hands in (a copy of it) and from the programme database, which the
// panel queries itself. The stream list arrives from the bridge (event 12); a choice in one of the
// two language popups, or the teletext button, becomes a command to the play task. Every label shows
// plain text: the entry's texts come from the broadcast and the stored list file.
// Main thread only; no lock. The database queries are synchronous; play commands are posted.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "play.h"
#include "playlistitemcopy.h"

struct PlaylistItemInfo;
class SubTitleLanguageView;

namespace Ui {
class MediaInfoView;
}

class MediaInfoView : public QWidget {
    Q_OBJECT

public:
    // Where the play commands go: PLAY_SendMsg unless a test records them.
    using PlayCommandSink = std::function<int(u32 command, const void *entry, u32 length)>;
    static void SetPlayCommandSink(PlayCommandSink sink);

    explicit MediaInfoView(QWidget *parent = nullptr);
    ~MediaInfoView() override;

    void SetLanguageTexts();
    // Disables the three stream buttons and empties both popups; the stream list stays.
    void ResetEsButtons();
    // Blanks the panel, then fills it from the entry; null only blanks it.
    void SetPlaylistItemInfo(PlaylistItemInfo *item);
    // Brings the panel up to date without blanking; for the programme already shown only the
    // progress moves.
    void RefreshPlaylistItemInfo(PlaylistItemInfo *item);
    // 0 English, 1 German, 2 none; read when the next stream list arrives.
    void SetSubtitleLanguagePreference(int language);
    // 0 English, 1 German.
    void SetAudioLanguagePreference(int language);

    SubTitleLanguageView *SubtitlePopup() const { return m_pSubtitlePopup; }
    SubTitleLanguageView *AudioPopup() const { return m_pAudioPopup; }

    std::unique_ptr<Ui::MediaInfoView> ui;

signals:
    void TeleTextButtonClickedSignal();
    void SubtitleButtonClickedSignal();
    void AudioButtonClickedSignal();
    void LogoLabelClickedSignal();
    void SubtitleInActiveBtClickedSignal();

public slots:
    void TeleTexetBtClicked();
    void SubtitleBtClicked();
    void AudioButtonClicked();
    // Queued from the bridge: the list is read from the bridge's snapshot.
    void CallBackMoreEsInfoSlot(MoreInfo_t *info);
    void LogoLabelClicked();
    void OpenSubtitle(int index);
    void CloseSubtitle();
    void OpenCurrentSubtitle();
    void SubtitleInActiveBtClicked();
    void SubtitleLanguageButtonClicked(int index);
    void OpenAudio(int index);
    void AudioLanguageButtonClicked(int index);

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class TestMediaInfoView;

    void ClearInfo();
    void ClearNextLine();
    void ShowEntry(const PlaylistItemInfo &item);
    void UpdateNowNext(const PlaylistItemInfo &item);
    void UpdateDescription(const PlaylistItemInfo &item, qint64 nowStart);
    bool ShowsSameEvent(const PlaylistItemInfo &item) const;
    void SetTitle(const QString &text);
    void SetNextTitle(const QString &text);
    void SetDescription(const QString &text);
    void AddSubtitleRow(int entryIndex, bool &subtitleOpened);
    void AddAudioRow(int entryIndex, bool &audioChecked, bool &firstAudio, int &fallbackRow);
    const MoreInfoEntry_t *FindSubtitleEntry(u32 kind, int index) const;
    const MoreInfoEntry_t *FindEntryOfKind(u32 kind, int position) const;
    int EntryCount() const;
    void PlacePopup(SubTitleLanguageView *popup, QWidget *button);
    static void SendCommand(u32 command, const MoreInfoEntry_t *entry);

    SubTitleLanguageView *m_pSubtitlePopup = nullptr;
    SubTitleLanguageView *m_pAudioPopup = nullptr;
    QString m_strSkinPath;
    MoreInfo_t m_moreInfo{};
    // The entry last shown by a refresh, for the same-event check; a fill drops it.
    PlaylistItemCopy m_keptItem;
    // The following programme's span, which its line names again in a new language.
    QString m_strNextSpan;
    int m_nSubtitleIndex = 0;
    bool m_bSubtitleOpened = false;
    int m_nAudioPreference = 0;
    int m_nSubtitlePreference = 2;
};
