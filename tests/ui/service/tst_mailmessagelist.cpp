// The operator message list against a store of its own: rows and "[NEW]" marks in store order,
// the empty store's row, deletions by the right-click actions (also after the store moved its
// messages), store files that are empty, short or corrupt, and a store that the "ccamsg" task
// fills from another thread while the list marks and deletes.

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "ComponentPart.h"
#include "ccamsg.h"
#include "ccamsg_file.h"
#include "mailmessagelist.h"
#include "mw_startup.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// Turns short lists of Message values into records in a message store on disk and checks what a
// MailMessageList shows, opens and deletes from it. Before each test function and each data row,
// init() makes a new folder, hands its path to the middleware and has prepareFile() make the store
// there. From then on the list and the helpers reach the same file through the CCAMsg_File
// functions, and RefreshList() is what brings the list up to date. The CRC serves as a message's
// identity, since indices move when messages go, so each message needs a CRC unique within its
// test.
struct Message {
    u16 crc;
    u8 status;
    QByteArray text;
};

// The status is NEW whatever m.status says; fill() marks read messages afterwards, through the
// store. The record starts zeroed, so the bytes after the text are zero. The text must fit into
// m_szData.
IrdMsgInfo_t record(const Message &m, u32 kind = 0) {
    IrdMsgInfo_t r{};
    r.m_bStatus = CCAMSG_STATUS_NEW;
    r.m_wMsgType = kind;
    r.m_wCrcValue = m.crc;
    r.m_wDataLen = static_cast<u16>(m.text.size());
    std::memcpy(r.m_szData, m.text.constData(), static_cast<size_t>(m.text.size()));
    return r;
}

// Stores the messages in order (index 0 the first); read ones are marked read.
void fill(const QList<Message> &messages) {
    for (const Message &m : messages) {
        const IrdMsgInfo_t r = record(m);
        // On a failure QCOMPARE leaves fill() but not the test that called it; the test is still
        // recorded as failed.
        QCOMPARE(CCAMsg_File_SaveOneMessage(&r), 0);
        if (m.status == CCAMSG_STATUS_READ) QCOMPARE(CCAMsg_File_OptionByCrc(MSG_OPT_SET_MSG_READ, m.crc), 0);
    }
}

u32 storedCount() {
    // Starts at 0, so a call that fails without writing counts as an empty store.
    u32 all = 0;
    CCAMsg_File_Option(MSG_OPT_GET_MSG_CNT_ALL, &all);
    return all;
}

// Tries each index the store can have and keeps those that answer, in store order. Each index is
// read separately, so while another thread stores, the result is not a snapshot of one moment.
QList<u16> storedCrcs() {
    QList<u16> crcs;
    for (u32 n = 0; n < CCAMSG_MAX_MSG; ++n) {
        IrdMsgInfo_t r;
        if (CCAMsg_File_GetMessage(&r, n) == 0) crcs << r.m_wCrcValue;
    }
    return crcs;
}

}  // namespace

// Makes QList<Message> usable as a data column as well.
Q_DECLARE_METATYPE(Message)

class TestMailMessageList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void form();
    void emptyStoreShowsOneRowThatOpensAndDeletesNothing();
    void rows_data();
    void rows();
    void deleteOnlyTakesARowOfTheList_data();
    void deleteOnlyTakesARowOfTheList();
    void deletingTheFirstOfThreeRenumbers();
    void deleteFindsTheMessageWhereTheStoreMovedIt();
    void deleteOfAMessageGoneMeanwhileErasesNothing();
    void deleteAllLeavesTheCrcList();
    void storeFiles_data();
    void storeFiles();
    void concurrentStoresLoseNoWriteOfEitherSide();
    void languages_data();
    void languages();

