// The settings pages: the form as built, each choice writing its page's whole group to the file
// before its signal, the selections that write and emit nothing, the full save at close, the
// teletext mode announced on hiding, and the texts in each language.

#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <functional>

#include "commonsettingview.h"
#include "settings.h"
#include "ui_commonsettingview.h"
#include "tst_menus_support.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// Selects radio buttons in CommonSettingView and compares what arrives in the settings file with
// one table, pages(), that ties each group's keys to the radios they follow. A choice runs from
// the radio through the view's slot into the file and then out as a signal, and Probe looks at the
// file from inside that signal. The settings object is shared by the whole run, so init() empties
// it before each test and tests empty it again once their preparation has written to it. The
// table's order matters as well: the choice test takes its page numbers and neighbouring radios
// from it.
struct PageKeys {
    const char *group;
    QList<QPair<const char *, const char *>> keys;  // key, radio
};

// The file's groups and the radio each key follows, in the pages' order.
const QList<PageKeys> &pages() {
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid. Group and key names are compared with the file letter by letter and must keep the
    // spelling the view writes.
    static const QList<PageKeys> all = {
        {"TeleTextSetting",
         {{"FullScreenChecked", "FullScreenBt"},
          {"TransParentChecked", "TransParentBt"},
          {"SubtitleChecked", "SubTitleBt"}}},
        {"OSDLanguageSetting",
         {{"OSDDeutschChecked", "OSDDeutschBt"},
          {"OSDEnglishChecked", "OSDEnglishBt"},
          {"OSDCzechChecked", "OSDCzechBt"},
          {"OSDSlovakiaChecked", "OSDSlovakiaBt"}}},
        {"AudioLanguageSetting",
         {{"AudioDeutschChecked", "AudioDeutschBt"}, {"AudioEnglishChecked", "AudioEnglishBt"}}},
        {"SubtitleLanguageSetting",
         {{"SubtitleDeutschChecked", "SubtitleLanguageDeutschBt"},
          {"SubtitleEnglishChecked", "SubtitleLanguageEnglishBt"},
          {"SubtitleInactiveChecked", "SubtitleLanguageInactiveBt"}}},
        {"ZoomSetting", {{"ZoomActiveChecked", "ZoomActiveBt"}, {"ZoomInactiveChecked", "ZoomInactiveBt"}}},
        {"AspectRatioSettingNew",
         {{"AspectRatioDefaultChecked", "AspectRatioDefaultBt"},
          {"AspectRatioFullscreenChecked", "AspectRatioFullscreenBt"},
          {"AspectRatio21:9Checked", "AspectRatio21_9Bt"},
          {"AspectRatio16:9Checked", "AspectRatio16_9Bt"},
          {"AspectRatio4:3Checked", "AspectRatio4_3Bt"}}},
        {"ForgrounSetting", {{"ForgrounOff", "ForgrounOffBt"}, {"ForgrounOn", "ForgrounOnBt"}}},
        {"HardwareAcceleration",
         {{"HardwareAccelerationInactive", "HardwareAccelerationInactive"},
          {"HardwareAccelerationActive", "HardwareAccelerationActive"}}},
    };
    return all;
}

// The signal a radio emits when it is chosen.
QByteArray signalOf(const QString &radio) {
    // "ZoomActiveBt" gives "ZoomActiveBttoggledSig()", while "HardwareAccelerationActive" gives
    // "HardwareAccelerationActiveSig()". The leading "2" that Qt expects before a signal name is
    // left to the caller.
    const QByteArray name = radio.toLatin1();
    return name.startsWith("HardwareAcceleration") ? name + "Sig()" : name + "toggledSig()";
}

QString configFile() { return Settings::Get()->fileName(); }

// The file as it is on disk, one group.
QMap<QString, QString> onDisk(const char *group) {
    QSettings file(configFile(), QSettings::IniFormat);
    file.beginGroup(QLatin1String(group));
    QMap<QString, QString> values;
    // Values are kept as text, so a key that is missing, which reads as an empty string, can be
    // told from one that holds "false". A group that does not exist gives an empty map.
    for (const QString &key : file.childKeys()) values.insert(key, file.value(key).toString());
    return values;
}

// Clears the keys and then syncs, so that the file is emptied too and not just the settings in
// memory.
void emptyTheFile() {
    Settings::Get()->clear();
    Settings::Sync();
}

