// The middleware bridge: events through the running event bus, the teletext and subtitle placements
// (with pages and regions that do not fit), the encoded picture, the CI copies, the date check, and
// the snapshot locks and the alive wait under concurrent tasks (run under TSan as well).

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>
#include <cstring>
#include <thread>
#include <vector>

#include "dt_clock.h"
#include "ks_os.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"

// A picture too large to allocate must come back as a null pointer, not end the run.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
// The ThreadSanitizer runtime looks this hook up by its C name, apart from the one for
// AddressSanitizer. Without the option the sanitizer's allocator would stop the run at the
// 2^62-byte picture in encodedPicture.
extern "C" const char *__tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// The bytes are copied, so the result keeps its value when the record behind the pointer changes
// later.
QByteArray bytesOf(const void *record, size_t size) {
    return QByteArray(static_cast<const char *>(record), static_cast<int>(size));
}

// Takes the whole object, padding included. It is meant for records: given a pointer alone it
// would return the pointer's own bytes, which is why buffers use the overload with a size.
template <typename Record>
QByteArray bytesOf(const Record &record) {
    return bytesOf(&record, sizeof record);
}

// Index values go into colourPlane and the flags into foregroundPlane. The planes are borrowed,
// not copied, so the caller's buffers must outlive the bitmap; the const_cast is needed because
// the fields are not const.
Bitmap_T teletextBitmap(u64 width, u64 height, const u8 *index, const u8 *flag) {
    Bitmap_T bitmap{};
    bitmap.format = 2;
    bitmap.objectMode = TELECAPTION_MODE;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = 8;
    bitmap.colourPlane = const_cast<u8 *>(index);
    bitmap.foregroundPlane = const_cast<u8 *>(flag);
    return bitmap;
}

// The pixels are packed at the given depth and borrowed from the caller. Entry i of the clut holds
// i, so clut[200] being 200 later shows that the table came through.
Bitmap_T subtitleBitmap(u64 width, u64 height, u8 depth, bool last, const u8 *pixels) {
    Bitmap_T bitmap{};
    bitmap.format = 2;
    bitmap.objectMode = SUBTITLEBITMAP_MODE;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = depth;
    bitmap.lastRegion = last ? 1 : 0;
    bitmap.colourPlane = const_cast<u8 *>(pixels);
    for (int i = 0; i < 256; ++i) bitmap.clut[i] = static_cast<u8>(i);
    return bitmap;
}

// Records a signal like QSignalSpy, but through a queued connection: the record is made on the main
// thread, as the window's slots see it, and not on the middleware task that emits.
class QueuedSpy : public QObject, public QList<QList<QVariant>> {
public:
    // The class has no Q_OBJECT and so no slots of its own. The signal is connected to the first
    // method number after those of QObject, which arrives in qt_metacall. The parameter types are
    // kept because the arguments come in as untyped pointers.
    template <typename Func>
    QueuedSpy(const typename QtPrivate::FunctionPointer<Func>::Object *sender, Func signal) {
        const QMetaMethod method = QMetaMethod::fromSignal(signal);
        for (int i = 0; i < method.parameterCount(); ++i) types_ << method.parameterType(i);
        QMetaObject::connect(sender, method.methodIndex(), this, QObject::staticMetaObject.methodCount(),
                             Qt::QueuedConnection);
    }

    // Counts from the size on entry, so a record made earlier does not end the wait. Processing
    // events is what delivers the queued calls, in slices of up to 20 ms until something new
    // arrives or the time is up.
    bool wait(int timeoutMs) {
        const int before = size();
        QElapsedTimer timer;
        timer.start();
        while (size() == before && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return size() > before;
    }

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override {
        // QObject takes its own methods off the number, so the connected signal comes out as 0; a
        // negative result means QObject has handled the call.
        id = QObject::qt_metacall(call, id, arguments);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
        if (id == 0) {
            QList<QVariant> values;
            // Slot 0 of the arguments is for the return value, so parameter i sits at i + 1.
            for (int i = 0; i < types_.size(); ++i) values << QVariant(types_[i], arguments[i + 1]);
            append(values);
        }
        // Takes off the one method handled here, as generated metacall code does.
        return id - 1;
    }

private:
    QVector<int> types_;
};

void setHostDate(int year, int month, int day, int hour) {
    // The fields are set by position, with a 0 between day and hour, and minutes and seconds at
    // the end left at 0.
    const KS_WallTime_t now{year, month, day, 0, hour, 0, 0};
    dt_set_local_time(&now);
}

}  // namespace

// Events reach the controller in two ways. Through the bus they are handled on its own task, so
// those tests go through sendAndWait and QueuedSpy. The static callbacks are called on the test's
// thread with the controller as the user pointer, and there a QSignalSpy or a direct connection is
// enough. The records are read through static getters that need no controller, so a test should
// not take them to be blank at its start; teletextPlacement compares with an earlier snapshot for
// that reason.
class TestZebController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchProgress_data();
    void searchProgress();
    void progressRecordsTakenInTheirOrder();
    void stickEvents_data();
    void stickEvents();
    void byteEvents_data();
    void byteEvents();
    void upgradeStatus_data();
    void upgradeStatus();
    void serviceNotInTsReplacesNoTsInput();
    void recordEvents_data();
    void recordEvents();
    void plainEvents();

    void teletextPlacement();
    void teletextPagesThatDoNotFit();
    void subtitleRegionsAccumulate();
    void subtitleRegionsThatDoNotFit();
    void subtitleDepths_data();
    void subtitleDepths();
    void transparentBoxClearsAfterSlot();
    void encodedPicture();

    void ciMenuCopy();
    void ciEnquiryCopy();
    void epgChange();
    void epgChangesTakenInTheirOrder();
    void dateCheck();

    void snapshotsUnderLoad();
    void deletedWhileTaskRaises();

