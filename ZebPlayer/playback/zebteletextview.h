#pragma once
// The teletext window over the video area: a toolbar (Exit, home, previous, next, last viewed, the
// three-digit page entry, the transparency choice) above the viewport that shows the page. It
// navigates by calling the engine's page functions and takes the pages the bridge announces from
// the bridge's snapshot. Two display modes: full screen (the page opaque on black) and transparent
// (only the characters opaque over the video).
//
// Main thread only; the viewport's drawing thread keeps its own lock, the bridge's snapshot takes
// the bridge's.

#include <QTimer>
#include <QWidget>

#include <memory>

#include "st_api.h"

namespace Ui {
class ZebTeletextView;
}

class QAction;
class QActionGroup;
class QMenu;
class ZebTeletextViewport;

class ZebTeletextView : public QWidget {
    Q_OBJECT

public:
    // The display modes of SetDisplayMode.
    static constexpr int kFullScreenMode = 0;
    static constexpr int kTransparentMode = 1;

    explicit ZebTeletextView(QWidget *parent = nullptr);
    ~ZebTeletextView() override;

    void SetLanguageTexts();
    // The page entry shows "100", selected.
    void ResetPageEdit();
    // The page entry takes the keyboard, so digits and Return select a page without a click.
    void FocusPageEdit();
    void ClearViewPort();
    void SetDisplayMode(int mode);
    ZebTeletextViewport *Viewport() const;

signals:
    // 500 ms after Exit.
    void ExitBtClickedSig();

public slots:
    void HomeBtClickedSlot();
    void prevBtClickedSlot();
    void nextBtClickedSlot();
    void backBtClickedSlot();
    void PageEdited();
    void FullScreenActionSlot();
    // The teletext subtitle mode of the settings: nothing to do here.
    void SubtitleActionSlot();
    void TransparentActionSlot();
    void ExitActionSlot();
    void PageChanaged(const QString &text);
    void AlphaComboBoxIndexChanage(const QString &text);
    // The bitmap's pointer is not read: the page is the bridge's snapshot.
    void DrawBitmapSlot(ushort x, ushort y, Bitmap_T *pBitmapFont);

protected:
    void showEvent(QShowEvent *event) override;
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;

private:
    friend class TestZebTeletextView;

    void InitView();
    void ConnectSignals();
    void RestoreDisplayMode();
    void RetranslateActions();
    void ShowPageCount();
    // The entry's text as a page number; 0 when it is none.
    int EnteredPage() const;
    void ShowPage(int page);
    void ShowEnginePage();
    void ReadBridgePage(ushort x, ushort y);

    std::unique_ptr<Ui::ZebTeletextView> ui;
    QMenu *m_pModeMenu = nullptr;
    QAction *m_pFullScreenAction = nullptr;
    QAction *m_pSubtitleAction = nullptr;
    QAction *m_pTransparentAction = nullptr;
    QAction *m_pExitAction = nullptr;
    QActionGroup *m_pActionGroup = nullptr;
    // Set once the engine's palette went to the drawing thread in this opening of teletext.
    bool m_bPaletteFetched = false;
    // A read of the bridge's page is queued behind the announcements that came so far.
    bool m_bPageReadQueued = false;
    // Exit's delay; a showing stops it, so a quick reopening is not hidden again.
    QTimer m_exitTimer;
};
