// The volume control: what it restores from "VioceContral", what it hands the engine (read back
// with MC_Codec_GetVolume), muting and un-muting, a press on the slider while muted, what it writes
// when it goes, and that an edited "VolumeValue" is clamped or, when no whole number, ignored.

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "ComponentPart.h"
#include "codec_audio_queue.h"
#include "settings.h"
#include "ui_viocecontralbt.h"
#include "viocecontralbt.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// The engine's volume before each case, so that a value the control never sent shows.
constexpr int kUnsentVolume = 77;

// Called with an empty key, QSettings::remove drops the keys of the current group, so it has to
// stay between BeginGroup and EndGroup; outside a group it would wipe every setting. An invalid
// QVariant leaves its key absent, which is how a row stands for a first start.
void store(const QVariant &volume, const QVariant &muted) {
    Settings::BeginGroup(QStringLiteral("VioceContral"));
    Settings::Get()->remove(QString());
    if (volume.isValid()) Settings::SetValue(QStringLiteral("VolumeValue"), volume);
    if (muted.isValid()) Settings::SetValue(QStringLiteral("VolumeupChecked"), muted);
    Settings::EndGroup();
}

// The group is ended before returning, since one left open would prefix the keys of whatever is
// read or written next.
QVariant stored(const char *key) {
    Settings::BeginGroup(QStringLiteral("VioceContral"));
    const QVariant value = Settings::Value(QLatin1String(key));
    Settings::EndGroup();
    return value;
}

}  // namespace

class TestVioceContralBt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void volume_data();
    void volume();
    void closeDeletesAndSaves();

private:
    // Plain static functions, not slots, so Qt Test does not run them as test cases.
    static ZebSlider *slider(VioceContralBt &c) { return c.ui->vioceSlider; }
    static QPushButton *mute(VioceContralBt &c) { return c.ui->volumeup; }
};

void TestVioceContralBt::initTestCase() { ZebPlayerManager::GetInstance()->Init(); }

void TestVioceContralBt::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestVioceContralBt::form() {
    // With both keys absent the control starts at 50, so the 99 set below is a real change and
    // sends a signal.
    store(QVariant(), QVariant());
    VioceContralBt control;
    QCOMPARE(control.objectName(), QStringLiteral("VioceContralBt"));
    QCOMPARE(control.maximumSize(), QSize(16777215, 435));
    // With this attribute close() deletes the object, so the controls these tests put on the stack
    // must not be closed; only closeDeletesAndSaves, which uses new, does that.
    QVERIFY(control.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(slider(control)->minimum(), 0);
    QCOMPARE(slider(control)->maximum(), 100);
    QCOMPARE(slider(control)->orientation(), Qt::Vertical);
    QCOMPARE(slider(control)->minimumSize(), QSize(94, 200));
    QVERIFY(qobject_cast<ZebStyle *>(slider(control)->style()));
    QVERIFY(mute(control)->isCheckable());
    QCOMPARE(mute(control)->minimumSize(), QSize(78, 61));
    QSignalSpy changed(&control, &VioceContralBt::VioceChangedSig);
    control.SetVolume(99);
    // 99 + 1 reaches the maximum of 100. The spy was attached after construction, so it counts
    // exactly these two changes.
    control.SetVolume(control.GetVolume() + 1);
    QCOMPARE(control.GetVolume(), 100);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toInt(), 100);
}