private:
    // Sends the event through the bus and waits for the spy's signal on the main thread.
    static bool sendAndWait(QueuedSpy &spy, u32 event, const QByteArray &payload = QByteArray());
    static QByteArray subtitleIndexAt(const Bitmap_T *bitmap, u64 offset, int count);

    // Owned here: init creates it and cleanup deletes it, while dateCheck and
    // deletedWhileTaskRaises replace or delete it themselves.
    ZebController *controller_ = nullptr;
};

// The bus is started once for the whole run; a negative result is a failure.
void TestZebController::initTestCase() { QVERIFY(EVENT_Init() >= 0); }

// Qt Test calls this before each test function and again for each data row, so each starts with a
// newly registered controller.
void TestZebController::init() {
    controller_ = new ZebController;
    controller_->RegisterCallbacks();
}

void TestZebController::cleanup() {
    delete controller_;
    // Deleting a null pointer does nothing, so cleanup also works after a test that has deleted
    // the controller and cleared the field.
    controller_ = nullptr;
}

bool TestZebController::sendAndWait(QueuedSpy &spy, u32 event, const QByteArray &payload) {
    const int before = spy.count();
    // An empty payload goes out as a null pointer with size 0, which is the case the rows marked
    // empty want. The bus answers 1 when it has taken the event.
    if (EVENT_SendEvent(event, payload.isEmpty() ? nullptr : payload.constData(), static_cast<u32>(payload.size())) != 1)
        return false;
    // The count from before the send covers a record that is already in; otherwise the event loop
    // runs for up to 5 seconds.
    return spy.count() > before || spy.wait(5000);
}

QByteArray TestZebController::subtitleIndexAt(const Bitmap_T *bitmap, u64 offset, int count) {
    // The offset is row times display width plus column, as in 5 * 720 + 10 for column 10 of row
    // 5.
    return bytesOf(bitmap->colourPlane + offset, static_cast<size_t>(count));
}

void TestZebController::searchProgress_data() {
    QTest::addColumn<u32>("event");
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<bool>("copied");
    // The scan end carries a full payload here, and still nothing of it may show up in the record.
    QTest::newRow("scan end") << u32(EVENT_SEARCH_END) << int(EVENT_SEARCH_PROGRESS_SIZE) << false;
    QTest::newRow("progress") << u32(EVENT_SEARCH_PROGRESS) << int(EVENT_SEARCH_PROGRESS_SIZE) << true;
    QTest::newRow("short progress") << u32(EVENT_SEARCH_PROGRESS) << 100 << false;
}

void TestZebController::searchProgress() {
    QFETCH(u32, event);
    QFETCH(int, payloadSize);
    QFETCH(bool, copied);
    QByteArray payload(payloadSize, '\0');
    // Steps of 7 run through all 256 byte values before repeating, so a copy shifted by a few
    // bytes does not match.
    for (int i = 0; i < payloadSize; ++i) payload[i] = static_cast<char>(i * 7 + 3);
    QueuedSpy spy(controller_, &ZebController::SearchProgressChangedSig);
    QVERIFY(sendAndWait(spy, event, payload));
    QCOMPARE(spy.count(), 1);
    // A report that is too short still raises the signal, but its record is zero apart from the
    // first byte.
    QByteArray expected = copied ? payload : QByteArray(int(EVENT_SEARCH_PROGRESS_SIZE), '\0');
    // The controller writes the first byte itself: 2 for the end of the scan, 1 for progress. It
    // replaces the 3 that the payload starts with.
    expected[0] = event == EVENT_SEARCH_END ? 2 : 1;
    const SearchProgressInfo_t progress = ZebController::GetSearchProgress();
    QCOMPARE(bytesOf(progress), expected);
    // The pointer in the signal is followed after delivery, so the record behind it must still be
    // there and agree with the getter.
    QCOMPARE(bytesOf(*spy.at(0).at(0).value<SearchProgressInfo_t *>()), expected);
}

// A burst of reports, all in before the event loop turns: each signal takes its own record.
void TestZebController::progressRecordsTakenInTheirOrder() {
    QList<int> taken;
    connect(controller_, &ZebController::SearchProgressChangedSig, this,
            [&](SearchProgressInfo_t *) { taken << ZebController::TakeSearchProgress().m_bPercent; });
    for (int percent : {10, 20, 30, -1, 100}) {
        // The -1 in the list is a marker for a scan end, which has no percentage and is taken as
        // 0.
        if (percent < 0) {
            QCOMPARE(EVENT_SendEvent(EVENT_SEARCH_END, nullptr, 0), 1);
            continue;
        }
        // With all bytes set to the percentage, m_bPercent reads that value without the test
        // having to know its offset.
        const QByteArray payload(int(EVENT_SEARCH_PROGRESS_SIZE), static_cast<char>(percent));
        QCOMPARE(EVENT_SendEvent(EVENT_SEARCH_PROGRESS, payload.constData(), u32(payload.size())), 1);
    }
    // All five on the event bus's task before the signals are delivered.
    QElapsedTimer timer;
    // The loop sleeps without processing events, so the signals stay queued. GetSearchProgress
    // shows the latest record and takes nothing, which makes it fit for polling.
    timer.start();
    while (ZebController::GetSearchProgress().m_bPercent != 100 && timer.elapsed() < 5000) QThread::msleep(5);
    // The macro runs the event loop, and now the five signals are delivered. Reading the latest
    // record in the slot would give 100 five times.
    QTRY_COMPARE(taken, (QList<int>{10, 20, 30, 0, 100}));
    // Nothing left: the last record again.
    QCOMPARE(int(ZebController::TakeSearchProgress().m_bPercent), 100);
}

void TestZebController::stickEvents_data() {
    QTest::addColumn<u32>("event");
    QTest::newRow("insert") << u32(EVENT_STICK_INSERT);
    QTest::newRow("remove") << u32(EVENT_STICK_REMOVE);
    QTest::newRow("ready") << u32(EVENT_STICK_READY);
}

