/*
 * Changes pages in two steps: ShowPage records the wanted page and blanks the pages at once, and
 * handleResults, run later from the event loop, shows that page's widgets, hides the popup and
 * help rows again and scales the texts. Both steps and ApplyScale share currentPage; scaleFactor
 * feeds the style sheets and the popup's layout check. A click on the list button fills, lays out
 * and shows the popup, and a chosen name then passes through the loading page and a delay before
 * the load signal goes out. The progress bar starts from ResetUpdateProgress and only moves
 * forward until the done value.
 */
#include "layer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QTimer>

#include "chnanellistdatabase.h"
#include "designscale.h"
#include "loadchannellistview.h"

// The pictures are linked in from a static library: register them before the first page loads.
static void InitPictureResources() { Q_INIT_RESOURCE(zebplayer); }

const QString Layer::kUnnamedListId = QString::fromLatin1(ChnanelListDataBase::kUnnamedListName);

namespace {

// Both sizes are cut to whole pixels: a factor of 1.25 turns 14 into 17.5 and so 17, and 22 into
// 27.5 and so 27.
QString PaddingStyle(double f) {
    return QStringLiteral("padding:  %1px %2px  %1px %2px;").arg(int(14 * f)).arg(int(22 * f));
}

QString FontStyle(int base, double f) { return QStringLiteral("font-size: %1px;").arg(int(base * f)); }

// The three looks of the progress bar; %1 is the corner radius.
const char kProgressSquareEnd[] =
    "DProgressBar#updateProgress{\n\t\t\tborder-radius: %1px;\n}\n"
    "DProgressBar#updateProgress::chunk{\n\t\t\tborder-top-left-radius: %1px;\n"
    "\t\t\tborder-bottom-left-radius: %1px;\n\t\t\tborder-top-right-radius: 0px;\n"
    "\t\t\tborder-bottom-right-radius: 0px;\n}";
// Leaves out the right corners of the chunk, which the look above sets to 0. One arg() call fills
// each %1 of a look, as it replaces every place that carries the lowest marker.
const char kProgressOpenEnd[] =
    "DProgressBar#updateProgress{\n\t\t\tborder-radius: %1px;\n}\n"
    "DProgressBar#updateProgress::chunk{\n\t\t\tborder-top-left-radius: %1px;\n"
    "\t\t\tborder-bottom-left-radius: %1px;\n}";
const char kProgressDone[] =
    "DProgressBar#updateProgress{\n\t\t\tborder-radius: %1px;\n}\n"
    "DProgressBar#updateProgress::chunk{\n\t\t\tborder-radius: %1px;\n}";

constexpr int kProgressFirst = 10;
// SetUpdateProgress drops the values 190 to 199, which lie between this end and the done value.
constexpr int kProgressLast = 189;
constexpr int kProgressDoneValue = 200;

}  // namespace

// The order matters: setupUi creates the pages that the pictures and the popup need, and
// RetranslateTexts and InitConnections both use loadListView, so the popup must exist before them.
// The on_..._clicked slots are absent from InitConnections because setupUi connects them by object
// name; renaming a button or its slot breaks that link without a compile error.
Layer::Layer(QWidget *parent) : QWidget(parent) {
    InitPictureResources();
    setupUi(this);
    LoadPagePictures();
    CreateChannelListPopup();
    RetranslateTexts();
    InitConnections();
}

void Layer::LoadPagePictures() {
    loadListView = nullptr;
    const struct {
        SvgRenderWidget *page;
        const char *picture;
        bool direct;
    } pictures[] = {
        {updateFailPage, ":/Resources/Layer-sorry.svg", false},
        {noTVSignalPage, ":/Resources/Layer-sorry.svg", true},
        {noStickPage, ":/Resources/nostick.svg", true},
        {noInternetPage, ":/Resources/no Internet.svg", false},
        {loadOKPage, ":/Resources/worked out.svg", true},
        {updateOKPage, ":/Resources/worked out.svg", false},
        {updatingPage, ":/Resources/Layer-smile.svg", false},
        {loadingListPage, ":/Resources/Layer-loading.svg", true},
    };
    // A new page needs a row in this table and also an entry in PageWidget, in the list of
    // ShowPage and in the switch of ApplyScale.
    for (const auto &p : pictures) {
        p.page->LoadSvg(QString::fromUtf8(p.picture));
        if (p.direct) p.page->SetDirectRender(true);
    }
}