private:
    static QStringList rowTexts(const MailMessageList &list) {
        QStringList texts;
        auto *rows = list.findChild<CiMenuList *>(QStringLiteral("listWidget"));
        for (int i = 0; i < rows->count(); ++i) texts << rows->item(i)->text();
        return texts;
    }
    // The same file the CCAMsg_File functions use, for tests that compare or write its bytes
    // directly.
    QString storePath() const { return m_folder->filePath(QStringLiteral(CCAMSG_FILE_NAME)); }
    // The store in m_folder, made as at start. The middleware keeps the path's pointer.
    void useFolder() {
        m_folderPath = QFile::encodeName(m_folder->path() + QLatin1Char('/'));
        MW_SetFilePath(m_folderPath.constData());
        QCOMPARE(ccamsg::prepareFile(), 0);
    }

    // Assigning a new folder deletes the previous one with its files, so useFolder() has to follow
    // each assignment.
    std::unique_ptr<QTemporaryDir> m_folder;
    // A member because the pointer must outlive useFolder(). Assigning a new value can free the
    // old bytes, so the new pointer is handed over immediately afterwards.
    QByteArray m_folderPath;
};

void TestMailMessageList::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    // The rows expected in the tests, such as "No Message", are English. languages() switches back
    // to 1 when it is done.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

// Runs before each data row too, so a row never sees messages stored by an earlier one.
void TestMailMessageList::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    useFolder();
}