// Insert, remove and ready share one signal; its argument is the event number, and a slot tells
// them apart by that.
void TestZebController::stickEvents() {
    QFETCH(u32, event);
    QueuedSpy spy(controller_, &ZebController::StickPullOutSig);
    QVERIFY(sendAndWait(spy, event));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), event);
}

void TestZebController::byteEvents_data() {
    QTest::addColumn<u32>("event");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QVariant>("value");
    // The sizes are given because a zero byte would otherwise end the string: zero would become an
    // empty array, which is a different case here.
    const QByteArray one("\x01", 1), zero("\x00", 1), two("\x02\x00", 2);
    QTest::newRow("update result 1") << u32(EVENT_CHANNEL_UPDATE_RESULT) << one << QVariant(1);
    QTest::newRow("update result 0") << u32(EVENT_CHANNEL_UPDATE_RESULT) << zero << QVariant(0);
    QTest::newRow("update result, first byte only") << u32(EVENT_CHANNEL_UPDATE_RESULT) << two << QVariant(2);
    QTest::newRow("update result empty") << u32(EVENT_CHANNEL_UPDATE_RESULT) << QByteArray() << QVariant(0);
    // The payload byte is 2: whatever is not 0 counts as true for the yes-or-no signals.
    QTest::newRow("update available") << u32(EVENT_STICK_UPDATE_AVAILABLE) << two << QVariant(true);
    QTest::newRow("update not available") << u32(EVENT_STICK_UPDATE_AVAILABLE) << zero << QVariant(false);
    QTest::newRow("run loader") << u32(EVENT_STICK_RUN_LOADER) << one << QVariant(true);
    QTest::newRow("stored, empty") << u32(EVENT_STICK_STORED) << QByteArray() << QVariant(false);
    QTest::newRow("stored") << u32(EVENT_STICK_STORED) << one << QVariant(true);
    QTest::newRow("trigger") << u32(EVENT_STICK_TRIGGER_STATUS) << one << QVariant(true);
}

void TestZebController::byteEvents() {
    QFETCH(u32, event);
    QFETCH(QByteArray, payload);
    QFETCH(QVariant, value);
    // The signal, and with it the constructor's template argument, depends on the row, and a
    // QObject cannot be copied, so the spy is created in the switch and held by pointer.
    std::unique_ptr<QueuedSpy> spyOwner;
    switch (event) {
    case EVENT_CHANNEL_UPDATE_RESULT: spyOwner.reset(new QueuedSpy(controller_, &ZebController::ChannelUppdateSig)); break;
    case EVENT_STICK_UPDATE_AVAILABLE:
        spyOwner.reset(new QueuedSpy(controller_, &ZebController::StickUpdateAvailableSig));
        break;
    case EVENT_STICK_RUN_LOADER: spyOwner.reset(new QueuedSpy(controller_, &ZebController::StickRunLoaderSig)); break;
    case EVENT_STICK_STORED: spyOwner.reset(new QueuedSpy(controller_, &ZebController::StickStoredSig)); break;
    // The trigger status is the one event of the table that has no case of its own.
    default: spyOwner.reset(new QueuedSpy(controller_, &ZebController::StickTriggerStatusSig)); break;
    }
    QueuedSpy &spy = *spyOwner;
    QVERIFY(sendAndWait(spy, event, payload));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0), value);
}

void TestZebController::upgradeStatus_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QByteArray>("text");
    // The literal is split because E and the digits after it would be read as part of the hex
    // escape. The size is needed for the leading zero byte.
    QTest::newRow("flag 0 and a 4-byte code") << QByteArray("\x00" "E123", 5) << false << QByteArray("E123");
    QTest::newRow("flag 1 only") << QByteArray("\x01", 1) << true << QByteArray();
    // One flag byte and 12 letters: 8 letters are kept, which with the flag and a closing zero
    // fill the 10 bytes.
    QTest::newRow("longer than the buffer") << QByteArray("\x01" "ABCDEFGHIJKL") << true << QByteArray("ABCDEFGH");
}

void TestZebController::upgradeStatus() {
    QFETCH(QByteArray, payload);
    QFETCH(bool, success);
    QFETCH(QByteArray, text);
    QueuedSpy spy(controller_, &ZebController::StickUpgradeStatusSig);
    QVERIFY(sendAndWait(spy, EVENT_STICK_UPGRADE_STATUS, payload));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), success);
    // The text pointer reaches into the 10-byte buffer and ends inside it.
    const char *signalled = spy.at(0).at(1).value<const char *>();
    // The text starts one byte into the buffer, so at most the buffer size less one may be
    // searched, even if no zero byte were there.
    QCOMPARE(QByteArray(signalled, static_cast<int>(strnlen(signalled, ZebController::kUpgradeStatusBytes - 1))), text);
    QCOMPARE(ZebController::GetUpgradeStatus().mid(1), text);
}

void TestZebController::serviceNotInTsReplacesNoTsInput() {
    QueuedSpy notInTs(controller_, &ZebController::ServiceNotInTsSig);
    QueuedSpy noTsInput(controller_, &ZebController::StickNoTsInputSig);
    QVERIFY(sendAndWait(notInTs, EVENT_SERVICE_NOT_IN_TS));
    QCOMPARE(notInTs.count(), 1);
    // Delivers whatever is still queued, so a count of 0 means that the signal was not raised and
    // not that it is on its way.
    QCoreApplication::processEvents();
    QCOMPARE(noTsInput.count(), 0);
}

void TestZebController::recordEvents_data() {
    QTest::addColumn<u32>("event");
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<int>("payloadSize");
    QTest::newRow("ES info") << u32(EVENT_MORE_ES_INFO) << int(sizeof(MoreInfo_t)) << int(sizeof(MoreInfo_t));
    QTest::newRow("ES info, short") << u32(EVENT_MORE_ES_INFO) << int(sizeof(MoreInfo_t)) << 387;
    QTest::newRow("stick info") << u32(EVENT_STICK_INFO) << int(sizeof(dongle_info)) << int(sizeof(dongle_info));
    QTest::newRow("stick info, short") << u32(EVENT_STICK_INFO) << int(sizeof(dongle_info)) << 10;
    QTest::newRow("force tune") << u32(EVENT_FORCE_TUNE) << int(sizeof(dvb_service_t)) << int(sizeof(dvb_service_t));
}

