// The channel sorting editor on the offscreen platform: its form and texts, the sorting switch and
// its setting, and the three edits (drop from the left column, move, drag-out) applied to the rows,
// the custom list, the shown list and the deleted list, with the row-index texts the columns send.
// After every edit the right column's rows, the custom list and the shown list agree entry for
// entry.

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

#include "channelsortingview.h"
#include "customchannellist.h"
#include "dvbtext.h"
#include "globalapplication.h"
#include "originalchannellist.h"
#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

using zeb::uitest::EntrySpec;
using zeb::uitest::makeEntry;

namespace {

// Drives ChannelSortingView through its slots and child widgets, with no mouse and without showing
// it. init() fills the list of all services, and setUp() adds the custom, shown and deleted lists
// before it builds the view from them. A test then passes in the row text a column would send and
// compares the lists with the expected order through numbersOf(), and the rows through
// verifyInStep(). The lists and the stored switch outlive a single test, so init() clears the
// setting and cleanup() empties the lists.
constexpr int kServices = 10;

// A new entry on every call, so the same service can be in several lists without sharing an
// object. service(3) is named S3 and has service id 4 and channel number 4.
PlaylistItemInfo *service(int n) {
    EntrySpec spec;
    spec.name = QByteArray("S") + QByteArray::number(n);
    spec.serviceId = static_cast<u16>(n + 1);
    spec.lcn = static_cast<u16>(n + 1);
    return makeEntry(spec);
}

PlayListDataBase *allServices() { return PlayListDataBase::GetAllServicePlayList(); }
PlayListDataBase *customList() { return PlayListDataBase::GetCustomPlayList(); }
PlayListDataBase *shownList() { return PlayListDataBase::GetCurrentPlayList(); }
PlayListDataBase *deletedList() { return PlayListDataBase::GetDeletePlayList(); }

// The service numbers of a list's entries, by their names.
QList<int> numbersOf(PlayListDataBase *list) {
    QList<int> numbers;
    for (int i = 0; i < list->GetCount(); ++i) numbers << QByteArray(list->GetItemInfo(i)->pChannelsItem->channelsName).mid(1).toInt();
    return numbers;
}

// An invalid QVariant removes the key, which sets up the case of a setting that was never stored.
// The key is removed while the group is open, so the name is relative to that group, and the group
// is closed on both paths.
void setActivate(const QVariant &value) {
    Settings::BeginGroup(QStringLiteral("ChannelSorting"));
    if (value.isValid()) {
        Settings::SetValue(QStringLiteral("Activate"), value);
    } else {
        Settings::Get()->remove(QStringLiteral("Activate"));
    }
    Settings::EndGroup();
}

// Reads the stored value directly, so a test sees what the view wrote and not what the view
// reports about itself.
QVariant activate() {
    Settings::BeginGroup(QStringLiteral("ChannelSorting"));
    const QVariant value = Settings::Value(QStringLiteral("Activate"));
    Settings::EndGroup();
    return value;
}

}  // namespace

// QtTest runs init() and cleanup() around each data row as well. setUp() is not a slot, so QtTest
// does not call it; tests that need filled lists and a view call it themselves.
class TestChannelSortingView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void form();
    void texts_data();
    void texts();
    void switchFromSettings_data();
    void switchFromSettings();
    void switchReemitsToggles();
    void columnsFollowTheLists();
    void dropFromLeftColumn_data();
    void dropFromLeftColumn();
    void move_data();
    void move();
    void dragOut_data();
    void dragOut();
    void editsWithSortingInactive();
    void entryCopy_data();
    void entryCopy();

private:
    // The custom list (and the shown list, its mirror) of copies of these services; the deleted
    // list of copies of those; the editor built and its right column filled.
    void setUp(const QList<int> &custom, const QList<int> &deleted = {});
    // Rows = custom list = shown list, entry for entry.
    void verifyInStep() const;

    // Set by setUp() only. Tests that build a view of their own on the stack leave it empty, and
    // the reset in cleanup() then does nothing.
    std::unique_ptr<ChannelSortingView> view_;
};

void TestChannelSortingView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // texts() looks up its expected words in these languages, so they have to be installed before
    // any test runs.
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestChannelSortingView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    PlayListDataBase::DestroyPlayLists();
    // Closed last: a view writes its switch to the settings when it is destroyed, and cleanup()
    // has destroyed the last one by now.
    Settings::Close();
}

