// The teletext mode dialog: the mode it selects from each kind of settings file, what a choice, a
// hide and a close emit and write, and its texts in the four languages.

#include <QGridLayout>
#include <QRadioButton>
#include <QtTest>

#include "settings.h"
#include "teletextsetting.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

const QString kGroup = QStringLiteral("TeleTextSetting");
// The position in this list is the mode: 0 full screen, 1 transparent, 2 subtitle. It must match
// the order of kRadios, and it also sets the order of the characters in the strings that store
// takes and stored returns.
const QStringList kKeys = {QStringLiteral("FullScreenChecked"), QStringLiteral("TransParentChecked"),
                           QStringLiteral("SubtitleChecked")};
const char *const kRadios[] = {"FullScreenBt", "TransParentBt", "SubTitleBt"};

// The group as stored: one entry per key, "-" for a missing one.
QString stored() {
    QSettings *settings = Settings::Get();
    // The group must be closed again before returning; left open, it would be put in front of
    // every key used later through the same settings object.
    settings->beginGroup(kGroup);
    QString out;
    for (const QString &key : kKeys) {
        const QVariant value = settings->value(key);
        // A missing key is kept apart from a false one, so a test can see whether the dialog wrote
        // the key at all: "1--" and "100" select the same mode but are different files.
        out += !value.isValid() ? QLatin1Char('-') : value.toBool() ? QLatin1Char('1') : QLatin1Char('0');
    }
    settings->endGroup();
    return out;
}

// "10-": FullScreenChecked true, TransParentChecked false, SubtitleChecked missing.
void store(const QString &keys) {
    QSettings *settings = Settings::Get();
    // Cleared first, so a key given as "-" is really absent and not left over from an earlier
    // call. The string needs one character for each key.
    settings->remove(kGroup);
    settings->beginGroup(kGroup);
    for (int i = 0; i < kKeys.size(); ++i) {
        if (keys.at(i) != QLatin1Char('-')) settings->setValue(kKeys.at(i), keys.at(i) == QLatin1Char('1'));
    }
    settings->endGroup();
}

// Gives null if the form has no such button; form checks all three.
QRadioButton *radio(TeleTextSetting &dialog, int i) { return dialog.findChild<QRadioButton *>(QLatin1String(kRadios[i])); }

// The index of the first checked button, which is also the mode, or -1 if none is checked.
int selected(TeleTextSetting &dialog) {
    for (int i = 0; i < 3; ++i) {
        if (radio(dialog, i)->isChecked()) return i;
    }
    return -1;
}

// The signals in the order emitted: "F", "T", "S".
class Emitted : public QObject {
public:
    // Needs a finished dialog, so recording starts with what the test does after construction.
    explicit Emitted(TeleTextSetting *dialog) {
        connect(dialog, &TeleTextSetting::FullScreenBttoggledSig, this, [this] { order += QLatin1Char('F'); });
        connect(dialog, &TeleTextSetting::TransParentBttoggledSig, this, [this] { order += QLatin1Char('T'); });
        connect(dialog, &TeleTextSetting::SubTitleBttoggledSig, this, [this] { order += QLatin1Char('S'); });
    }
    // One string holds both number and order: "TF" means transparent once, then full screen once,
    // and an extra signal would show as an extra letter.
    QString order;
};

}  // namespace

// The tests compare three things: the button selected, the signals emitted, and the settings group
// as a short string. Many of them change the group again after the dialog has read it, so that
// what the dialog remembers can be told apart from what is stored.
class TestTeleTextSetting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void form();
    void modeFromTheFile_data();
    void modeFromTheFile();
    void aChoiceEmitsThenWritesTheWholeGroup_data();
    void aChoiceEmitsThenWritesTheWholeGroup();
    void theSelectedRadioAgainWritesAndEmitsNothing();
    void aHideEmitsTheModeOnce();
    void aCloseSaves();
    void texts_data();
    void texts();
};

void TestTeleTextSetting::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(Settings::Get());
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    // Language 1 is English; texts returns to it after each row.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

// Runs before every test and every data row, so each starts with no stored mode.
void TestTeleTextSetting::init() { Settings::Get()->remove(kGroup); }

void TestTeleTextSetting::form() {
    TeleTextSetting dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("TeleTextSetting"));
    QCOMPARE(dialog.size(), QSize(569, 414));
    // Only these two flags are compared, as a window can carry others as well.
    QCOMPARE(dialog.windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint), Qt::Dialog | Qt::FramelessWindowHint);
    auto *grid = dialog.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QCOMPARE(grid->spacing(), 6);
    QCOMPARE(grid->contentsMargins(), QMargins(11, 11, 11, 11));
    for (const char *name : {"horizontalLayout", "verticalLayout_2", "verticalLayout"})
        QVERIFY2(dialog.findChild<QLayout *>(QLatin1String(name)), name);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(radio(dialog, i));
        QCOMPARE(radio(dialog, i)->parentWidget(), &dialog);
    }
    // They share a parent: one excludes the others.
    radio(dialog, 2)->setChecked(true);
    QCOMPARE(selected(dialog), 2);
}