void TestZebController::recordEvents() {
    QFETCH(u32, event);
    QFETCH(int, recordSize);
    QFETCH(int, payloadSize);
    QByteArray payload(payloadSize, '\0');
    // The filler runs from 0x40 to 0x71 and is never 0, so a copied record cannot be mistaken for
    // a cleared one.
    for (int i = 0; i < payloadSize; ++i) payload[i] = static_cast<char>(0x40 + i % 50);
    QByteArray snapshot;
    const void *signalled = nullptr;
    if (event == EVENT_MORE_ES_INFO) {
        QueuedSpy spy(controller_, &ZebController::BackMoreEsInfoSig);
        QVERIFY(sendAndWait(spy, event, payload));
        // The spy ends with this block but the pointer is used below, so it must point to storage
        // that the signal did not own.
        signalled = spy.at(0).at(0).value<MoreInfo_t *>();
        snapshot = bytesOf(ZebController::GetMoreInfo());
    } else if (event == EVENT_STICK_INFO) {
        QueuedSpy spy(controller_, &ZebController::StickCamInfoSig);
        QVERIFY(sendAndWait(spy, event, payload));
        signalled = spy.at(0).at(0).value<dongle_info *>();
        snapshot = bytesOf(ZebController::GetDongleInfo());
    } else {
        QueuedSpy spy(controller_, &ZebController::ForceTuneSig);
        QVERIFY(sendAndWait(spy, event, payload));
        signalled = spy.at(0).at(0).value<dvb_service_t *>();
        snapshot = bytesOf(ZebController::GetForceTuneService());
    }
    // A payload shorter than the record is not copied in part: the whole record is expected to be
    // zero.
    const QByteArray expected = payloadSize >= recordSize ? payload.left(recordSize) : QByteArray(recordSize, '\0');
    QCOMPARE(snapshot, expected);
    QCOMPARE(bytesOf(signalled, static_cast<size_t>(recordSize)), expected);
}

void TestZebController::plainEvents() {
    QueuedSpy service(controller_, &ZebController::GetService);
    QVERIFY(sendAndWait(service, EVENT_CHANNEL_LIST_LOADED));
    QCOMPARE(service.at(0).at(0).toInt(), 0);
    QueuedSpy needUpdate(controller_, &ZebController::ChannelNeedUpdateSig);
    QVERIFY(sendAndWait(needUpdate, EVENT_CHANNEL_NEED_UPDATE));
    QueuedSpy forceScan(controller_, &ZebController::ChannelForceSacnSig);
    QVERIFY(sendAndWait(forceScan, EVENT_CHANNEL_FORCE_SCAN));
    QueuedSpy noUpgrade(controller_, &ZebController::NoUpgradeSwSig);
    QVERIFY(sendAndWait(noUpgrade, EVENT_NO_UPGRADE_SW));
    QueuedSpy notInList(controller_, &ZebController::ServiceNotInListSig);
    QVERIFY(sendAndWait(notInList, EVENT_SERVICE_NOT_IN_LIST));
    QueuedSpy time(controller_, &ZebController::NotifyCurrentTimeSig);
    // Sent as the eight raw bytes of a u64 and expected back as the same number in the signal.
    const u64 now = 1796000000;
    QVERIFY(sendAndWait(time, EVENT_CURRENT_TIME, bytesOf(now)));
    QCOMPARE(time.at(0).at(0).toLongLong(), qint64(now));

    // The callback is called on this thread, so the signal arrives before the call returns and a
    // QSignalSpy can count it.
    QSignalSpy status(controller_, &ZebController::SignalQualityStrengthChangedSig);
    tuner_status_t answer{};
    answer.lockState = 1;
    answer.strength = 80;
    answer.quality = 70;
    ZebController::CallBackSignalQualityStrength(&answer, sizeof answer, controller_);
    QCOMPARE(status.count(), 1);
    QCOMPARE(bytesOf(ZebController::GetTunerStatus()), bytesOf(answer));
}

void TestZebController::teletextPlacement() {
    std::vector<u8> index(492 * 480), flag(492 * 480);
    for (size_t i = 0; i < index.size(); ++i) {
        // Values run from 1 to 251. As 492 is not a multiple of 251, neighbouring rows differ, and
        // a page placed one row off is noticed.
        index[i] = static_cast<u8>(i % 251 + 1);
        flag[i] = static_cast<u8>(i % 2 + 1);
    }
    QSignalSpy spy(controller_, &ZebController::DrawBitmapSig);
    // The planes may hold earlier pages, so the rows that must stay untouched are compared with
    // this copy and not with zero.
    const ZebController::TeletextSnapshot before = ZebController::GetTeletextSnapshot();
    Bitmap_T page = teletextBitmap(492, 480, index.data(), flag.data());
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 0, 20, &page);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toUInt(), 20u);
    ZebController::TeletextSnapshot after = ZebController::GetTeletextSnapshot();
    QCOMPARE(after.bitmap.width, u64(492));
    QCOMPARE(after.bitmap.height, u64(480));
    // The planes are 492 columns wide, so row 20 starts at 20 * 492. The page fills rows 20 to
    // 499, and the checks after this cover the rows before and behind it.
    QVERIFY(std::equal(index.begin(), index.end(), after.indexPlane.begin() + 20 * 492));
    QVERIFY(std::equal(flag.begin(), flag.end(), after.flagPlane.begin() + 20 * 492));
    QVERIFY(std::equal(before.indexPlane.begin(), before.indexPlane.begin() + 20 * 492, after.indexPlane.begin()));
    QVERIFY(std::equal(before.indexPlane.begin() + 500 * 492, before.indexPlane.end(), after.indexPlane.begin() + 500 * 492));

    // A piece of the top rows: only columns 100 to 159 of rows 0 to 19 change.
    std::vector<u8> piece(60 * 20, 0xEE);
    Bitmap_T top = teletextBitmap(60, 20, piece.data(), piece.data());
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 100, 0, &top);
    const ZebController::TeletextSnapshot placed = ZebController::GetTeletextSnapshot();
    // Runs two rows past the 20 written ones, to catch a piece that is placed too low or too tall.
    for (int offset = 0; offset < 22 * 492; ++offset) {
        const int row = offset / 492, column = offset % 492;
        const bool inside = row < 20 && column >= 100 && column < 160;
        // 0xEE is 238, which is also among the page's own values, so a cell outside the piece may
        // hold it if it did before.
        QCOMPARE(placed.indexPlane[offset] == 0xEE, inside || after.indexPlane[offset] == 0xEE);
        if (!inside) QCOMPARE(placed.flagPlane[offset], after.flagPlane[offset]);
    }
    QCOMPARE(spy.count(), 2);
}