void TestChannelSortingView::init() {
    // Every test starts without a stored switch, so a value written by the previous test's view
    // can't decide this one's start state.
    setActivate(QVariant());
    for (int n = 0; n < kServices; ++n) allServices()->AddNode(service(n));
}

void TestChannelSortingView::cleanup() {
    // The view goes first, because its rows were filled from entries that are about to be
    // released.
    view_.reset();
    // The shown list only borrows entries, from the custom list or, in one test, from the list of
    // all services. It is emptied before the owners release them and is not in the loop, so
    // nothing is released twice.
    shownList()->ClearNode();
    for (PlayListDataBase *list : {customList(), allServices(), deletedList()}) zeb::uitest::releaseAll(list);
}

void TestChannelSortingView::setUp(const QList<int> &custom, const QList<int> &deleted) {
    for (int n : custom) {
        PlaylistItemInfo *entry = service(n);
        customList()->AddNode(entry);
        // The same pointer as in the custom list; verifyInStep() checks the two lists by address.
        shownList()->AddNode(entry);
    }
    for (int n : deleted) deletedList()->AddNode(service(n));
    view_ = std::make_unique<ChannelSortingView>();
    view_->resize(667, 729);
    // Held until the function returns, so both refreshes see one state of the lists. The caller
    // gets the mutex back free and calls the edits without holding it.
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    view_->RefreshOriginalList();
    view_->RefreshCustomList();
}

// Equal counts are checked first, so each index is valid for the rows and both lists. A failed
// check leaves only this helper; the calling test runs on, marked as failed.
void TestChannelSortingView::verifyInStep() const {
    CustomChannelList *rows = view_->CustomList();
    QCOMPARE(rows->count(), customList()->GetCount());
    QCOMPARE(shownList()->GetCount(), customList()->GetCount());
    for (int i = 0; i < rows->count(); ++i) {
        const PlaylistItemInfo *entry = customList()->GetItemInfo(i);
        QCOMPARE(rows->item(i)->text(), OriginalChannelList::RowText(entry->pChannelsItem, entry->pServiceInfo));
        QCOMPARE(shownList()->GetItemInfo(i), entry);
    }
}