void TestMailMessageList::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestMailMessageList::form() {
    QWidget owner;
    MailMessageList list(&owner);
    QCOMPARE(list.objectName(), QStringLiteral("MenuListView"));
    QCOMPARE(list.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
    QCOMPARE(list.windowModality(), Qt::WindowModal);
    QCOMPARE(list.findChild<QStackedWidget *>(QStringLiteral("ButtonStackedWidget"))->currentWidget()->objectName(),
             QStringLiteral("page_1"));
    QCOMPARE(list.findChild<QLabel *>(QStringLiteral("CiMenuTitle"))->text(), QStringLiteral("Zazuda Access"));
    QCOMPARE(list.findChild<QLabel *>(QStringLiteral("CiMenuSubtitle"))->text(), QStringLiteral("Message"));
    QCOMPARE(list.MessageCount(), 0);
    QVERIFY(!list.GetMessage(0));
}

void TestMailMessageList::emptyStoreShowsOneRowThatOpensAndDeletesNothing() {
    MailMessageList list;
    list.RefreshList();
    QCOMPARE(rowTexts(list), QStringList{QStringLiteral("No Message")});
    QVERIFY(!list.GetMessage(0));
    // The list has a row but no message: "No Message" is a placeholder, so the index is -1 and not
    // 0.
    QCOMPARE(list.GetCurrentMessageIndex(), -1);
    // Comparing the file's bytes also catches a change that leaves the number of messages as it
    // was.
    const QByteArray before = zeb::uitest::readFile(storePath());
    // Row 0 is the placeholder itself, -1 is no row, and 1 is the first one past the end.
    for (int row : {0, -1, 1}) list.ListItemMoutseRightButtonDeleteSlot(row);
    QCOMPARE(zeb::uitest::readFile(storePath()), before);
    QCOMPARE(rowTexts(list), QStringList{QStringLiteral("No Message")});
}

// A row is its number from 1, a blank, the mark if the message is new, then the text. An empty
// text is shown as one blank, so a read message gives "1" and two blanks. In the DVB text C8 puts
// a diaeresis on the a that follows.
void TestMailMessageList::rows_data() {
    QTest::addColumn<QList<Message>>("messages");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("read, then new") << QList<Message>{{1, CCAMSG_STATUS_READ, "Welcome"}, {2, CCAMSG_STATUS_NEW, "Update"}}
                                    << QStringList{"1 Welcome", "2 [NEW]Update"};
    QTest::newRow("empty read text") << QList<Message>{{1, CCAMSG_STATUS_READ, ""}} << QStringList{"1  "};
    QTest::newRow("empty new text") << QList<Message>{{1, CCAMSG_STATUS_NEW, ""}} << QStringList{"1 [NEW] "};
    QTest::newRow("markup is text") << QList<Message>{{1, CCAMSG_STATUS_NEW, "<b>x</b><img src=/etc/hostname>"}}
                                    << QStringList{"1 [NEW]<b>x</b><img src=/etc/hostname>"};
    QTest::newRow("DVB text") << QList<Message>{{1, CCAMSG_STATUS_READ, QByteArray("\xC8" "a", 2)}} << QStringList{QStringLiteral("1 ä")};
}

void TestMailMessageList::rows() {
    QFETCH(QList<Message>, messages);
    QFETCH(QStringList, rows);
    fill(messages);
    MailMessageList list;
    list.RefreshList();
    QCOMPARE(rowTexts(list), rows);
    QCOMPARE(list.MessageCount(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        QVERIFY(list.GetMessage(i));
        QCOMPARE(list.GetMessage(i)->m_wCrcValue, messages[i].crc);
        // The index kept in the record matches the row, as long as the store hasn't changed since
        // the refresh.
        QCOMPARE(int(list.GetMessage(i)->m_bIndex), i);
    }
    list.SetCurrentIndex(messages.size() - 1);
    QCOMPARE(list.GetCurrentIndex(), messages.size() - 1);
    // For a real message the current row and the message index agree, unlike on the placeholder
    // row of an empty store.
    QCOMPARE(list.GetCurrentMessageIndex(), messages.size() - 1);
}

void TestMailMessageList::deleteOnlyTakesARowOfTheList_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("beside the rows") << -1;
    // With two messages, 2 is the first row that doesn't exist.
    QTest::newRow("past the last") << 2;
    QTest::newRow("far past") << 1000;
}

// "Delete" after a right click on empty space reports -1: no store index is read or erased.
void TestMailMessageList::deleteOnlyTakesARowOfTheList() {
    QFETCH(int, row);
    fill({{1, CCAMSG_STATUS_NEW, "a"}, {2, CCAMSG_STATUS_NEW, "b"}});
    MailMessageList list;
    list.RefreshList();
    const QByteArray before = zeb::uitest::readFile(storePath());
    // Emits the list widget's own signal, so the connection to the slot is tested along with the
    // slot.
    emit list.findChild<CiMenuList *>(QStringLiteral("listWidget"))->MouseRightButtonDeleteSig(row);
    QCOMPARE(zeb::uitest::readFile(storePath()), before);
    QCOMPARE(rowTexts(list), (QStringList{"1 [NEW]a", "2 [NEW]b"}));
}

void TestMailMessageList::deletingTheFirstOfThreeRenumbers() {
    fill({{1, CCAMSG_STATUS_READ, "a"}, {2, CCAMSG_STATUS_NEW, "b"}, {3, CCAMSG_STATUS_READ, "c"}});
    MailMessageList list;
    list.RefreshList();
    emit list.findChild<CiMenuList *>(QStringLiteral("listWidget"))->MouseRightButtonDeleteSig(0);
    // Row 0 held CRC 1. The other two move up, and "b" changes from row number 2 to 1 while it
    // keeps its mark.
    QCOMPARE(storedCrcs(), (QList<u16>{2, 3}));
    QCOMPARE(rowTexts(list), (QStringList{"1 [NEW]b", "2 c"}));
}

// The list was refreshed with ten messages; a new one pushed the oldest out and moved every index
// down. Deleting the row of "m3" erases "m3", not the message now at its old index.
void TestMailMessageList::deleteFindsTheMessageWhereTheStoreMovedIt() {
    QList<Message> ten;
    // CRC 100 with "m0" up to CRC 109 with "m9", so row i shows CRC 100 + i.
    for (u16 i = 0; i < 10; ++i) ten << Message{static_cast<u16>(100 + i), CCAMSG_STATUS_NEW, "m" + QByteArray::number(i)};
    fill(ten);
    MailMessageList list;
    list.RefreshList();
    fill({{200, CCAMSG_STATUS_NEW, "new"}});
    // Row 3 was filled from CRC 103. The store now begins with 101, so its index 3 holds 104; the
    // row's CRC has to decide, not its number.
    list.ListItemMoutseRightButtonDeleteSlot(3);
    QCOMPARE(storedCrcs(), (QList<u16>{101, 102, 104, 105, 106, 107, 108, 109, 200}));
    // Ten messages, one added, the oldest pushed out and one deleted leave nine. They begin 101,
    // 102, 104, so the third row is "m4".
    QCOMPARE(rowTexts(list).size(), 9);
    QCOMPARE(rowTexts(list).at(2), QStringLiteral("3 [NEW]m4"));
}

void TestMailMessageList::deleteOfAMessageGoneMeanwhileErasesNothing() {
    fill({{1, CCAMSG_STATUS_NEW, "a"}, {2, CCAMSG_STATUS_NEW, "b"}});
    MailMessageList list;
    list.RefreshList();
    QCOMPARE(CCAMsg_File_OptionByCrc(MSG_OPT_ERASE_ONE_MSG, 1), 0);  // gone by another way
    // Row 0 still stands for CRC 1, while index 0 of the store is now CRC 2. Deleting by row
    // number would take the wrong message.
    list.ListItemMoutseRightButtonDeleteSlot(0);
    QCOMPARE(storedCrcs(), QList<u16>{2});
    // The list is brought up to date even though nothing was erased.
    QCOMPARE(rowTexts(list), QStringList{"1 [NEW]b"});
}

void TestMailMessageList::deleteAllLeavesTheCrcList() {
    fill({{1, CCAMSG_STATUS_NEW, "a"}, {2, CCAMSG_STATUS_READ, "b"}});
    // The saved CRCs are a record of their own beside the messages, and clearing the messages must
    // leave them.
    QCOMPARE(CCAMsg_File_SaveCRC(77), 0);
    MailMessageList list;
    list.RefreshList();
    // The row is -1, as after a click beside the rows: deleting all doesn't depend on a row.
    emit list.findChild<CiMenuList *>(QStringLiteral("listWidget"))->MouseRightButtonDeleteAllSig(-1);
    QCOMPARE(storedCount(), 0u);
    QCOMPARE(rowTexts(list), QStringList{QStringLiteral("No Message")});
    MsgCRCInfo_t crc[1];
    QCOMPARE(CCAMsg_File_GetCRC(crc, 1), 0);
    QCOMPARE(crc[0].m_wCrc, u16(77));
}

void TestMailMessageList::storeFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<bool>>("opens");
    constexpr int slot = sizeof(IrdMsgInfo_t);
    // Builds a record's raw bytes and so gets round the store's own functions. That way a file can
    // hold indices and states that storing a message would not produce.
    const auto slotBytes = [](u8 index, u8 status, const QByteArray &text, u16 crc) {
        IrdMsgInfo_t r{};
        r.m_bIndex = index;
        r.m_bStatus = status;
        r.m_wCrcValue = crc;
        r.m_wDataLen = static_cast<u16>(text.size());
        std::memcpy(r.m_szData, text.constData(), static_cast<size_t>(text.size()));
        return QByteArray(reinterpret_cast<const char *>(&r), sizeof r);
    };
    const QByteArray good = slotBytes(0, CCAMSG_STATUS_READ, "first", 1) + slotBytes(1, CCAMSG_STATUS_NEW, "second", 2);
    QTest::newRow("empty file") << QByteArray() << QStringList{"No Message"} << QList<bool>{false};
    // The 100 extra bytes are less than one slot; such a tail is dropped and the two whole slots
    // stay.
    QTest::newRow("two slots and a piece") << good + QByteArray(100, 'x') << QStringList{"1 first", "2 [NEW]second"}
                                           << QList<bool>{true, true};
    QByteArray corrupt = good + slotBytes(2, CCAMSG_STATUS_NEW, "third", 3);
    // Low byte first: 0x58 is 88 and 0x02 counts 512, together 600.
    corrupt[2 * slot + 522] = char(0x58);  // length 600
    corrupt[2 * slot + 523] = char(0x02);
    // The file now has five slots. Slots 0 and 1 are good, slot 2 has the wrong length, slot 3 the
    // state 7, and slot 4 gets the kind 9 from the byte set next. The last three are to be
    // dropped, each for a different reason.
    corrupt += slotBytes(2, 7, "state 7", 4) + slotBytes(2, CCAMSG_STATUS_NEW, "kind 9", 5);
    corrupt[4 * slot + 524] = 9;
    QTest::newRow("corrupt slots") << corrupt << QStringList{"1 first", "2 [NEW]second"} << QList<bool>{true, true};
    // Indices 0 and 2: two messages counted, index 1 missing. The store reads them as 0 and 1, so
    // both rows show and open.
    const QByteArray gap = slotBytes(0, CCAMSG_STATUS_READ, "first", 1) + slotBytes(2, CCAMSG_STATUS_NEW, "third", 3);
    QTest::newRow("a gap in the indices") << gap << QStringList{"1 first", "2 [NEW]third"} << QList<bool>{true, true};
}