void TestZebController::teletextPagesThatDoNotFit() {
    // Sources as large as the page claims; only the part inside the 845 rows may be written (ASan).
    std::vector<u8> big(492 * 1000, 0x5A);
    Bitmap_T low = teletextBitmap(492, 480, big.data(), big.data());
    // From row 800 there is room for 45 of the 480 rows, up to row 844.
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 0, 800, &low);
    ZebController::TeletextSnapshot page = ZebController::GetTeletextSnapshot();
    QVERIFY(std::all_of(page.indexPlane.begin() + 800 * 492, page.indexPlane.begin() + 845 * 492,
                        [](u8 v) { return v == 0x5A; }));
    // Taller than the planes from row 20: clipped at row 845, not dropped.
    std::vector<u8> tall(492 * 900, 0x6B);
    Bitmap_T clipped = teletextBitmap(492, 900, tall.data(), tall.data());
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 0, 20, &clipped);
    page = ZebController::GetTeletextSnapshot();
    QVERIFY(std::all_of(page.indexPlane.begin() + 20 * 492, page.indexPlane.begin() + 845 * 492,
                        [](u8 v) { return v == 0x6B; }));
    // Width times height is 2^80 and does not fit into 64 bits, so each side has to be clipped
    // before anything is multiplied. What is left at row 844 is a single row of 492 cells, with
    // the same 0x6B as before.
    Bitmap_T huge = teletextBitmap(u64(1) << 40, u64(1) << 40, tall.data(), tall.data());
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 0, 844, &huge);
    Bitmap_T beyond = teletextBitmap(492, 2, big.data(), big.data());
    // Starts below the last row, so no part of it is left to draw.
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 0, 900, &beyond);

    std::vector<u8> wide(100 * 1000, 0x33);
    Bitmap_T right = teletextBitmap(100, 1000, wide.data(), wide.data());
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 450, 0, &right);
    page = ZebController::GetTeletextSnapshot();
    // From column 450 there is room for 42 of the 100 columns. The last cell of the last row gets
    // the new value, while column 449 beside it keeps the old one.
    QCOMPARE(page.indexPlane[844 * 492 + 491], u8(0x33));
    QCOMPARE(page.indexPlane[844 * 492 + 449], u8(0x6B));
    Bitmap_T outside = teletextBitmap(10, 10, wide.data(), wide.data());
    // Column 500 is already outside the 492 columns, so the whole bitmap falls away.
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 500, 0, &outside);
    Bitmap_T other = teletextBitmap(10, 10, wide.data(), wide.data());
    other.objectMode = 2;
    // Created this late so that it counts the last two calls alone: a bitmap of another mode and a
    // null bitmap, neither of which may raise the signal.
    QSignalSpy spy(controller_, &ZebController::DrawBitmapSig);
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 0, 0, &other);
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 0, 0, nullptr);
    QCOMPARE(spy.count(), 0);
}

void TestZebController::subtitleRegionsAccumulate() {
    QList<const Bitmap_T *> drawn;
    QByteArray firstRows;
    // The pixels are read inside the slot, while the signal is being raised. Rows are as long as
    // the display width w, not as the region.
    connect(controller_, &ZebController::DrawSubtitleBitmap, this,
            [&](ushort w, ushort, ushort, ushort, Bitmap_T *bitmap) {
                drawn << bitmap;
                firstRows = subtitleIndexAt(bitmap, 5 * w + 10, 3) + subtitleIndexAt(bitmap, 6 * w + 10, 3) +
                            subtitleIndexAt(bitmap, 40 * w + 200, 2);
            },
            Qt::DirectConnection);
    // 2 bits: pixels 0 1 2 3 in the first byte, 2 1 in the high half of the second.
    const u8 twoBit[] = {0x1B, 0x90};
    // The region is 3 wide and its rows are not padded to whole bytes: row 0 is 0 1 2, and row 1
    // takes the 3 left in the first byte and then 2 1 from the second.
    Bitmap_T first = subtitleBitmap(3, 2, 2, false, twoBit);
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 10, 5, &first);
    // A region that is not marked as the last is stored without a signal.
    QVERIFY(drawn.isEmpty());
    const u8 eightBit[] = {0x77, 0x88};
    Bitmap_T last = subtitleBitmap(2, 1, 8, true, eightBit);
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 200, 40, &last);
    QCOMPARE(drawn.size(), 1);
    // Both regions are there at the second call: six pixels of the first at rows 5 and 6, then two
    // of the second at row 40.
    QCOMPARE(firstRows, QByteArray("\x00\x01\x02\x03\x02\x01\x77\x88", 8));
    QCOMPARE(drawn[0]->lastRegion, u8(1));
    // The collected picture holds one byte per pixel, also for the region that came with 2 bits.
    QCOMPARE(drawn[0]->bitsPerPixel, u8(8));
    QCOMPARE(drawn[0]->clut[200], u8(200));
    // The mask covers columns 10 to 12 and not their neighbours. Column 10 has index 0, so the
    // mask is what tells a drawn 0 from a place where nothing was drawn.
    QCOMPARE(bytesOf(drawn[0]->foregroundPlane + 5 * 720 + 9, 5), QByteArray("\x00\x01\x01\x01\x00", 5));
    // Empties the planes again, as transparentBoxClearsAfterSlot shows, so this picture is not
    // left for a later test.
    ZebController::CallBackTransparentBox(controller_, nullptr);
}

