#pragma once
// The widget kit: small widgets that add one behaviour each to a plain Qt widget, shared by the
// views and dialogs. All of them live on the GUI thread.

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPoint>
#include <QProgressBar>
#include <QProxyStyle>
#include <QRadialGradient>
#include <QRectF>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QSvgRenderer>
#include <QWidget>

#include <memory>

#include "channel.h"

class QAction;
class QMenu;
class QTimer;
struct ChannelsItem;

namespace Ui {
class PlayListItem;
}

// A combo box whose popup is a list widget, so its items are rows of that list.
class ZebComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit ZebComboBox(QWidget *parent = nullptr);

private:
    void SetListView();
};

// Paints a vertical slider as a grey column with the red part below the handle; nothing else.
class ZebStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit ZebStyle(QStyle *style = nullptr);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    QString m_skinPath;
};

// A slider that jumps to the pressed point and takes only the Up and Down keys.
class ZebSlider : public QSlider {
    Q_OBJECT

public:
    explicit ZebSlider(QWidget *parent = nullptr);

signals:
    void MousePressSig();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A label that reports a left-button release.
class MediaInfoLogo : public QLabel {
    Q_OBJECT

public:
    explicit MediaInfoLogo(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// A push button that reports hover and focus.
class ZebPushButton : public QPushButton {
    Q_OBJECT

public:
    explicit ZebPushButton(QWidget *parent = nullptr);

signals:
    void FoucusInSignal();
    void FoucusOutSignal();
    void HoverEnterSignal();
    void HoverLeaveSignal();

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A label whose text scrolls to the left as a marquee. Mode 1 scrolls until the end of the text
// shows and rests there; every other mode wraps around. Modes 0 and 1 scroll only a text wider
// than the label. At rest, a text wider than the label ends in "..." and shows whole as its tool
// tip. The text is plain: it comes from the broadcast.
class ZebLabel : public QLabel {
    Q_OBJECT

public:
    explicit ZebLabel(QWidget *parent = nullptr);
    ~ZebLabel() override;

    void SetLabelText(const QString &text);
    QString GetLabelText() const;
    void ClearLabelText();
    void SetHoverSorll(bool hover);
    void SetSorllMode(int mode);

public slots:
    void UpdateIndex();
    void StartSorll();
    void StopSorll();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TestComponentPart;

    bool Elided() const;
    void UpdateToolTip();

    QString m_text;
    QString m_scrollText;
    int m_offset = 0;
    int m_textWidth = 0;
    bool m_hover = false;
    int m_mode = 0;
    QTimer *m_timer = nullptr;
};

// A label that shows its full text elided on the right to its width.
class DElideLabel : public QLabel {
    Q_OBJECT

public:
    explicit DElideLabel(QWidget *parent = nullptr);

    void SetElideText(const QString &text);
    QString GetElideText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_fullText;
};

// A list widget that reports each resize instead of handling it.
class DListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit DListWidget(QWidget *parent = nullptr);

signals:
    void SizeChange();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// A progress bar that reports half its height on each resize, for a rounded style.
class DProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit DProgressBar(QWidget *parent = nullptr);

signals:
    void RadiusChange(int nValue);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// Paints an SVG image scaled to the widget, directly or through a cached image, with an optional
// gloss over its upper half.
class SvgRenderWidget : public QWidget {
    Q_OBJECT

public:
    explicit SvgRenderWidget(QWidget *parent = nullptr);

    void LoadSvg(const QString &fileName);
    void SetDirectRender(bool direct);
    void SetGlossEnabled(bool gloss);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TestComponentPart;

    // The gloss of a w x h widget: its gradient and the ellipse's rectangle.
    static QRadialGradient GlossGradient(int w, int h);
    static QRectF GlossRect(int w, int h);

    QSvgRenderer m_renderer;
    QImage m_cache;
    bool m_direct = false;
    bool m_gloss = false;
};

// The list of every MenuListView: clicks become row numbers; an optional right-click menu offers
// "Delete" and "Delete all".
class CiMenuList : public QListWidget {
    Q_OBJECT

public:
    explicit CiMenuList(QWidget *parent = nullptr);

    void AddItem(const QString &text);
    void RemoveItem(int row);
    void ClearItems();
    void SetRightButtonMenuEnable(bool enable);

signals:
    void MenuItemClickedSig(int index);
    void MenuItemDoubleClickedSig(int index);
    void MouseRightButtonDeleteSig(int index);
    void MouseRightButtonDeleteAllSig(int index);

public slots:
    void MenuItemClicked(QListWidgetItem *item);
    void MenuItemDoubleClicked(QListWidgetItem *item);
    void MoutseRightButtonDeleteSlot(bool checked);
    void MoutseRightButtonDeleteAllSlot(bool checked);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class TestComponentPart;

    void InitRightButtonMenu();
    void ConnectSignals();
    int RowAtLastRightClick() const;

    QPoint m_rightClickPos;
    bool m_rightMenuEnabled = false;
    QMenu *m_rightMenu = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_deleteAllAction = nullptr;
};

// One row of the channel list: logo or name, the running programme's span, its title as a hover
// marquee and a thin progress bar.
class PlayListItem : public QWidget {
    Q_OBJECT

public:
    explicit PlayListItem(QWidget *parent = nullptr);
    ~PlayListItem() override;

    // A path under the skin folder shows that picture (nothing when it cannot be loaded); any
    // other text shows as text.
    void SetLogo(const QString &text);
    // Always text: a broadcast name never picks a file.
    void SetLogoText(const QString &text);
    // An unchanged title keeps a running marquee going.
    void SetTitle(const QString &text);
    void SetTime(const QString &text);
    void SetProgress(const int &value);

protected:
    bool event(QEvent *event) override;

private:
    friend class TestPlayList;

    std::unique_ptr<Ui::PlayListItem> ui;
};

// The list of the channel list panel: one PlayListItem per row, clicks and Return as row numbers,
// rows reordered by dragging them inside this list (each completed drop reported once as
// (start row, end row)), and scrolling while the pointer rests near the top or bottom edge.
class PlayListView : public QListWidget {
    Q_OBJECT

public:
    explicit PlayListView(QWidget *parent = nullptr);
    ~PlayListView() override;

    // The name comes from the service record by its length byte when one is given (a name field
    // has no terminator when full, and ISO 8859 names start 0x10 0x00), else from the entry.
    void AddChannelsItem(const ChannelsItem *item, const service_info_t *service = nullptr);
    void UpdateChannelsItem(unsigned int row, const ChannelsItem *item);
    void ClearItems();
    void TakeRow(unsigned int row);
    void SetCurrentRow(int &row);
    void SetDragMoveEnabled(bool on);

signals:
    void ChannelsItemClickedSig(int nIndex);
    void ChannelsItemDoubleClickedSig(int nIndex);
    void ChannelsItemMoveSig(int startIndex, int endIndex);
    void ChannelsItemHaveMoved();

public slots:
    void ChannelsItemClicked(QListWidgetItem *item);
    void ChannelsItemDoubleClicked(QListWidgetItem *item);
    void ChannelsItemSelectionChanged();
    void ScrollUp();
    void ScroDown();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool dropMimeData(int index, const QMimeData *data, Qt::DropAction action) override;

private:
    friend class TestPlayList;

    void ShowProgramme(PlayListItem *row, const ChannelsItem *item);
    void ForgetDrag();

    QTimer *m_scrollUpTimer = nullptr;
    QTimer *m_scrollDownTimer = nullptr;
    QListWidgetItem *m_pressedItem = nullptr;
    QPoint m_hoverPoint;
    int m_dragStartRow = 0;
    int m_dropRow = 0;
    QPoint m_pressPoint;
    QPoint m_currentPoint;
    QString m_skinPath;
    // Set while a drag of this view runs; a rebuild of the rows clears it, so its drop does nothing.
    bool m_dragging = false;
};