// Runs a function when its slot is reached.
class Probe : public QObject {
    Q_OBJECT

public:
    // The signal under test is known only by name at run time, and a connection by name needs a
    // slot on a QObject; a lambda cannot be its target. This class carries the lambda to such a
    // slot.
    explicit Probe(std::function<void()> onSeen) : onSeen_(std::move(onSeen)) {}

public slots:
    void seen() { onSeen_(); }

private:
    std::function<void()> onSeen_;
};

}  // namespace

class TestCommonSettingView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void builtOnTheLanguagePageWritingNothing();
    void choiceWritesItsGroupBeforeItsSignal_data();
    void choiceWritesItsGroupBeforeItsSignal();
    void sameRadioAgainAndDeselectionDoNothing();
    void anotherChoiceClearsTheOldKeyAtOnce();
    void fullSaveAtClose();
    void hidingAnnouncesTheTeletextMode_data();
    void hidingAnnouncesTheTeletextMode();
    void texts_data();
    void texts();
};

void TestCommonSettingView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // The helpers above use this pointer without checking it, so a missing settings object has to
    // end the run here.
    QVERIFY(Settings::Get());
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

// Qt Test calls this before each test function and again before each data row, so no row finds
// keys left by the one before.
void TestCommonSettingView::init() { emptyTheFile(); }

void TestCommonSettingView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestCommonSettingView::builtOnTheLanguagePageWritingNothing() {
    CommonSettingView view;
    QCOMPARE(view.size(), QSize(333, 659));
    QVERIFY(view.testAttribute(Qt::WA_NoMousePropagation));
    QVERIFY(view.autoFillBackground());
    QStackedWidget *stack = view.ui->SettingStacked;
    // Page 1 is the language page, the second name in the list below.
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("OSDLanguageSettingView"));
    const QStringList order = {
        "TeleTextSetting", "OSDLanguageSettingView", "AudioStreamSettingView", "SubtitleLanguageSettingView",
        "ZoomSettingView", "AspectRatioSettingView", "ForgrounSettingView",    "HardwareAccelerationView"};
    QCOMPARE(stack->count(), order.size());
    // These are the widgets' object names, which partly differ from the group names in the file:
    // page 1 is "OSDLanguageSettingView" here and "OSDLanguageSetting" there.
    for (int i = 0; i < order.size(); ++i) QCOMPARE(stack->widget(i)->objectName(), order[i]);
    // Only the hardware acceleration's Inactive is selected.
    for (QRadioButton *radio : view.findChildren<QRadioButton *>()) {
        QCOMPARE(radio->isChecked(), radio->objectName() == QLatin1String("HardwareAccelerationInactive"));
    }
    // isHidden() is asked because this view is never shown: isVisible() would be false for every
    // child, while isHidden() tells which ones were hidden on purpose.
    for (const char *name : {"OSDLanguageTitle", "SubtitleLanguageTitle", "AudioStreamTitle"}) {
        QVERIFY2(view.findChild<QLabel *>(QLatin1String(name))->isHidden(), name);
    }
    QVERIFY(view.ui->SubTitleBt->isHidden());
    QVERIFY(view.ui->OSDDeutschBt->isHidden());
    QVERIFY(!view.ui->HardwareAccelerationTitle->isHidden());
    QVERIFY(!view.ui->HardwareAccelerationActive->toolTip().isEmpty());
    // One radio is already selected by now, so this also shows that the initial selection does not
    // count as a choice and writes no group.
    QCOMPARE(Settings::Get()->childGroups(), QStringList());
}

void TestCommonSettingView::choiceWritesItsGroupBeforeItsSignal_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("before");
    for (int page = 0; page < pages().size(); ++page) {
        // One row for each radio, 23 in all. The radio selected beforehand is the next one on the
        // page, wrapping at the end: for the last of the five aspect ratios, index 4, (4 + 1) % 5
        // gives 0, the default ratio. Every page has at least two radios, so the two names always
        // differ.
        const auto &keys = pages()[page].keys;
        for (int i = 0; i < keys.size(); ++i) {
            // Another radio of the page selected first: its key must end false.
            const QString before = QLatin1String(keys[(i + 1) % keys.size()].second);
            QTest::newRow(keys[i].second) << page << QString::fromLatin1(keys[i].second) << before;
        }
    }
}