void TestZebController::subtitleRegionsThatDoNotFit() {
    const Bitmap_T *drawn = nullptr;
    connect(controller_, &ZebController::DrawSubtitleBitmap, this,
            [&](ushort, ushort, ushort, ushort, Bitmap_T *bitmap) { drawn = bitmap; }, Qt::DirectConnection);
    // Wider than the display and reaching past the last row of the planes.
    std::vector<u8> pixels(3000 * 10, 0x09);
    Bitmap_T region = subtitleBitmap(3000, 10, 8, true, pixels.data());
    // From column 1900 and row 1078 there is room for 20 of the 3000 columns and 2 of the 10 rows.
    ZebController::CallBackDrawBitmap(controller_, 1920, 1080, 1900, 1078, &region);
    QVERIFY(drawn);
    const u8 *mask = drawn->foregroundPlane;
    // The column left of the region stays unmarked, and the first and last columns inside the
    // display are marked.
    QCOMPARE(mask[1078 * 1920 + 1899], u8(0));
    QCOMPARE(mask[1078 * 1920 + 1900], u8(1));
    QCOMPARE(mask[1078 * 1920 + 1919], u8(1));
    QCOMPARE(mask[1079 * 1920 + 0], u8(0));  // column W and beyond is not wrapped into the next row
    QCOMPARE(mask[1079 * 1920 + 1919], u8(1));
    // A display width above the planes' width: rows end at the planes' end.
    Bitmap_T tall = subtitleBitmap(3000, 10, 8, true, pixels.data());
    ZebController::CallBackDrawBitmap(controller_, 65535, 1080, 0, 30, &tall);
    // A display of size 0 has no place for any pixel. This call and the one before it have no
    // result to compare; they must come back without reaching outside the planes.
    ZebController::CallBackDrawBitmap(controller_, 0, 0, 0, 0, &tall);
    ZebController::CallBackTransparentBox(controller_, nullptr);
}

void TestZebController::subtitleDepths_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<QByteArray>("row");
    // The region is marked as the last one and would otherwise raise the signal, so a depth that
    // is dropped shows as no signal at all.
    QTest::newRow("0 dropped") << 0 << false << QByteArray();
    QTest::newRow("1 dropped") << 1 << false << QByteArray();
    QTest::newRow("3 dropped") << 3 << false << QByteArray();
    // Each byte gives two pixels, the high half first: 0xAB becomes 0x0A and 0x0B, so the four
    // pixels use two of the four bytes.
    QTest::newRow("4 bits") << 4 << true << QByteArray("\x0A\x0B\x0C\x0D", 4);
    // Four pixels take four bytes, one each, and not two.
    QTest::newRow("16 read as 8") << 16 << true << QByteArray("\xAB\xCD\xEF\x12", 4);
}

void TestZebController::subtitleDepths() {
    QFETCH(int, depth);
    QFETCH(bool, drawn);
    QFETCH(QByteArray, row);
    QByteArray seen;
    int emits = 0;
    connect(controller_, &ZebController::DrawSubtitleBitmap, this,
            [&](ushort w, ushort, ushort, ushort, Bitmap_T *bitmap) {
                ++emits;
                seen = subtitleIndexAt(bitmap, 2 * w + 4, 4);
            },
            Qt::DirectConnection);
    const u8 pixels[] = {0xAB, 0xCD, 0xEF, 0x12};
    Bitmap_T region = subtitleBitmap(4, 1, static_cast<u8>(depth), true, pixels);
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 4, 2, &region);
    QCOMPARE(emits, drawn ? 1 : 0);
    // For a dropped depth the slot does not run, so seen is still empty like the row's expected
    // value.
    QCOMPARE(seen, row);
    ZebController::CallBackTransparentBox(controller_, nullptr);
}

void TestZebController::transparentBoxClearsAfterSlot() {
    const u8 pixels[] = {0x42};
    Bitmap_T region = subtitleBitmap(1, 1, 8, true, pixels);
    const Bitmap_T *bitmap = nullptr;
    connect(controller_, &ZebController::DrawSubtitleBitmap, this,
            [&](ushort, ushort, ushort, ushort, Bitmap_T *b) { bitmap = b; }, Qt::DirectConnection);
    // The planes are 720 wide here, so the pixel lands at 3 * 720 + 7. The bitmap pointer is kept
    // and read again after the signal, so the picture must outlive the draw call.
    ZebController::CallBackDrawBitmap(controller_, 720, 576, 7, 3, &region);
    QVERIFY(bitmap);
    u8 seenInSlot = 0;
    Rect_T seenRect{};
    // Runs while the box signal is being raised and must still find the old pixel: the planes are
    // cleared after the slots have returned. Clearing first would make this read 0.
    connect(controller_, &ZebController::TransparentBoxSig, this,
            [&](Rect_T *rect) {
                seenInSlot = bitmap->colourPlane[3 * 720 + 7];
                seenRect = *rect;
            },
            Qt::DirectConnection);
    const Rect_T box{1, 2, 3, 4};
    ZebController::CallBackTransparentBox(controller_, &box);
    QCOMPARE(seenInSlot, u8(0x42));
    QCOMPARE(bytesOf(seenRect), bytesOf(box));
    // After the call both the index and the mask are cleared; with the mask left set, the pixel
    // would count as drawn with index 0.
    QCOMPARE(bitmap->colourPlane[3 * 720 + 7], u8(0));
    QCOMPARE(bitmap->foregroundPlane[3 * 720 + 7], u8(0));
}