// What the constructor selects from the file; it writes nothing and emits nothing.
void TestTeleTextSetting::modeFromTheFile_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("mode");
    QTest::newRow("no group") << "---" << 0;
    QTest::newRow("full screen") << "100" << 0;
    QTest::newRow("transparent") << "010" << 1;
    QTest::newRow("subtitle") << "001" << 2;
    QTest::newRow("transparent and subtitle: subtitle") << "011" << 2;
    QTest::newRow("full screen and transparent: transparent") << "11-" << 1;
    QTest::newRow("none true") << "000" << 0;
}

void TestTeleTextSetting::modeFromTheFile() {
    QFETCH(QString, keys);
    QFETCH(int, mode);
    store(keys);
    TeleTextSetting dialog;
    QCOMPARE(selected(dialog), mode);
    // The missing keys must still be missing, so reading does not fill in defaults.
    QCOMPARE(stored(), keys);
}

void TestTeleTextSetting::aChoiceEmitsThenWritesTheWholeGroup_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("after");
    QTest::newRow("transparent") << 1 << "T" << "010";
    QTest::newRow("subtitle") << 2 << "S" << "001";
}

void TestTeleTextSetting::aChoiceEmitsThenWritesTheWholeGroup() {
    QFETCH(int, choice);
    QFETCH(QString, signal);
    QFETCH(QString, after);
    // Starts with two keys missing, so a write of the whole group is visible as "-" turning into
    // "0".
    store(QStringLiteral("1--"));
    TeleTextSetting dialog;
    Emitted emitted(&dialog);
    QString atTheSignal;
    // Reads the group while the signal is being delivered. Still finding "1--" there proves that
    // the signal comes before the write, so a receiver that reads the settings at that moment gets
    // the old mode.
    const auto look = [&] { atTheSignal = stored(); };
    connect(&dialog, &TeleTextSetting::TransParentBttoggledSig, this, look);
    connect(&dialog, &TeleTextSetting::SubTitleBttoggledSig, this, look);
    QTest::mouseClick(radio(dialog, choice), Qt::LeftButton);
    QCOMPARE(emitted.order, signal);
    QCOMPARE(atTheSignal, QStringLiteral("1--"));
    QCOMPARE(stored(), after);
    // And back: the full screen choice.
    QTest::mouseClick(radio(dialog, 0), Qt::LeftButton);
    // Going back adds a single letter, so the button that loses its check emits nothing.
    QCOMPARE(emitted.order, signal + QLatin1Char('F'));
    QCOMPARE(stored(), QStringLiteral("100"));
}

void TestTeleTextSetting::theSelectedRadioAgainWritesAndEmitsNothing() {
    store(QStringLiteral("010"));
    TeleTextSetting dialog;
    Emitted emitted(&dialog);
    // Emptied once the dialog has read its mode, so any write, even of the same mode, would show.
    store(QStringLiteral("---"));
    QTest::mouseClick(radio(dialog, 1), Qt::LeftButton);
    radio(dialog, 1)->setChecked(true);
    QCOMPARE(emitted.order, QString());
    QCOMPARE(stored(), QStringLiteral("---"));
}

void TestTeleTextSetting::aHideEmitsTheModeOnce() {
    store(QStringLiteral("001"));
    TeleTextSetting dialog;
    Emitted emitted(&dialog);
    dialog.show();
    // With the group empty, the "S" below can only come from the dialog's own selection, and the
    // group staying empty shows that hiding does not save.
    store(QStringLiteral("---"));
    dialog.hide();
    QCOMPARE(emitted.order, QStringLiteral("S"));
    QCOMPARE(stored(), QStringLiteral("---"));
    // A hidden dialog is not hidden again.
    dialog.hide();
    QCOMPARE(emitted.order, QStringLiteral("S"));
}

void TestTeleTextSetting::aCloseSaves() {
    store(QStringLiteral("010"));
    TeleTextSetting dialog;
    dialog.show();
    // Another mode is stored behind the dialog's back; finding "010" after the close shows that
    // the dialog wrote its own selection over it.
    store(QStringLiteral("1--"));
    QVERIFY(dialog.close());
    QCOMPARE(stored(), QStringLiteral("010"));
}

void TestTeleTextSetting::texts_data() { zeb::uitest::addLanguageRows(); }

void TestTeleTextSetting::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    const QHash<QString, QString> tr = zeb::uitest::translations(code, QStringLiteral("TeleTextSetting"));
    // Built before the switch, so the buttons must take new texts while the dialog exists.
    TeleTextSetting dialog;
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Delivers waiting language changes at once, so the texts are up to date when they are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QStringList shown;
    // The texts are collected first and compared only after English is back, because a failed
    // QCOMPARE leaves the function at once and would keep this row's language for what follows.
    for (int i = 0; i < 3; ++i) shown << radio(dialog, i)->text();
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(shown, (QStringList{tr.value("Full Screen"), tr.value("TransParent"), tr.value("Subtitle")}));
}

ZEB_QTEST_MAIN(TestTeleTextSetting)

#include "tst_teletextsetting.moc"