void TestCommonSettingView::choiceWritesItsGroupBeforeItsSignal() {
    QFETCH(int, page);
    QFETCH(QString, radio);
    QFETCH(QString, before);
    CommonSettingView view;
    // Selecting this radio may write the group already. The file is emptied right after it, so
    // that what is found later comes from the choice under test alone.
    view.findChild<QRadioButton *>(before)->setChecked(true);
    emptyTheFile();
    const PageKeys &group = pages()[page];
    QMap<QString, QString> seenAtSignal;
    // A value that cannot pass: if the probe never ran, the comparison with an empty group name
    // below would fail.
    QString openGroupAtSignal = QStringLiteral("unset");
    const QByteArray signal = "2" + signalOf(radio);
    QSignalSpy spy(&view, signal.constData());
    // A misspelt signal name leaves the spy invalid, and it would then count nothing; this reports
    // the real cause.
    QVERIFY(spy.isValid());
    // The receiver finds the file on disk already written, and no group left open.
    Probe probe([&] {
        // Read while the signal is being emitted. Read after setChecked() returns, the file would
        // look the same even if the view wrote it only after emitting.
        seenAtSignal = onDisk(group.group);
        // group() is the prefix put before each key. If the view left its group open, whatever a
        // receiver reads or writes would land under that prefix.
        openGroupAtSignal = Settings::Get()->group();
    });
    QVERIFY(connect(&view, signal.constData(), &probe, SLOT(seen())));

    view.findChild<QRadioButton *>(radio)->setChecked(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(openGroupAtSignal, QString());
    // Together with the loop below, the size rules out extra keys. A choice on the language page
    // writes all four of its keys, Czech and Slovak included, unlike the save at close.
    QCOMPARE(seenAtSignal.size(), group.keys.size());
    for (const auto &[key, keyRadio] : group.keys) {
        // Choosing "TransParentBt" must give "true" for TransParentChecked and "false" for the
        // group's other two keys.
        const QString expected = radio == QLatin1String(keyRadio) ? "true" : "false";
        QCOMPARE(seenAtSignal.value(QLatin1String(key)), expected);
    }
    // Nothing else written.
    QCOMPARE(Settings::Get()->childGroups(), QStringList(QLatin1String(group.group)));
}

void TestCommonSettingView::sameRadioAgainAndDeselectionDoNothing() {
    CommonSettingView view;
    view.ui->AudioEnglishBt->setChecked(true);
    Settings::BeginGroup(QStringLiteral("AudioLanguageSetting"));
    // A value the view never writes itself. As long as it is still there, the group has not been
    // written again.
    Settings::SetValue(QStringLiteral("AudioEnglishChecked"), QStringLiteral("marker"));
    Settings::EndGroup();
    QSignalSpy english(&view, &CommonSettingView::AudioEnglishBttoggledSig);
    QSignalSpy german(&view, &CommonSettingView::AudioDeutschBttoggledSig);
    // The radio is already selected, so nothing toggles, and neither a signal nor a write may
    // follow.
    view.ui->AudioEnglishBt->setChecked(true);
    QCOMPARE(english.count(), 0);
    QCOMPARE(Settings::Get()->value(QStringLiteral("AudioLanguageSetting/AudioEnglishChecked")).toString(),
             QStringLiteral("marker"));
    // Choosing German deselects English: only German's slot writes and emits.
    view.ui->AudioDeutschBt->setChecked(true);
    // Deselecting is a toggle too, so the English radio's slot may be reached here; it has to tell
    // being switched off from being chosen.
    QCOMPARE(english.count(), 0);
    QCOMPARE(german.count(), 1);
    // Read as a bool, "marker" would be true, since it is neither empty, "0" nor "false". A false
    // therefore shows that German's slot replaced the English key along with its own.
    QCOMPARE(Settings::Get()->value(QStringLiteral("AudioLanguageSetting/AudioEnglishChecked")).toBool(), false);
}

void TestCommonSettingView::anotherChoiceClearsTheOldKeyAtOnce() {
    CommonSettingView view;
    view.ui->AspectRatio16_9Bt->setChecked(true);
    view.ui->AspectRatio4_3Bt->setChecked(true);
    // The second choice alone must have turned the first key to false; the view is still open, so
    // the save at close has no part in it.
    QMap<QString, QString> ratio = onDisk("AspectRatioSettingNew");
    QCOMPARE(ratio.value(QStringLiteral("AspectRatio16:9Checked")), QStringLiteral("false"));
    QCOMPARE(ratio.value(QStringLiteral("AspectRatio4:3Checked")), QStringLiteral("true"));
    // The colons are escaped inside the file.
    const QByteArray bytes = zeb::uitest::readFile(configFile());
    // Looks at the raw bytes, because QSettings turns %3A back into a colon when it reads a key,
    // and the checks above could not see the escape.
    QVERIFY2(bytes.contains("AspectRatio4%3A3Checked=true"), bytes.constData());
    // Zoom, window on top and hardware acceleration reach the file at once, too.
    view.ui->ZoomInactiveBt->setChecked(true);
    view.ui->ForgrounOnBt->setChecked(true);
    // Inactive is selected from the start, so this choice has to clear a key whose radio was never
    // clicked.
    view.ui->HardwareAccelerationActive->setChecked(true);
    QCOMPARE(onDisk("ZoomSetting").value(QStringLiteral("ZoomInactiveChecked")), QStringLiteral("true"));
    QCOMPARE(onDisk("ForgrounSetting").value(QStringLiteral("ForgrounOn")), QStringLiteral("true"));
    QCOMPARE(onDisk("ForgrounSetting").value(QStringLiteral("ForgrounOff")), QStringLiteral("false"));
    QCOMPARE(onDisk("HardwareAcceleration").value(QStringLiteral("HardwareAccelerationActive")),
             QStringLiteral("true"));
    QCOMPARE(onDisk("HardwareAcceleration").value(QStringLiteral("HardwareAccelerationInactive")),
             QStringLiteral("false"));
}

void TestCommonSettingView::fullSaveAtClose() {
    CommonSettingView view;
    view.ui->TransParentBt->setChecked(true);
    view.ui->OSDCzechBt->setChecked(true);
    view.ui->SubtitleLanguageEnglishBt->setChecked(true);
    view.ui->AspectRatio21_9Bt->setChecked(true);
    // The four choices above have written their own groups. With those gone, the groups found
    // after close() must all come from the close.
    emptyTheFile();
    view.close();
    Settings::Sync();
    QStringList groups = Settings::Get()->childGroups();
    groups.sort();
    QStringList expected;
    for (const PageKeys &page : pages()) expected << QLatin1String(page.group);
    // Both lists are sorted, so the comparison depends on which groups exist and not on their
    // order.
    expected.sort();
    QCOMPARE(groups, expected);
    for (const PageKeys &page : pages()) {
        const QMap<QString, QString> values = onDisk(page.group);
        for (const auto &[key, radio] : page.keys) {
            // The language group's Czech and Slovak keys are the language switch's.
            if (QByteArray(key) == "OSDCzechChecked" || QByteArray(key) == "OSDSlovakiaChecked") {
                // Absent is not the same as false: the save at close must leave these two keys out
                // altogether, even though the Czech radio is selected.
                QVERIFY2(!values.contains(QLatin1String(key)), key);
                continue;
            }
            // Compares with the radio as it stands now. On the language page Czech is selected, so
            // the German and English keys must both be "false".
            const bool checked = view.findChild<QRadioButton *>(QLatin1String(radio))->isChecked();
            QCOMPARE(values.value(QLatin1String(key)), QString(checked ? "true" : "false"));
        }
    }
    QCOMPARE(onDisk("TeleTextSetting").value(QStringLiteral("TransParentChecked")), QStringLiteral("true"));
    // This page was never touched, so its initial selection has to be saved along with the
    // choices.
    QCOMPARE(onDisk("HardwareAcceleration").value(QStringLiteral("HardwareAccelerationInactive")),
             QStringLiteral("true"));
}

void TestCommonSettingView::hidingAnnouncesTheTeletextMode_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("announced");
    // With no teletext radio selected, hiding must stay silent: all three counts are expected to
    // be 0.
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("full screen") << "FullScreenBt"
                                 << "FullScreenBttoggledSig()";
    QTest::newRow("transparent") << "TransParentBt"
                                 << "TransParentBttoggledSig()";
    QTest::newRow("subtitle") << "SubTitleBt"
                              << "SubTitleBttoggledSig()";
}