void Layer::CreateChannelListPopup() {
    // As a child of the no-signal page the popup is among the widgets that ShowPage hides and
    // handleResults shows, which is why handleResults has to hide it again.
    loadListView = new LoadChannelListView(noTVSignalPage);
    loadListView->hide();
    HideHelpRows();
}

void Layer::InitConnections() {
    connect(loadListView, &LoadChannelListView::ItemClickedSignal, this, &Layer::ChannelListItemClicked);
    connect(updateProgress, &DProgressBar::RadiusChange, this, &Layer::ProgressBarRadius);
}

// Null stands for an unknown page code; handleResults then leaves the stacked widget as it is.
QWidget *Layer::PageWidget(int page) const {
    switch (page) {
    case NoStick: return noStickPage;
    case NoTVSignal: return noTVSignalPage;
    case NoInternet: return noInternetPage;
    case LoadingList: return loadingListPage;
    case LoadOK: return loadOKPage;
    case Updating: return updatingPage;
    case UpdateOK: return updateOKPage;
    case UpdateFail: return updateFailPage;
    default: return nullptr;
    }
}

// GetCurrentPage reports the new page from here on, before it is on screen. If Updating and then
// UpdateFail are asked for in one pass, handleResults is queued twice, and both runs read
// UpdateFail.
void Layer::ShowPage(int page) {
    currentPage = page;
    for (QWidget *p : {static_cast<QWidget *>(noStickPage), static_cast<QWidget *>(noTVSignalPage),
                       static_cast<QWidget *>(noInternetPage), static_cast<QWidget *>(loadingListPage),
                       static_cast<QWidget *>(loadOKPage), static_cast<QWidget *>(updateOKPage),
                       static_cast<QWidget *>(updatingPage), static_cast<QWidget *>(updateFailPage)}) {
        // findChildren descends through all levels, so nested widgets are hidden one by one. Each
        // then needs its own show() in handleResults; showing the page alone would not bring them
        // back.
        for (QWidget *child : p->findChildren<QWidget *>()) child->hide();
    }
    // The page appears once the caller is back in the event loop: every switch of one pass shows
    // the last page asked for.
    QTimer::singleShot(0, this, &Layer::handleResults);
}

int Layer::GetCurrentPage() const { return currentPage; }

void Layer::handleResults() {
    if (QWidget *page = PageWidget(currentPage)) {
        // This also shows what should stay hidden, such as the help rows and the popup, so the
        // hiding has to follow it. A widget of this page that was hidden between ShowPage and this
        // run appears again too.
        for (QWidget *child : page->findChildren<QWidget *>()) child->show();
        HideHelpRows();
        loadListView->hide();
        if (currentPage == NoTVSignal) loadListView->hide();
        LayerStackedWidget->setCurrentWidget(page);
    }
    // ApplyScale styles the texts of the current page only, so a page that was not current at the
    // last change of scale gets its sizes here.
    ApplyScale(scaleFactor);
}

void Layer::HideHelpRows() {
    for (int suffix = 6; suffix <= 10; ++suffix) {
        for (const char *name : {"HelpButton", "helpTextButton", "helpLabel1", "solvane_TV_Link", "helpLabel2",
                                 "customer_account_link"}) {
            // A name that the form lacks for this suffix is passed over.
            if (auto *w = findChild<QWidget *>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(suffix))) w->hide();
        }
    }
}

void Layer::SetUpdateProgress(int value) {
    if (value >= kProgressFirst && value <= kProgressLast) {
        // Late or repeated values are dropped: with the bar at 120, a 90 changes nothing. After
        // the done value the bar also stays put until ResetUpdateProgress.
        if (value > updateProgress->value()) {
            updateProgress->setValue(value);
            // QProgressBar repaints only once its fill has grown by a chunk's width (9 pixels):
            // the bar follows every value.
            updateProgress->update();
        }
    } else if (value == kProgressDoneValue) {
        // The done look rounds all four corners of the chunk, as the fill now reaches the right
        // end of the bar too.
        updateProgress->setStyleSheet(QString::fromLatin1(kProgressDone).arg(progressRadius));
        updateProgress->setValue(kProgressDoneValue);
    }
}