// The store as the program finds it at start (made whole by CCAMsg_Init's check): only the good
// messages show and open; the empty store's row opens nothing.
void TestMailMessageList::storeFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    QFETCH(QList<bool>, opens);
    QVERIFY(zeb::uitest::writeFile(storePath(), file));
    MailMessageList list;
    list.RefreshList();
    // A file shorter than CCAMSG_MAX_MSG whole records shows no messages until prepareFile() has
    // repaired it, even if its first slots are good.
    if (file.size() < int(CCAMSG_MAX_MSG * sizeof(IrdMsgInfo_t))) {
        QCOMPARE(rowTexts(list), QStringList{QStringLiteral("No Message")});
    }
    QCOMPARE(ccamsg::prepareFile(), 0);
    list.RefreshList();
    QCOMPARE(rowTexts(list), rows);
    // For the empty store this asks for row 0, the placeholder, which must give a null pointer.
    for (int i = 0; i < opens.size(); ++i) QCOMPARE(list.GetMessage(i) != nullptr, opens[i]);
}

// The "ccamsg" task stores 2000 messages while the list refreshes, marks the shown ones read (as
// the popup's OK does) and deletes its first row. Nothing either side wrote is lost: every stored
// message is deleted exactly once, and a mark is never undone. The task keeps the store below full,
// so only the list takes messages out.
void TestMailMessageList::concurrentStoresLoseNoWriteOfEitherSide() {
    // In memory where there is a place for it: thousands of rewrites, each with its fsync.
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir()) {
        m_folder = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/zebtest-maillist-XXXXXX"));
        QVERIFY(m_folder->isValid());
        // The assignment above deleted the folder the middleware was using, so the store is set up
        // again in the new one.
        useFolder();
    }
    constexpr int kMessages = 2000;
    // The task waits while 8 messages are stored, fewer than the ten the store can hold. The task
    // is the one that adds, so between its check and its store the count can only fall.
    constexpr u32 kKeep = 8;
    std::atomic<bool> adding{true};
    // Counted here and compared after the join: a QCOMPARE in the thread would leave just the
    // lambda, not the test.
    std::atomic<int> failures{0};
    std::thread task([&] {
        for (int i = 0; i < kMessages; ++i) {
            while (storedCount() >= kKeep) std::this_thread::yield();
            // The CRCs run from 1000 to 2999 without a repeat, which the count of deleted messages
            // relies on. The message kind alternates between 0 and 1.
            if (ccamsg::storeAndShow(record({static_cast<u16>(1000 + i), CCAMSG_STATUS_NEW, "m"}, i % 2)) != 0) ++failures;
        }
        adding = false;
    });
    MailMessageList list;
    std::set<u16> deleted;
    std::set<u16> marked;
    // The order of the two checks matters. Once adding is false, the last message is already
    // stored, so a count of 0 really is the end. Counting first could find 0 just before the last
    // store and leave that message behind.
    while (adding || storedCount() > 0) {
        list.RefreshList();
        // The store was empty at the refresh; the row is the placeholder, so look again.
        if (!list.GetMessage(0)) continue;
        const int last = list.MessageCount() - 1;
        // Marks the newest message loaded, while the deletions below take the oldest. A CRC joins
        // the marked ones after the store has confirmed the mark, so the read-back doesn't expect
        // too much.
        if (list.GetMessage(last) && CCAMsg_File_OptionByCrc(MSG_OPT_SET_MSG_READ, list.GetMessage(last)->m_wCrcValue) == 0) {
            marked.insert(list.GetMessage(last)->m_wCrcValue);
        }
        // Read back: a mark stays until its message is deleted.
        for (u32 n = 0; n < CCAMSG_MAX_MSG; ++n) {
            IrdMsgInfo_t r;
            if (CCAMsg_File_GetMessage(&r, n) == 0 && marked.count(r.m_wCrcValue)) {
                QCOMPARE(r.m_bStatus, u8(CCAMSG_STATUS_READ));
            }
        }
        // While the task is storing, at least 4 messages must be loaded before one is deleted, so
        // that several are usually there to mark. Once the task has finished, the rest is taken
        // out down to zero.
        if (list.MessageCount() >= int(kKeep / 2) || !adding) {
            // Copied before the deletion, which refreshes the list: the record behind the pointer
            // may be a different one afterwards.
            const u16 first = list.GetMessage(0)->m_wCrcValue;
            // insert().second is false for a CRC that was deleted before, so a message restored by
            // a stale write from the other thread is noticed here.
            QVERIFY2(deleted.insert(first).second, "a deleted message came back");
            list.ListItemMoutseRightButtonDeleteSlot(0);
            QVERIFY(!storedCrcs().contains(first));
        }
    }
    task.join();
    // Read after the join, when the task can't change it any more.
    QCOMPARE(failures.load(), 0);
    // The set holds different CRCs, so a size of 2000 means that each message was stored, shown
    // and deleted.
    QCOMPARE(int(deleted.size()), kMessages);
    // Without a single mark the read-back above would have compared nothing.
    QVERIFY(!marked.empty());
}