void TestCommonSettingView::hidingAnnouncesTheTeletextMode() {
    QFETCH(QString, selected);
    QFETCH(QString, announced);
    CommonSettingView view;
    if (!selected.isEmpty()) view.findChild<QRadioButton *>(selected)->setChecked(true);
    // On any page, and writing nothing.
    view.ui->SettingStacked->setCurrentWidget(view.ui->AspectRatioSettingView);
    // Qt sends a hide event only to a widget that was visible, so the view has to be on screen
    // before hide() can announce anything.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Selecting the radio wrote its group and emitted its signal. The file is emptied and the
    // spies are attached only now, so that the checks see the effects of hiding alone.
    emptyTheFile();
    QSignalSpy full(&view, &CommonSettingView::FullScreenBttoggledSig);
    QSignalSpy transparent(&view, &CommonSettingView::TransParentBttoggledSig);
    QSignalSpy subtitle(&view, &CommonSettingView::SubTitleBttoggledSig);
    view.hide();
    // Each count is checked in every row, so a mode that is announced in addition to the selected
    // one fails as well.
    QCOMPARE(full.count(), announced == QLatin1String("FullScreenBttoggledSig()") ? 1 : 0);
    QCOMPARE(transparent.count(), announced == QLatin1String("TransParentBttoggledSig()") ? 1 : 0);
    QCOMPARE(subtitle.count(), announced == QLatin1String("SubTitleBttoggledSig()") ? 1 : 0);
    QCOMPARE(Settings::Get()->childGroups(), QStringList());
}