void TestVioceContralBt::volume_data() {
    QTest::addColumn<QVariant>("storedVolume");
    QTest::addColumn<QVariant>("storedMuted");
    QTest::addColumn<QStringList>("steps");  // "<n>": slider to n; "mute"; "unmute"; "press top" / "press bottom"
    QTest::addColumn<int>("slider");         // also what the engine has
    QTest::addColumn<bool>("muted");
    QTest::addColumn<int>("saved");          // "VolumeValue" written at the end

    const QVariant none;
    QTest::newRow("first start") << none << none << QStringList() << 50 << false << 50;
    // Muting moves slider and engine to 0, but the volume from before the mute, 40, is what gets
    // saved.
    QTest::newRow("40, mute") << none << none << QStringList{"40", "mute"} << 0 << true << 40;
    QTest::newRow("40, mute, unmute") << none << none << QStringList{"40", "mute", "unmute"} << 40 << false << 40;
    // Reaching 0 by dragging checks the mute button without a click. Here 0 itself is saved, not
    // the earlier 20 or 40.
    QTest::newRow("dragged to 0") << none << none << QStringList{"40", "20", "0"} << 0 << true << 0;
    // After a drag to 0 there is no louder volume to return to: un-muting only clears the button.
    QTest::newRow("dragged to 0, unmute") << none << none << QStringList{"40", "0", "unmute"} << 0 << false << 0;
    QTest::newRow("stored 30 is sent") << QVariant(30) << none << QStringList() << 30 << false << 30;
    QTest::newRow("stored 60 muted") << QVariant(60) << QVariant(true) << QStringList() << 0 << true << 60;
    QTest::newRow("stored 60 muted, unmute") << QVariant(60) << QVariant(true) << QStringList{"unmute"} << 60 << false << 60;
    // The 70 set in this session replaces the stored 20 as the volume the mute remembers.
    QTest::newRow("muted at 70") << QVariant(20) << none << QStringList{"70", "mute"} << 0 << true << 70;
    QTest::newRow("250 is 100") << QVariant(250) << none << QStringList() << 100 << false << 100;
    // The press leaves the slider value at 0, so un-muting cannot depend on a value change; the
    // remembered 60 comes back.
    QTest::newRow("press at 0 while muted") << QVariant(60) << QVariant(true) << QStringList{"press bottom"} << 60 << false << 60;
    // A press elsewhere un-mutes too, but the pressed value wins over the remembered 60.
    QTest::newRow("press at 100 while muted") << QVariant(60) << QVariant(true) << QStringList{"press top"} << 100 << false << 100;
    // A stored 0 (here clamped) starts at 0, muted only when the mute state was stored.
    QTest::newRow("-5 is 0") << QVariant(-5) << none << QStringList() << 0 << false << 0;
    QTest::newRow("abc is 50") << QVariant("abc") << none << QStringList() << 50 << false << 50;
    // A number with a fraction is neither rounded nor cut to 2; the default 50 applies as for
    // "abc".
    QTest::newRow("2.5 is 50") << QVariant("2.5") << none << QStringList() << 50 << false << 50;
}

void TestVioceContralBt::volume() {
    QFETCH(QVariant, storedVolume);
    QFETCH(QVariant, storedMuted);
    QFETCH(QStringList, steps);
    // This local hides the static function slider(), hence the qualified call in the press branch.
    QFETCH(int, slider);
    QFETCH(bool, muted);
    QFETCH(int, saved);
    store(storedVolume, storedMuted);
    // No row expects 77, so the engine check below fails if the control sends nothing, even for an
    // untouched start.
    MC_Codec_SetVolume(kUnsentVolume);
    {
        // The control lives in its own block because its destruction writes the settings that are
        // read after the block.
        VioceContralBt control;
        control.resize(98, 269);
        for (const QString &step : steps) {
            if (step == QLatin1String("mute")) {
                mute(control)->click();
            } else if (step == QLatin1String("unmute")) {
                // click() toggles, so from an unchecked button this step would mute instead.
                QVERIFY(mute(control)->isChecked());
                mute(control)->click();
            } else if (step.startsWith(QLatin1String("press"))) {
                ZebSlider *s = TestVioceContralBt::slider(control);
                // The control is not shown here, so the slider gets its size by hand: at 94 x 200
                // the press lands at x 47 and y 0 or 200.
                s->resize(s->minimumSize());
                // The bottom edge maps to 0, the value a muted slider already has.
                const int y = step.endsWith(QLatin1String("top")) ? 0 : s->height();
                QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() / 2, y));
                QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() / 2, y));
            } else {
                control.SetVolume(step.toInt());
            }
        }
        QCOMPARE(control.GetVolume(), slider);
        QCOMPARE(MC_Codec_GetVolume(), slider);
        QCOMPARE(mute(control)->isChecked(), muted);
    }
    QCOMPARE(stored("VolumeValue").toInt(), saved);
    QCOMPARE(stored("VolumeupChecked").toBool(), muted);
}

void TestVioceContralBt::closeDeletesAndSaves() {
    store(QVariant(), QVariant());
    QPointer<VioceContralBt> control = new VioceContralBt;
    control->SetVolume(35);
    control->close();
    // Deletion on close is only posted, and no event loop runs here to deliver it, so it is
    // delivered explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!control);
    QCOMPARE(stored("VolumeValue").toInt(), 35);
    QCOMPARE(stored("VolumeupChecked").toBool(), false);
}

ZEB_QTEST_MAIN(TestVioceContralBt)
#include "tst_viocecontralbt.moc"