void TestMailMessageList::languages_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("none");
    QTest::newRow("German") << 0 << QStringLiteral("Nachricht") << QStringLiteral("Keine Nachricht");
    QTest::newRow("English") << 1 << QStringLiteral("Message") << QStringLiteral("No Message");
    QTest::newRow("Czech") << 2 << QStringLiteral("Zpráva") << QStringLiteral("Žádná zpráva");
    QTest::newRow("Slovak") << 3 << QStringLiteral("Správa") << QStringLiteral("Žiadna správa");
}

void TestMailMessageList::languages() {
    QFETCH(int, language);
    QFETCH(QString, subtitle);
    QFETCH(QString, none);
    // Sets English at the start as well as at the end, since a failed comparison returns before
    // the last line and would leave its language to the next row.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    MailMessageList list;
    list.RefreshList();
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Delivers the posted LanguageChange events, so the list retranslates itself without a
    // refresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // The title is a name and stays the same in each language; the subtitle is translated.
    QCOMPARE(list.findChild<QLabel *>(QStringLiteral("CiMenuTitle"))->text(), QStringLiteral("Zazuda Access"));
    QCOMPARE(list.findChild<QLabel *>(QStringLiteral("CiMenuSubtitle"))->text(), subtitle);
    QCOMPARE(rowTexts(list), QStringList{none});
    // The placeholder has to be right in both ways: retranslated in place above, and built anew in
    // the current language here.
    list.RefreshList();
    QCOMPARE(rowTexts(list), QStringList{none});
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

ZEB_QTEST_MAIN(TestMailMessageList)
#include "tst_mailmessagelist.moc"
