#pragma once
// The full-window status overlay: one of eight message pages (no stick, no TV signal, no internet,
// loading a list, list loaded, updating, update done, update failed) over the window's client
// area. The window chooses the page and acts on the overlay's signals; the overlay only switches
// pages, scales its texts, fills its channel-list popup and times the start of a list load.

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include "ui_layer.h"

class LoadChannelListView;
class QPaintEvent;

class Layer : public QWidget, public Ui_Layer {
    Q_OBJECT

public:
    // Page codes of ShowPage and GetCurrentPage.
    enum LayerPage {
        NoStick = 0,
        NoTVSignal = 1,
        NoInternet = 2,
        LoadingList = 3,
        LoadOK = 4,
        Updating = 5,
        UpdateOK = 6,
        UpdateFail = 7,
    };

    // The name under which an unnamed scan result is stored; never offered in the popup.
    static const QString kUnnamedListId;
    // Milliseconds between choosing a list in the popup and LoadingChannelListSignal.
    static constexpr int kLoadDelayMs = 5000;

    explicit Layer(QWidget *parent = nullptr);

    // Switches to the page once the event loop runs again; any other code only hides the pages'
    // contents.
    void ShowPage(int page);
    int GetCurrentPage() const;
    // 10 to 189 only forwards; 200 is done; everything else is ignored.
    void SetUpdateProgress(int value);
    void ResetUpdateProgress();
    void ShowUpdateButton();
    void HideUpdateButton();
    void SetScale(double scale);
    void RetranslateTexts();

    // Keeps a 16:9 content area centred in a full-window overlay: from the size of the overlay's
    // back widget and the overlay's own size, gives the side spacers of `across` and the spacers
    // above and below the content in `down` their margins.
    static void FitContentArea(QBoxLayout *across, QBoxLayout *down, QSize back, QSize own);
    // The rich text of a help-row link: one underlined link in the given colour.
    static QString LinkText(const QString &url, const QString &text, const char *colour);

signals:
    void ChannelSearchSignal();
    void UpdateSignal();
    void LoadingChannelListSignal(QString strName);
    void LoadSucceedCloseSignal();

public slots:
    void on_ChannelsearchButton_clicked();
    void on_ChangelistButton_clicked();
    void on_closeButton_clicked();
    void on_closeButton_2_clicked();
    void on_updateButton_clicked();
    void ChannelListItemClicked(const QString &strName);
    void LoadingChannelList();
    void ProgressBarRadius(int nValue);
    void handleResults();

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TestLayer;

    void LoadPagePictures();
    void CreateChannelListPopup();
    void InitConnections();
    QWidget *PageWidget(int page) const;
    void HideHelpRows();
    void ApplyScale(double scale);
    void ApplyProgressBarRadius();
    // Sizes and places the popup over ChangelistButton for listCount names.
    void LayOutPopup();

    LoadChannelListView *loadListView = nullptr;
    int listCount = 0;
    int currentPage = NoStick;
    double scaleFactor = 1.0;
    int progressRadius = 0;
    // What the popup was last laid out for; a paint lays it out again only when this changed.
    QSize m_popupButtonSize;
    QPoint m_popupButtonPos;
    int m_popupListCount = -1;
    double m_popupScale = -1;
};