// Sets the value directly and so gets round the forward-only rule of SetUpdateProgress. Without
// this call a second update would ignore its values until they passed the point where the last one
// stopped.
void Layer::ResetUpdateProgress() {
    updateProgress->setStyleSheet(QString::fromLatin1(kProgressSquareEnd).arg(progressRadius));
    updateProgress->setValue(kProgressFirst);
}

void Layer::ProgressBarRadius(int nValue) {
    // The radius is kept because SetUpdateProgress and ResetUpdateProgress build their style
    // sheets from it later.
    progressRadius = nValue;
    ApplyProgressBarRadius();
}

void Layer::ApplyProgressBarRadius() {
    // The look is chosen from the bar's value, so a change of radius on a full bar keeps its right
    // corners rounded.
    const char *style = updateProgress->value() == updateProgress->maximum() ? kProgressDone : kProgressOpenEnd;
    updateProgress->setStyleSheet(QString::fromLatin1(style).arg(progressRadius));
}

void Layer::ShowUpdateButton() { updateButton->show(); }

void Layer::HideUpdateButton() { updateButton->hide(); }

// The popup's text is scaled at once, but its place and size follow at the next paint, where
// paintEvent finds that scaleFactor differs from m_popupScale.
void Layer::SetScale(double scale) {
    scaleFactor = scale;
    ApplyScale(scale);
}

void Layer::ApplyScale(double f) {
    scaleFactor = f;
    const QString head = FontStyle(design::kHeadlinePx, f);
    const QString sub = FontStyle(design::kBodyPx, f);
    const QString button = sub + PaddingStyle(f);
    const QString small = FontStyle(design::kNotePx, f);
    auto style = [](std::initializer_list<QWidget *> widgets, const QString &sheet) {
        for (QWidget *w : widgets) w->setStyleSheet(sheet);
    };
    // Each help row belongs to one page by its suffix: 6 no signal, 7 no stick, 8 no internet, 9
    // loading list, 10 update failed. The other three pages style no row.
    auto helpRow = [this, f](int suffix) {
        const QString sheet = FontStyle(design::kHelpPx, f);
        for (const char *name : {"HelpButton", "helpTextButton", "helpLabel1", "solvane_TV_Link", "helpLabel2",
                                 "customer_account_link"}) {
            if (auto *w = findChild<QWidget *>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(suffix)))
                w->setStyleSheet(sheet);
        }
    };
    switch (currentPage) {
    case NoStick:
        style({noStickHead}, head);
        style({noStickSub}, sub);
        helpRow(7);
        break;
    case NoTVSignal:
        style({noSignalHead}, head);
        style({noSignalSub}, sub);
        style({ChannelsearchButton, ChangelistButton}, button);
        style({noSignalLeftSub2, noSignalRightSub2, noSignalLeftSub3, noSignalRightSub3}, small);
        helpRow(6);
        break;
    case NoInternet:
        style({noInternetHead}, head);
        style({noInternetSub}, sub);
        helpRow(8);
        break;
    case LoadingList:
        style({loadingHead}, head);
        style({loadingSub, listName}, sub);
        helpRow(9);
        break;
    case LoadOK:
        style({OKHead}, head);
        style({OKSub}, sub);
        break;
    case Updating:
        style({updatingHead}, head);
        style({updatingSub}, sub);
        break;
    case UpdateOK:
        style({updateOKHead}, head);
        style({updateOKSub}, sub);
        break;
    case UpdateFail:
        style({updateFailHead}, head);
        style({updateFailSub}, sub);
        style({updateButton}, button);
        helpRow(10);
        break;
    default:
        break;
    }
    // Runs for every page code, as the popup has to be at the right scale before it is next
    // opened.
    loadListView->SetScale(f);
}