void TestZebController::encodedPicture() {
    QList<QByteArray> pictures;
    // The slot owns the picture it gets and has to free it with delete[] as a u8 array. The bytes
    // are copied out before that.
    connect(controller_, &ZebController::DrawSubtitleBmp, this,
            [&](ushort, ushort, ushort, ushort, qint64 size, void *picture) {
                pictures << QByteArray(static_cast<const char *>(picture), static_cast<int>(size));
                delete[] static_cast<u8 *>(picture);
            },
            Qt::DirectConnection);
    const u8 png[] = {0x89, 'P', 'N', 'G', 0x0D};
    ZebController::CallBackDrawBmp(controller_, 720, 576, 0, 0, sizeof png, png);
    // From here on no call may raise the signal: size 0, a negative size, no data, a size that
    // cannot be allocated and no controller.
    ZebController::CallBackDrawBmp(controller_, 720, 576, 0, 0, 0, png);
    ZebController::CallBackDrawBmp(controller_, 720, 576, 0, 0, -5, png);
    ZebController::CallBackDrawBmp(controller_, 720, 576, 0, 0, 5, nullptr);
    // The allocation of 2^62 bytes fails before the source is read, so the five real bytes behind
    // the pointer do not matter.
    ZebController::CallBackDrawBmp(controller_, 720, 576, 0, 0, qint64(1) << 62, png);
    ZebController::CallBackDrawBmp(nullptr, 720, 576, 0, 0, sizeof png, png);
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures[0], bytesOf(png, sizeof png));
}

void TestZebController::ciMenuCopy() {
    char title[] = "Main menu", first[] = "Smart card", second[] = "unused";
    menu_t menu{};
    // The length decides and not the closing zero: 4 of the 9 characters are copied, and the copy
    // ends after Main.
    menu.title = {title, 4};
    // No text with a length, and below a text with length 0: both must come out as a null text in
    // the copy.
    menu.subtitle = {nullptr, 5};
    menu.bottom = {first, 0};
    menu.itemCount = 2;
    menu.items[0] = {first, 5};
    menu.items[1] = {second, 0};
    QSignalSpy spy(controller_, &ZebController::CiMenuUpadtaSig);
    // The callback answers -1 although the menu was copied and the signal raised, so the result
    // says nothing about success.
    QCOMPARE(ZebController::CallBackCiMenuDisplay(&menu, controller_), -1);
    QCOMPARE(spy.count(), 1);
    const menu_t *copy = spy.at(0).at(0).value<menu_t *>();
    // The signal points to the controller's own record, so a slot must not free it and the next
    // menu overwrites it.
    QCOMPARE(copy, &controller_->m_stMenu);
    QCOMPARE(QByteArray(copy->title.text), QByteArray("Main"));
    QCOMPARE(copy->title.length, 4);
    QVERIFY(!copy->subtitle.text && !copy->bottom.text);
    QCOMPARE(copy->itemCount, u8(2));
    QCOMPARE(QByteArray(copy->items[0].text), QByteArray("Smart"));
    QVERIFY(!copy->items[1].text);
    QCOMPARE(copy->items[1].length, 0);
    // The text lies in memory of its own, so the caller may reuse its buffer once the callback has
    // returned.
    QVERIFY(copy->title.text != title);

    // A null source leaves the earlier copy as it was, still with its two items.
    ZebController::CopyMenu(nullptr, &controller_->m_stMenu);
    QCOMPARE(controller_->m_stMenu.itemCount, u8(2));
    QCOMPARE(ZebController::CallBackCiMenuDisplay(&menu, nullptr), -1);
    QCOMPARE(spy.count(), 1);

    QSignalSpy close(controller_, &ZebController::CloseMmiDisplaySig);
    QCOMPARE(ZebController::CallBackCiCloseDisplay(controller_), 0);
    QCOMPARE(close.count(), 1);
}

void TestZebController::ciEnquiryCopy() {
    char prompt[] = "Enter PIN";
    mmiEnq_t enquiry{1, 4, prompt, 9};
    u8 answer[256] = {};
    QSignalSpy spy(controller_, &ZebController::MmiEnqInputSig);
    // The call returns 0 at once and does not wait for the user; the enquiry goes out with the
    // signal.
    QCOMPARE(ZebController::CallBackCiEnqDisplay(&enquiry, answer, controller_), 0);
    QCOMPARE(spy.count(), 1);
    const mmiEnq_t *copy = spy.at(0).at(0).value<mmiEnq_t *>();
    QCOMPARE(copy->blindAnswer, u8(1));
    QCOMPARE(copy->answerLength, u8(4));
    QCOMPARE(copy->textLength, u32(9));
    QCOMPARE(QByteArray(copy->text), QByteArray("Enter PIN"));
    mmiEnq_t empty{0, 0, nullptr, 0};
    QCOMPARE(ZebController::CallBackCiEnqDisplay(&empty, answer, controller_), 0);
    // The pointer from the first signal now reads the second enquiry. The record is reused, so a
    // slot has to take the text before the next enquiry comes.
    QCOMPARE(QByteArray(copy->text), QByteArray());

    IrdMsgInfo_t message{};
    message.m_bIndex = 7;
    QSignalSpy mail(controller_, &ZebController::MailMessageSig);
    // A null message raises no signal, so the count below is 1 and belongs to the second call.
    ZebController::CallBackMessageDisplay(nullptr, controller_);
    ZebController::CallBackMessageDisplay(&message, controller_);
    QCOMPARE(mail.count(), 1);
    QCOMPARE(mail.at(0).at(0).value<IrdMsgInfo_t *>()->m_bIndex, u8(7));
}

void TestZebController::epgChange() {
    EPG_EventChangeInfo_t info{};
    info.service_id = 0x1234;
    info.dateCount = 1;
    QSignalSpy spy(controller_, &ZebController::EpgEventInfoChangeSig);
    // The notice is passed by value; the window reads it later from the controller's copy, which
    // is what the getter returns.
    ZebController::CallBackEpgEventInfoChange(controller_, EPG_CHANGE_SCHEDULE, info);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toInt(), EPG_CHANGE_SCHEDULE);
    QCOMPARE(ZebController::GetEpgChangeInfo().service_id, u16(0x1234));
}