void TestCommonSettingView::texts_data() { zeb::uitest::menus::languageRows(); }

void TestCommonSettingView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    CommonSettingView view;
    // Switches the language under a finished view, which has to take over the new texts by itself.
    const QHash<QString, QString> texts =
        zeb::uitest::menus::switchTo(language, code, QStringLiteral("CommonSettingView"));
    const QList<QPair<QString, QString>> shown = {
        {view.ui->FullScreenBt->text(), "Full Screen"},
        {view.ui->TransParentBt->text(), "TransParent"},
        {view.ui->ZoomActiveBt->text(), "Active"},
        {view.ui->ZoomInactiveBt->text(), "Inactive"},
        {view.ui->AspectRatioDefaultBt->text(), "Default"},
        {view.ui->AspectRatioFullscreenBt->text(), "Fullscreen"},
        {view.ui->ForgrounOffBt->text(), "OFF"},
        {view.ui->ForgrounOnBt->text(), "ON"},
        {view.ui->AudioStreamTitle->text(), "Preferred audio stream"},
        {view.ui->SubtitleLanguageTitle->text(), "Preferred subtitle language"}};
    for (const auto &[text, source] : shown) {
        // Keeps a text that is absent from the translations from being compared with the empty
        // string value() would return.
        QVERIFY2(texts.contains(source), qPrintable(source));
        QCOMPARE(text, texts.value(source));
    }
    // The adjacent literals join into one key. Its blanks and line breaks must match the source
    // text exactly, or the lookup finds nothing.
    QCOMPARE(view.ui->HardwareAccelerationTitle->text(),
             texts.value(QStringLiteral("Reliefs the main processor by \nrunning some of the software's \ntasks on the "
                                        "GPU, \nif supported by the system.")));
    QVERIFY(view.ui->HardwareAccelerationActive->toolTip().contains(texts.value(QStringLiteral("Warning"))));
    // Each language names itself on its page, whatever language the texts are in.
    QCOMPARE(view.ui->OSDEnglishBt->text(), QStringLiteral("English"));
    QCOMPARE(view.ui->OSDCzechBt->text(), QStringLiteral("Čeština"));
    QCOMPARE(view.ui->OSDSlovakiaBt->text(), QStringLiteral("Slovenčina"));
    QCOMPARE(view.ui->OSDDeutschBt->text(), QStringLiteral("Deutsch"));
    // The preferred languages are named in the texts' language.
    const QString english = view.ui->AudioEnglishBt->text();
    // The same language has a radio on the audio page and one on the subtitle page; both must
    // carry the same word.
    QCOMPARE(view.ui->SubtitleLanguageEnglishBt->text(), english);
    // The list is indexed by language number: 0 is German, 1 English, 2 Czech and 3 Slovak, the
    // last two sharing one word. at() requires an index within the list, so a further language
    // needs its own entry here.
    QCOMPARE(english, QStringList({"Englisch", "English", "Angličtina", "Angličtina"}).at(language));
}

ZEB_QTEST_MAIN(TestCommonSettingView)
#include "tst_commonsettingview.moc"