void Layer::RetranslateTexts() {
    noStickHead->setText(tr("Oops, no TV-Stick recognized!"));
    noStickSub->setText(tr("Please connect your TV-Stick to a free USB-Port."));
    noInternetHead->setText(tr("Oops, no internet connection recognized!"));
    noInternetSub->setText(tr("Please connect to the internet to check for new updates."));
    noSignalHead->setText(tr("Sorry, currently no TV-Signal available."));
    noSignalSub->setText(tr("In order to view TV programmes again, you have the following options:"));
    noSignalLeftSub2->setText(tr("Check the connection and position"));
    noSignalLeftSub3->setText(tr("of your antenna and perform a"));
    noSignalRightSub2->setText(tr("In case of a relocation"));
    ChannelsearchButton->setText(tr("Channel search      "));
    ChangelistButton->setText(tr("Change channel list      "));
    loadingHead->setText(tr("We are currently loading another channel list..."));
    loadingSub->setText(tr("Please be patient, while we are loading your channel list"));
    OKHead->setText(tr("It worked out!"));
    updateOKHead->setText(tr("It worked out!"));
    OKSub->setText(tr("Your channel list has been loaded successfully. Please enjoy Brivo Vidlet Player."));
    updatingHead->setText(tr("We are currently improving \nyour TV experience!"));
    updatingSub->setText(tr("We are updating your player software. This process usually doesn't take long."));
    updateOKSub->setText(tr("The software update was successful. Please enjoy Brivo Vidlet Player."));
    updateFailHead->setText(tr("Unfortunately, it didn't work!"));
    updateFailSub->setText(tr("The software update was unsuccessful. \nPlease check your internet connection and try again."));
    updateButton->setText(tr("Update      "));
    const QString website = LinkText(QStringLiteral(ZEB_WEBSITE_URL), QStringLiteral("Brivo Vidlet"), "#FFFFFF");
    const QString account =
        LinkText(QStringLiteral(ZEB_CUSTOMER_ACCOUNT_URL), tr("customer account"), "#c71222");
    // The lookups are used directly, so the form must hold these five widgets, with these types,
    // for each suffix from 6 to 10.
    for (int suffix = 6; suffix <= 10; ++suffix) {
        const QString s = QString::number(suffix);
        findChild<QPushButton *>(QStringLiteral("helpTextButton_") + s)->setText(tr("Require assistance?"));
        findChild<QLabel *>(QStringLiteral("helpLabel1_") + s)->setText(tr("Find additional information on our website"));
        findChild<QLabel *>(QStringLiteral("helpLabel2_") + s)->setText(tr("and in your"));
        findChild<QLabel *>(QStringLiteral("solvane_TV_Link_") + s)->setText(website);
        findChild<QLabel *>(QStringLiteral("customer_account_link_") + s)->setText(account);
    }
    loadListView->RetranslateTexts();
}

void Layer::on_ChannelsearchButton_clicked() { emit ChannelSearchSignal(); }

// Reads the lists afresh on each click, so the popup shows what the database holds now. Three
// stored lists, one of them under the unnamed id, give listCount 2.
void Layer::on_ChangelistButton_clicked() {
    listCount = 0;
    loadListView->ClearItems();
    const ChnanelListDataBase::ChannelListMap lists = ChnanelListDataBase::GetInstance()->GetChannelListMap();
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        if (it.key() == kUnnamedListId) continue;
        loadListView->AddItem(it.key());
        ++listCount;
    }
    // With no named list there is nothing to choose, and the popup is not opened.
    if (listCount == 0) return;
    LayOutPopup();
    loadListView->show();
    HideHelpRows();
}

void Layer::LayOutPopup() {
    // The size and position are also stored in the m_popup fields, which paintEvent compares; a
    // layout that did not store them would be repeated at each paint.
    const int w = ChangelistButton->width();
    const int h = ChangelistButton->height();
    const QPoint p = ChangelistButton->pos();
    m_popupButtonSize = QSize(w, h);
    m_popupButtonPos = p;
    m_popupListCount = listCount;
    m_popupScale = scaleFactor;
    loadListView->setFixedWidth(w);
    loadListView->findChild<QWidget *>(QStringLiteral("ChannelListButton"))->setFixedHeight(h);
    loadListView->SetItemHeight(h);
    // One or two names get their full height plus one row for the popup's own button: with h = 40,
    // two names give 120. Three to six names stay at the same three rows.
    if (listCount <= 2) {
        loadListView->setFixedHeight((listCount + 1) * h);
        loadListView->move(p);
    } else if (listCount <= 6) {
        loadListView->setFixedHeight(3 * h);
        loadListView->move(p);
    } else {
        // The long popup grows upwards and keeps its lower edge: with h = 40 and the button at y =
        // 400 it is 300 high and starts at 220, so it ends at 520, just as a popup of three rows
        // from 400 does.
        loadListView->setFixedHeight(int(h * 7.5));
        loadListView->move(p.x(), int(p.y() + h * -4.5));
    }
}