void TestChannelSortingView::form() {
    // Built without setUp(), on empty lists, since only the form is looked at. The object is on
    // the stack and is never closed, so its delete-on-close attribute has no effect here.
    ChannelSortingView view;
    QCOMPARE(view.objectName(), QStringLiteral("ChannelSortingView"));
    QCOMPARE(view.windowTitle(), QStringLiteral("ChannelSortingView"));
    QCOMPARE(view.size(), QSize(667, 729));
    QVERIFY(view.testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(view.testAttribute(Qt::WA_NoMousePropagation));
    QVERIFY(view.styleSheet().isEmpty());
    for (const char *name : {"gridLayout_2", "gridLayout", "verticalLayout_3", "horizontalLayout", "horizontalLayout_4",
                             "verticalLayout", "horizontalLayout_2", "verticalLayout_2", "horizontalLayout_3"}) {
        QVERIFY2(view.findChild<QLayout *>(QLatin1String(name)), name);
    }
    QVERIFY(view.findChild<QWidget *>(QStringLiteral("widget")));
    for (const char *name : {"ChannelSortingLabel", "NoRadioButton", "YesRadioButton"}) {
        QWidget *hidden = view.findChild<QWidget *>(QLatin1String(name));
        // In a view that was never shown no child is visible, so visibility would prove nothing.
        // isHidden() is true only for children that were hidden explicitly.
        QVERIFY2(hidden && hidden->isHidden(), name);
    }
    // init() removed the stored switch, and a missing setting counts as yes.
    QVERIFY(view.findChild<QRadioButton *>(QStringLiteral("YesRadioButton"))->isChecked());
    QCOMPARE(view.findChild<QRadioButton *>(QStringLiteral("NoRadioButton"))->sizePolicy().horizontalPolicy(),
             QSizePolicy::Fixed);
    // The lookup asks for the exact list classes, so a plain QListWidget under the right name
    // would give null and fail in the loop.
    const QList<QListWidget *> lists{view.findChild<OriginalChannelList *>(QStringLiteral("OriginalListWidget")),
                                     view.findChild<CustomChannelList *>(QStringLiteral("CustomListWidget"))};
    for (QListWidget *list : lists) {
        QVERIFY(list);
        QCOMPARE(list->minimumWidth(), 210);
        QCOMPARE(list->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(list->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QVERIFY(!list->showDropIndicator());
        QCOMPARE(list->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(view.OriginalList(), lists.at(0));
    QCOMPARE(view.CustomList(), lists.at(1));
}

void TestChannelSortingView::texts_data() { zeb::uitest::addLanguageRows(); }

void TestChannelSortingView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    const QHash<QString, QString> words = zeb::uitest::translations(code, QStringLiteral("ChannelSortingView"));
    // The view is built in one language and switched afterwards, so the test covers the
    // retranslation of an existing view and not just its first texts.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    ChannelSortingView view;
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Language change events are posted, and no event loop runs inside this function, so they are
    // delivered by hand before the texts are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QList<QPair<const char *, const char *>> labels{{"ChannelSortingLabel", "Activate Channel Sorting"},
                                                          {"NoRadioButton", "NO"},
                                                          {"YesRadioButton", "YES"},
                                                          {"OriginalChannelListLabel", "Original Channel List"},
                                                          {"CustomChannelLabel", "Custom Channel List"}};
    for (const auto &label : labels) {
        const QString source = QLatin1String(label.second);
        // Checked first so that a word missing from the translations is reported as such, instead
        // of as a wrong text on the widget.
        QVERIFY2(!words.value(source).isEmpty(), label.second);
        const QObject *widget = view.findChild<QWidget *>(QLatin1String(label.first));
        // Read as a property because the widgets are of different classes, labels and radio
        // buttons, which both have a text property.
        QCOMPARE(widget->property("text").toString(), words.value(source));
    }
    // The language belongs to the process-wide manager and would otherwise carry over into the
    // following tests.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

void TestChannelSortingView::switchFromSettings_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("yes");
    // A missing key must behave like a stored true.
    QTest::newRow("missing") << QVariant() << true;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
}

void TestChannelSortingView::switchFromSettings() {
    QFETCH(QVariant, stored);
    QFETCH(bool, yes);
    setActivate(stored);
    {
        // The block ends the view's life before the setting is read below, because the write
        // happens in its destruction.
        ChannelSortingView view;
        QCOMPARE(view.findChild<QRadioButton *>(QStringLiteral("YesRadioButton"))->isChecked(), yes);
        QCOMPARE(view.findChild<QRadioButton *>(QStringLiteral("NoRadioButton"))->isChecked(), !yes);
        QCOMPARE(view.IsSortingActive(), yes);
    }
    // The view writes the switch back when it goes.
    QCOMPARE(activate().toBool(), yes);
}

void TestChannelSortingView::switchReemitsToggles() {
    ChannelSortingView view;
    QSignalSpy no(&view, &ChannelSortingView::ChannelSortingNoRadioButtonToggledSig);
    QSignalSpy yes(&view, &ChannelSortingView::ChannelSortingYesRadioButtonToggledSig);
    // The view starts on yes. The two buttons exclude each other, so checking one also unchecks
    // the other, and one action gives two signals: no with true and yes with false.
    view.findChild<QRadioButton *>(QStringLiteral("NoRadioButton"))->setChecked(true);
    QCOMPARE(no.count(), 1);
    QCOMPARE(no.first().first().toBool(), true);
    QCOMPARE(yes.count(), 1);
    QCOMPARE(yes.first().first().toBool(), false);
    view.SetSortingActive(false);
    QVERIFY(!view.IsSortingActive());
}

void TestChannelSortingView::columnsFollowTheLists() {
    setUp({3, 1, 4});
    // The testers stay connected to the models and report any inconsistent row insertion or
    // removal as a test failure, which a comparison of the final rows could miss.
    QAbstractItemModelTester left(view_->OriginalList()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester right(view_->CustomList()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(view_->OriginalList()->count(), kServices);
    // The row text is the channel number padded to four digits, three spaces and the name; S3 has
    // number 4.
    QCOMPARE(view_->OriginalList()->item(3)->text(), QStringLiteral("0004   S3"));
    verifyInStep();
    // Clearing and refilling are done under the mutex, as in setUp().
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    view_->ClearCustomList();
    view_->ClearOriginalList();
    QCOMPARE(view_->OriginalList()->count(), 0);
    QCOMPARE(view_->CustomList()->count(), 0);
    view_->RefreshCustomList();
    // Clearing a column removes its rows only. The custom list still has its three entries, so a
    // refresh brings them back.
    QCOMPARE(view_->CustomList()->count(), 3);
}

void TestChannelSortingView::dropFromLeftColumn_data() {
    QTest::addColumn<QList<int>>("custom");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QList<int>>("deletedAfter");
    // The row that must be current after the drop; -1 means that the current row is not checked.
    QTest::addColumn<int>("current");
    const QList<int> six{0, 1, 3, 5, 6, 8};
    // The last part of the text is the target row and the parts before it are rows of the left
    // column, where row and service number are the same. The dropped services go in before the
    // target in the order given: 2, 4 and 9 take rows 1 to 3, and S1 moves from row 1 to row 4.
    QTest::newRow("2|4|9 on row 1") << six << QList<int>{} << "2|4|9|1" << QList<int>{0, 2, 4, 9, 1, 3, 5, 6, 8}
                                    << QList<int>{} << -1;
    // A target equal to the row count, here 6, means after the last row.
    QTest::newRow("2|4|9 below the last of 6") << six << QList<int>{} << "2|4|9|6"
                                               << QList<int>{0, 1, 3, 5, 6, 8, 2, 4, 9} << QList<int>{} << -1;
    QTest::newRow("2|4|9 on an empty column") << QList<int>{} << QList<int>{} << "2|4|9|0" << QList<int>{2, 4, 9}
                                              << QList<int>{} << -1;
    // The second is there already: it becomes current, the others go to rows 2 and 3.
    QTest::newRow("second already in the list") << QList<int>{0, 1, 2, 5} << QList<int>{} << "3|5|7|2"
                                                << QList<int>{0, 1, 3, 7, 2, 5} << QList<int>{} << 5;
    // Putting a deleted service back also takes it off the deleted list: S4 goes, S6 stays.
    QTest::newRow("a deleted service") << QList<int>{0, 1} << QList<int>{6, 4} << "4|0" << QList<int>{4, 0, 1}
                                       << QList<int>{6} << -1;
    // Texts no column sends: parts that are no row, rows past the list, no payload at all.
    QTest::newRow("x|") << six << QList<int>{} << "x|3" << six << QList<int>{} << -1;
    QTest::newRow("99999|") << six << QList<int>{} << "99999|3" << six << QList<int>{} << -1;
    // A single part is the target alone, so nothing is named for insertion.
    QTest::newRow("no payload") << six << QList<int>{} << "3" << six << QList<int>{} << -1;
    QTest::newRow("negative row") << six << QList<int>{} << "-1|3" << six << QList<int>{} << -1;
    // Row 40 doesn't exist in a column of one row; the service is still inserted, at the end.
    QTest::newRow("target past the end appends") << QList<int>{0} << QList<int>{} << "1|40" << QList<int>{0, 1}
                                                 << QList<int>{} << -1;
    // Here the source row is valid but the target part is empty, and then nothing is inserted.
    QTest::newRow("no target") << six << QList<int>{} << "2|" << six << QList<int>{} << -1;
}

void TestChannelSortingView::dropFromLeftColumn() {
    QFETCH(QList<int>, custom);
    QFETCH(QList<int>, deleted);
    QFETCH(QString, text);
    QFETCH(QList<int>, order);
    QFETCH(QList<int>, deletedAfter);
    QFETCH(int, current);
    setUp(custom, deleted);
    QAbstractItemModelTester right(view_->CustomList()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(view_.get(), &ChannelSortingView::ChannelSortingCustomHaveChanage);
    view_->DragItemFromOriToCustom(text);
    // The signal comes exactly once per drop, however many services are dropped and even when the
    // text inserts nothing.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(numbersOf(customList()), order);
    QCOMPARE(numbersOf(deletedList()), deletedAfter);
    // The service that was already there is S5. It stood on row 3, and the two services inserted
    // before it push it to row 5.
    if (current >= 0) QCOMPARE(view_->CustomList()->currentRow(), current);
    verifyInStep();
    // The inserted entries are copies: the left column's entries stay its own.
    for (int i = 0; i < customList()->GetCount(); ++i) {
        // The comparison is by pointer. cleanup() hands both lists to the release helper, so one
        // entry in both would be released twice.
        QVERIFY(!allServices()->GetNodeList()->contains(customList()->GetItemInfo(i)));
    }
}

void TestChannelSortingView::move_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("order");
    // Rows and target are counted in the order before the move. Moving down, the block lands after
    // the target, so 2 and 3 follow S6; moving up, as in the next row, it lands before the target.
    QTest::newRow("{2, 3} to 6") << QList<int>{2, 3} << 6 << QList<int>{0, 1, 4, 5, 6, 2, 3, 7, 8, 9};
    QTest::newRow("{6, 7} to 2") << QList<int>{6, 7} << 2 << QList<int>{0, 1, 6, 7, 2, 3, 4, 5, 8, 9};
    // Selected rows on both sides of the target are gathered into one block, in their old order;
    // here it stands after S5.
    QTest::newRow("{1, 8} to 5") << QList<int>{1, 8} << 5 << QList<int>{0, 2, 3, 4, 5, 1, 8, 6, 7, 9};
    // A target inside the selected block leaves the order as it is.
    QTest::newRow("{3, 4, 5} to 4: unchanged") << QList<int>{3, 4, 5} << 4 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("{0} to the last") << QList<int>{0} << 9 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    QTest::newRow("{9} to 0") << QList<int>{9} << 0 << QList<int>{9, 0, 1, 2, 3, 4, 5, 6, 7, 8};
}

void TestChannelSortingView::move() {
    QFETCH(QList<int>, selected);
    QFETCH(int, target);
    QFETCH(QList<int>, order);
    setUp({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    CustomChannelList *rows = view_->CustomList();
    QAbstractItemModelTester right(rows->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QString text;
    for (int row : selected) {
        // The rows are selected as well as named in the text, because the removal of the originals
        // further down goes by the selection.
        rows->item(row)->setSelected(true);
        text += QString::number(row) + QLatin1Char('|');
    }
    QSignalSpy changed(view_.get(), &ChannelSortingView::ChannelSortingCustomHaveChanage);
    // For rows 2 and 3 to target 6 the text is 2|3|6, and the first argument is 2.
    view_->CustomItemsMove(selected.first(), text + QString::number(target));
    QCOMPARE(changed.count(), 1);
    // Only the list can be checked at this point: it already has its final order, while the column
    // still holds the originals next to the inserted rows.
    QCOMPARE(numbersOf(customList()), order);
    // The drag ends as a move: the view removes the rows still selected, the originals.
    qDeleteAll(rows->selectedItems());
    verifyInStep();
}

void TestChannelSortingView::dragOut_data() {
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QList<int>>("deletedAfter");
    // Unlike a drop, this text has no target part; each part is a row. Both rows count in the
    // order before the drag: taking out row 1 must not make row 4 mean S5. The deleted list is
    // expected with the highest row first.
    QTest::newRow("rows 1 and 4") << QList<int>{} << "1|4" << QList<int>{0, 2, 3, 5} << QList<int>{4, 1};
    // A service that is on the deleted list already must not be entered a second time.
    QTest::newRow("a service already deleted") << QList<int>{1} << "1" << QList<int>{0, 2, 3, 4, 5} << QList<int>{1};
    // Parts that are no number or lie past the six rows are skipped, and the valid row 2 among
    // them is still taken out.
    QTest::newRow("rows past the list and no numbers") << QList<int>{} << "x|2|99" << QList<int>{0, 1, 3, 4, 5}
                                                       << QList<int>{2};
    QTest::newRow("every row") << QList<int>{} << "0|1|2|3|4|5" << QList<int>{} << QList<int>{5, 4, 3, 2, 1, 0};
}

void TestChannelSortingView::dragOut() {
    QFETCH(QList<int>, deleted);
    QFETCH(QString, text);
    QFETCH(QList<int>, order);
    QFETCH(QList<int>, deletedAfter);
    setUp({0, 1, 2, 3, 4, 5}, deleted);
    QAbstractItemModelTester right(view_->CustomList()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(view_.get(), &ChannelSortingView::ChannelSortingCustomHaveChanage);
    view_->CustomItemsDragOutSlot(text);
    // One signal for the whole drag-out, also when it removes several rows.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(numbersOf(customList()), order);
    QCOMPARE(numbersOf(deletedList()), deletedAfter);
    verifyInStep();
}

// The shown list holds all services then: the edits change the custom list and its rows only.
void TestChannelSortingView::editsWithSortingInactive() {
    setUp({0, 1, 2});
    shownList()->ClearNode();
    // The shown list now borrows its entries from the list of all services, so it no longer
    // mirrors the custom list and verifyInStep() would not hold.
    for (int i = 0; i < allServices()->GetCount(); ++i) shownList()->AddNode(allServices()->GetItemInfo(i));
    view_->SetSortingActive(false);
    // A copy of the pointers, taken before the edits, so that a replaced entry is noticed as well
    // as a changed order.
    const QList<PlaylistItemInfo *> shown = *shownList()->GetNodeList();
    view_->DragItemFromOriToCustom(QStringLiteral("5|0"));
    view_->CustomItemsMove(0, QStringLiteral("0|2"));
    view_->CustomItemsDragOutSlot(QStringLiteral("1"));
    QCOMPARE(*shownList()->GetNodeList(), shown);
    // Step by step: S5 dropped on row 0 gives 5, 0, 1, 2; row 0 moved to row 2 gives 0, 1, 5, 2;
    // dragging out row 1 removes S1.
    QCOMPARE(numbersOf(customList()), (QList<int>{0, 5, 2}));
}

void TestChannelSortingView::entryCopy_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    // A name that fills the whole field leaves no room for a terminator inside it, so the copy
    // must neither cut it short nor read past its end.
    QTest::newRow("full name field") << QByteArray(SERVICE_NAME_MAX, 'N') << QByteArray(SERVICE_NAME_MAX, 'N')
                                     << QString(SERVICE_NAME_MAX, QLatin1Char('N'));
    // The entry's name is read up to its NUL: the form with zero bytes is kept as UTF-8.
    QTest::newRow("ISO 8859-2 after 0x10 0x00 0x02") << QByteArray("\x10\x00\x02Nova \xC8\xEDnema", 14)
                                                     << QByteArray("\x15Nova \xC4\x8C\xC3\xADnema")
                                                     << QString::fromUtf16(u"Nova \u010C\u00EDnema");
}

void TestChannelSortingView::entryCopy() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    EntrySpec spec;
    spec.name = name;
    spec.lcn = 42;
    PlaylistItemInfo *source = makeEntry(spec);
    // Set apart from the service's number 42 on purpose: the copy must take its number from the
    // service info and not from the source's channel item.
    source->pChannelsItem->lcnData = 7;
    // Gives the source a programme text, so the check for an empty one in the copy means
    // something.
    source->pChannelsItem->eventName = zeb::uitest::mallocCopy("News");
    // The deleter frees the copy on every way out, including a failed check, which returns from
    // the function at once.
    std::unique_ptr<PlaylistItemInfo, void (*)(PlaylistItemInfo *)> copy(ChannelSortingView::CopyEntry(*source),
                                                                         &PlayListDataBase::FreeNode);
    QVERIFY(copy);
    QVERIFY(copy->pServiceInfo != source->pServiceInfo);
    // The service info is equal byte for byte but lies in another block of memory, as the check
    // above requires. Both entries end in FreeNode, so neither may rely on the other's data.
    QCOMPARE(std::memcmp(copy->pServiceInfo, source->pServiceInfo, sizeof(service_info_t)), 0);
    const ChannelsItem &channel = *copy->pChannelsItem;
    QCOMPARE(channel.lcnData, qint64(42));
    QCOMPARE(QByteArray(channel.channelsName), stored);
    QCOMPARE(DvbStringToQString(channel.channelsName), shown);
    QCOMPARE(QByteArray(channel.logPicData), QByteArray(source->pChannelsItem->logPicData));
    // The text is equal, but the buffer must be the copy's own.
    QVERIFY(channel.logPicData != source->pChannelsItem->logPicData);
    // Programme texts are not carried over; the copy starts with the shared empty text in all
    // three fields.
    QCOMPARE(channel.eventName, SharedEmptyText());
    QCOMPARE(channel.startTimeChr, SharedEmptyText());
    QCOMPARE(channel.endTimeChr, SharedEmptyText());
    // The source goes first and the copy only when the function returns, so the copy has to stay
    // valid without it.
    PlayListDataBase::FreeNode(source);
}

int main(int argc, char **argv) {
    // This must come before the application object, which reads Qt's platform choice from the
    // environment as it is built.
    zeb::uitest::prepareEnvironment();
    GlobalApplication application(argc, argv);
    TestChannelSortingView test;
    return zeb::uitest::run(&test, argc, argv);
}

#include "tst_channelsortingview.moc"