void TestZebController::epgChangesTakenInTheirOrder() {
    QList<int> taken;
    // The queued connection holds the slot back until the event loop runs, when all three notices
    // are in. Each call then has to take the next one in order and not the latest.
    connect(controller_, &ZebController::EpgEventInfoChangeSig, this,
            [&](EPG_EventChangeInfo_t *, int) { taken << ZebController::TakeEpgChangeInfo().service_id; },
            Qt::QueuedConnection);
    // A burst from the EIT task before the event loop turns once.
    std::thread eit([this] {
        for (u16 service : {0x101, 0x102, 0x103}) {
            EPG_EventChangeInfo_t info{};
            info.service_id = service;
            info.dateCount = 1;
            ZebController::CallBackEpgEventInfoChange(controller_, EPG_CHANGE_SCHEDULE, info);
        }
    });
    // Joined before the event loop runs, so no notice can be delivered between two of the burst.
    eit.join();
    QTRY_COMPARE(taken, (QList<int>{0x101, 0x102, 0x103}));
    // Nothing left: the last notice again.
    QCOMPARE(int(ZebController::TakeEpgChangeInfo().service_id), 0x103);
}

void TestZebController::dateCheck() {
    // The controller from init has already stored a date under another clock, so a new one is made
    // after the clock is set.
    delete controller_;
    setHostDate(2026, 3, 14, 10);
    controller_ = new ZebController;
    QSignalSpy spy(controller_, &ZebController::EpgDateTimeChangeSig);
    controller_->RegisterCallbacks();
    spy.clear();  // the first check fills the stored date only
    // Same day, later hour: the time of day must not count as a change of date.
    setHostDate(2026, 3, 14, 23);
    ZebController::CallBackEpgDateTimeChange(controller_);
    QCOMPARE(spy.count(), 0);
    setHostDate(2026, 3, 15, 0);
    ZebController::CallBackEpgDateTimeChange(controller_);
    // The first call stores the new date, so the second finds no difference and the count stays at
    // 1.
    ZebController::CallBackEpgDateTimeChange(controller_);
    QCOMPARE(spy.count(), 1);
    // The day is 15 as before and the month differs, so comparing the day alone would miss this
    // change.
    setHostDate(2026, 4, 15, 0);
    ZebController::CallBackEpgDateTimeChange(controller_);
    QCOMPARE(spy.count(), 2);
    ZebController::CallBackEpgDateTimeChange(nullptr);
    QCOMPARE(spy.count(), 2);
}

void TestZebController::snapshotsUnderLoad() {
    constexpr int kReports = 10000;
    std::atomic<bool> done{false};
    std::thread task([&] {
        QByteArray payload(int(EVENT_SEARCH_PROGRESS_SIZE), '\0');
        for (int i = 0; i < kReports; ++i) {
            // All bytes of a report are equal, from 1 to 200, and neighbouring reports differ. A
            // snapshot with two values in it was read in the middle of a write.
            payload.fill(static_cast<char>(i % 200 + 1));
            // A send that the bus does not take is tried again, so the load is the full 10000
            // reports.
            while (EVENT_SendEvent(EVENT_SEARCH_PROGRESS, payload.constData(), u32(payload.size())) != 1)
                std::this_thread::yield();
        }
        done = true;
    });
    int torn = 0;
    int reads = 0;
    // The second condition guarantees one read even if the task has finished before the loop
    // starts.
    while (!done || reads == 0) {
        const SearchProgressInfo_t progress = ZebController::GetSearchProgress();
        // The first byte is left out because the controller sets it itself, whatever the report
        // holds.
        const QByteArray bytes = bytesOf(progress).mid(1);
        // Adds 1 when not all the remaining bytes equal the first of them.
        torn += bytes.count(bytes.at(0)) != bytes.size();
        ++reads;
        // Delivers the queued signals as the test goes, so thousands of them do not pile up.
        QCoreApplication::processEvents();
    }
    task.join();
    QCOMPARE(torn, 0);
    QVERIFY(reads > 0);
}

void TestZebController::deletedWhileTaskRaises() {
    std::atomic<bool> stop{false};
    std::atomic<bool> deleted{false};
    std::atomic<int> afterDeletion{0};
    // The direct connection runs this on the raising task, in the middle of the callback, which is
    // why the counter and both flags are atomic.
    connect(controller_, &ZebController::StickPullOutSig, controller_,
            [&](uint) {
                if (deleted) ++afterDeletion;
            },
            Qt::DirectConnection);
    // The task gets its own copy of the pointer because the main thread clears controller_ while
    // the task runs. After the deletion the callbacks still receive this old address, so they must
    // find out that the controller is gone without reading through it.
    void *user = controller_;
    std::thread task([&] {
        const QByteArray payload(int(EVENT_SEARCH_PROGRESS_SIZE), '\x11');
        while (!stop) {
            ZebController::CallBackStickStatus(EVENT_MODULE_UI, EVENT_STICK_READY, user, nullptr, 0);
            ZebController::CallBackSearchProgress(EVENT_MODULE_UI, EVENT_SEARCH_PROGRESS, user, payload.constData(),
                                                 u32(payload.size()));
        }
    });
    // Gives the task time to be in full swing, so the deletion falls between or into its
    // callbacks; the second wait lets it go on against the deleted controller.
    QTest::qWait(50);
    delete controller_;
    // Set after the delete has returned, so a signal that was still running when the deletion
    // began is not counted.
    deleted = true;
    controller_ = nullptr;
    QTest::qWait(50);
    stop = true;
    task.join();
    QCOMPARE(afterDeletion.load(), 0);
    // Runs whatever the task has left in the queue, so that an event still aimed at the deleted
    // controller would show up here.
    QCoreApplication::processEvents();
}

ZEB_QTEST_MAIN(TestZebController)
#include "tst_zebcontroller.moc"