void Layer::on_closeButton_clicked() { emit LoadSucceedCloseSignal(); }

void Layer::on_closeButton_2_clicked() { hide(); }

// The signal comes last, so a receiver that calls ShowPage directly, for instance with UpdateFail,
// overrides the Updating page set here.
void Layer::on_updateButton_clicked() {
    ResetUpdateProgress();
    ShowPage(Updating);
    emit UpdateSignal();
}

void Layer::ChannelListItemClicked(const QString &strName) {
    // The label carries the name across the delay: LoadingChannelList reads it back from there
    // when the timer fires.
    listName->SetElideText(strName);
    ShowPage(LoadingList);
    // Precise: a coarse timer of this length may fire a quarter of a second early.
    QTimer::singleShot(kLoadDelayMs, Qt::PreciseTimer, this, &Layer::LoadingChannelList);
}

void Layer::LoadingChannelList() { emit LoadingChannelListSignal(listName->GetElideText()); }

// Reached by releases that no child widget has accepted, so a click beside the popup closes it.
void Layer::mouseReleaseEvent(QMouseEvent *) {
    HideHelpRows();
    loadListView->hide();
}

// The first paint lays the popup out in any case, as the stored list count starts at -1. Later
// paints follow ChangelistButton when the page's layout moves or resizes it.
void Layer::paintEvent(QPaintEvent *) {
    // Setting the popup's style re-polishes and repaints it and so this overlay beneath it: only a
    // change of the button or the list may lay the popup out again, or the two repaint forever.
    if (ChangelistButton->size() != m_popupButtonSize || ChangelistButton->pos() != m_popupButtonPos ||
        listCount != m_popupListCount || scaleFactor != m_popupScale)
        LayOutPopup();
}

void Layer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    FitContentArea(horizontalLayout_4, verticalLayout_7, BackWidget->size(), size());
}

void Layer::FitContentArea(QBoxLayout *across, QBoxLayout *down, QSize back, QSize own) {
    // The widest 16:9 rectangle centred in the back widget, one pixel wider on each side.
    const float w = back.width();
    const float h = back.height();
    const float k = 1.7777778f;
    int width;
    int height;
    // The narrower side sets the size: 1000x800 has the ratio 1.25, so the width rules and gives
    // 1002x562, while 2000x900 gives 1602x900. A height of 0 is harmless in float division and
    // ends in the second branch.
    if (w / h < k) {
        width = int(w + 2);
        height = int(w / k);
    } else {
        width = int(k * h + 2);
        height = int(h);
    }
    // Half of what is left goes to each side: an overlay of 2000x900 with content of 1602x900 gets
    // m = 199 and n = 0.
    const int m = (own.width() - width) / 2;
    const int n = (own.height() - height) / 2;
    for (int i : {0, across->count() - 1}) {
        // Only the outermost items are touched, and spacerItem() is null for one that is not a
        // spacer. Both boxes must hold at least one item.
        if (QSpacerItem *gap = across->itemAt(i)->spacerItem())
            gap->changeSize(m, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    for (int i : {0, down->count() - 1}) {
        if (QSpacerItem *gap = down->itemAt(i)->spacerItem())
            gap->changeSize(0, n, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    // The box caches the sizes of its items and would go on using the old side gaps without this.
    across->invalidate();
}

// The three-argument arg() fills all places in one pass. With chained calls a %2F inside the
// address would be taken for the place of the colour.
QString Layer::LinkText(const QString &url, const QString &text, const char *colour) {
    return QStringLiteral("<p><a href=\"%1\"><span style=\" text-decoration: underline; color:%2;\">%3</span></a></p>")
        .arg(url.toHtmlEscaped(), QLatin1String(colour), text.toHtmlEscaped());
}

void Layer::showEvent(QShowEvent *) { ApplyScale(scaleFactor); }

void Layer::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) RetranslateTexts();
    QWidget::changeEvent(event);
}
