// The antenna signal dialog: its own frameless modal window, the templates before an entry is
// set and again after a language change, the UHF channel and frequency of an entry (offset
// channels keep their decimals), the logo or name, and the bars that accept only 0 to 100.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "dvbtext.h"
#include "playlist_entries.h"
#include "settings.h"
#include "ui_zebsignaleinfo.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"
#include "zebsignaleinfo.h"

class TestZebSignaleInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void templatesBeforeAnEntry();
    void channelAndFrequency_data();
    void channelAndFrequency();
    void logoOrName_data();
    void logoOrName();
    void nullEntryChangesNothing();
    void bars_data();
    void bars();
    void closeOnlyEmits();
    void texts_data();
    void texts();
};

namespace {

// Frequencies are in kHz: 474000 is 474 MHz.
constexpr u32 kFirstUhfKHz = 474000;
constexpr u32 kUhfStepKHz = 8000;
constexpr int kFirstUhf = 21;
constexpr int kLastUhf = 60;

// The run of spaces is part of the text and is compared exactly. Before an entry is set the label
// shows the "%1" itself, unfilled.
const QString kChannelTemplate = QStringLiteral("Channel          %1");
const QString kFrequencyTemplate = QStringLiteral("Frequency          %1");

// Frees the entry on every way out of a test, including the early return of a failed QCOMPARE. It
// must not be copied, as both copies would free the same entry.
struct EntryOwner {
    explicit EntryOwner(PlaylistItemInfo *entry) : item(entry) {}
    ~EntryOwner() { PlayListDataBase::FreeNode(item); }
    PlaylistItemInfo *item;
};

}  // namespace

void TestZebSignaleInfo::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // The languages have to be installed before texts() switches between them.
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    // The UHF channel table, as the manual search page fills it at start.
    for (int channel = kFirstUhf; channel <= kLastUhf; ++channel) {
        // Channel 23 gives 474000 + 2 * 8000 = 490000, and the last channel, 60, gives 786000.
        const u32 frequency = kFirstUhfKHz + static_cast<u32>(channel - kFirstUhf) * kUhfStepKHz;
        // Both key and value are decimal text, and the key is the exact kHz number, so a frequency
        // only slightly off a channel finds nothing.
        g_FrequencyChannelHash.insert(QString::number(frequency), QString::number(channel));
    }
}

void TestZebSignaleInfo::cleanupTestCase() {
    // The table is a global that outlives the test object, so it is emptied again here.
    g_FrequencyChannelHash.clear();
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestZebSignaleInfo::form() {
    QWidget window;
    ZebSignaleInfo dialog(&window);
    QCOMPARE(dialog.objectName(), QStringLiteral("ZebSignaleInfo"));
    QCOMPARE(dialog.size(), QSize(850, 531));
    // A widget with a parent is normally embedded in it; this one has to stay a window of its own.
    QVERIFY(dialog.isWindow());
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(dialog.windowType(), Qt::Dialog);
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    for (QProgressBar *bar : {dialog.ui->StrengtPprogressBar, dialog.ui->QualityProgressBar}) {
        QCOMPARE(bar->value(), 0);  // the form's 24 is not shown
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->minimumSize(), QSize(500, 28));
        QCOMPARE(bar->maximumSize(), QSize(500, 28));
    }
    QCOMPARE(dialog.ui->CloseButton->minimumSize(), QSize(154, 40));
    QVERIFY(dialog.ui->CloseButton->isFlat());
    QCOMPARE(dialog.ui->ChannelLogo->minimumHeight(), 62);
    QVERIFY(dialog.ui->ContentLabel->wordWrap());
    // Building the dialog must show neither it nor its parent.
    QVERIFY(!window.isVisible() && !dialog.isVisible());
}

void TestZebSignaleInfo::templatesBeforeAnEntry() {
    ZebSignaleInfo dialog;
    QCOMPARE(dialog.ui->channelNumberLabel->text(), kChannelTemplate);
    QCOMPARE(dialog.ui->frequencyValueLabel->text(), kFrequencyTemplate);
}

void TestZebSignaleInfo::channelAndFrequency_data() {
    QTest::addColumn<uint>("frequency");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("shown");
    QTest::newRow("474 MHz, channel 21") << 474000u << QStringLiteral("Channel          21") << QStringLiteral("Frequency          474MHZ");
    QTest::newRow("490 MHz, channel 23") << 490000u << QStringLiteral("Channel          23") << QStringLiteral("Frequency          490MHZ");
    // The last key in the table is 786000, so the channel stays blank while the frequency is still
    // shown.
    QTest::newRow("800 MHz, past the table") << 800000u << QStringLiteral("Channel          ") << QStringLiteral("Frequency          800MHZ");
    QTest::newRow("offset channel 474.166 MHz") << 474166u << QStringLiteral("Channel          ") << QStringLiteral("Frequency          474.166MHZ");
    // Trailing zeros after the decimal point are dropped: 474500 kHz reads 474.5, not 474.500.
    QTest::newRow("half megahertz") << 474500u << QStringLiteral("Channel          ") << QStringLiteral("Frequency          474.5MHZ");
    // Dropping zeros must stop at the decimal point, or 1000 would shrink to 1.
    QTest::newRow("1000 MHz keeps its zeros") << 1000000u << QStringLiteral("Channel          ") << QStringLiteral("Frequency          1000MHZ");
}

void TestZebSignaleInfo::channelAndFrequency() {
    QFETCH(uint, frequency);
    QFETCH(QString, channel);
    QFETCH(QString, shown);
    zeb::uitest::EntrySpec spec;
    spec.name = QByteArrayLiteral("Zeb Eins");
    spec.frequency = frequency;
    // Declared before the dialog, so it is destroyed after it and the entry stays valid for as
    // long as the dialog exists.
    EntryOwner entry(zeb::uitest::makeEntry(spec));
    ZebSignaleInfo dialog;
    dialog.SetChannelLogo(entry.item);
    QCOMPARE(dialog.ui->channelNumberLabel->text(), channel);
    QCOMPARE(dialog.ui->frequencyValueLabel->text(), shown);
}

void TestZebSignaleInfo::logoOrName_data() {
    QTest::addColumn<bool>("withLogoFile");
    QTest::addColumn<QByteArray>("logoFile");
    QTest::addColumn<bool>("picture");
    QTest::newRow("no logo file name") << false << QByteArray() << false;
    // This file name counts as having no logo, so the channel name is shown instead.
    QTest::newRow("the default logo") << true << QByteArrayLiteral("DefaultLogo.png") << false;
    // Any other file name selects the picture, and a failed load does not fall back to the name.
    QTest::newRow("a logo that does not load") << true << QByteArrayLiteral("missing.png") << true;
}

void TestZebSignaleInfo::logoOrName() {
    QFETCH(bool, withLogoFile);
    QFETCH(QByteArray, logoFile);
    QFETCH(bool, picture);
    zeb::uitest::EntrySpec spec;
    // The markup shows whether the label takes the name literally; as rich text the tags would
    // vanish and "Zeb" turn bold.
    spec.name = QByteArrayLiteral("<b>Zeb</b> Eins");
    EntryOwner entry(zeb::uitest::makeEntry(spec));
    // The buffer made with the entry is released first, because the next line overwrites the
    // pointer to it.
    KS_Free(entry.item->pChannelsItem->logPicData);
    entry.item->pChannelsItem->logPicData = withLogoFile ? zeb::uitest::mallocCopy(logoFile) : nullptr;
    ZebSignaleInfo dialog;
    dialog.SetChannelLogo(entry.item);
    QLabel *logo = dialog.ui->ChannelLogo;
    QCOMPARE(logo->textFormat(), Qt::PlainText);
    if (picture) {
        QVERIFY(logo->text().isEmpty());  // a file that does not load leaves the label empty
    } else {
        QCOMPARE(logo->text(), QStringLiteral("<b>Zeb</b> Eins"));
    }
}

void TestZebSignaleInfo::nullEntryChangesNothing() {
    zeb::uitest::EntrySpec spec;
    spec.name = QByteArrayLiteral("Zeb Eins");
    EntryOwner entry(zeb::uitest::makeEntry(spec));
    ZebSignaleInfo dialog;
    dialog.SetChannelLogo(entry.item);
    // A null entry neither crashes nor clears: channel and name of the entry before it stay.
    // Channel 21 comes from the frequency the spec has by default.
    dialog.SetChannelLogo(nullptr);
    QCOMPARE(dialog.ui->channelNumberLabel->text(), QStringLiteral("Channel          21"));
    QCOMPARE(dialog.ui->ChannelLogo->text(), QStringLiteral("Zeb Eins"));
}

void TestZebSignaleInfo::bars_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("full") << 100 << 100;
    QTest::newRow("half") << 55 << 55;
    // An out-of-range value is ignored, not clamped: -1 leaves the earlier 40 instead of giving 0,
    // and 101 does not give 100.
    QTest::newRow("below the range") << -1 << 40;
    QTest::newRow("above the range") << 101 << 40;
}

void TestZebSignaleInfo::bars() {
    QFETCH(int, value);
    QFETCH(int, shown);
    ZebSignaleInfo dialog;
    // Both bars start from 40, a value no row sets, so an ignored value can be told from an
    // accepted one.
    dialog.SetStrengthValue(40);
    dialog.SetQualityValue(40);
    dialog.SetStrengthValue(value);
    dialog.SetQualityValue(value);
    QCOMPARE(dialog.ui->StrengtPprogressBar->value(), shown);
    QCOMPARE(dialog.ui->QualityProgressBar->value(), shown);
}

void TestZebSignaleInfo::closeOnlyEmits() {
    ZebSignaleInfo dialog;
    // Shown first, as otherwise the final visibility check would say nothing about the click.
    dialog.show();
    QSignalSpy closed(&dialog, &ZebSignaleInfo::CloseButtonClickedSignal);
    dialog.ui->CloseButton->click();
    QCOMPARE(closed.count(), 1);
    // The button only announces the wish to close; hiding the dialog is left to whoever receives
    // the signal.
    QVERIFY(dialog.isVisible());
}

void TestZebSignaleInfo::texts_data() { zeb::uitest::addLanguageRows(); }

// The texts of the language, and the templates again until the next entry.
void TestZebSignaleInfo::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    const QHash<QString, QString> tr = zeb::uitest::translations(code, QStringLiteral("ZebSignaleInfo"));
    zeb::uitest::EntrySpec spec;
    spec.name = QByteArrayLiteral("Zeb Eins");
    EntryOwner entry(zeb::uitest::makeEntry(spec));
    ZebSignaleInfo dialog;
    // The entry fills channel and frequency before the switch, so the templates read afterwards
    // must come from the language change.
    dialog.SetChannelLogo(entry.item);
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // The widgets learn of the new language through posted events, which are delivered here so
    // that the texts are current when read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // The texts are copied out before the language is set back, and checked only after that, so a
    // failing row does not leave its language to the next one.
    const QStringList shown = {dialog.ui->TitleLabel->text(),    dialog.ui->ContentLabel->text(),
                               dialog.ui->ChannelLabel->text(),  dialog.ui->StrengthLabel->text(),
                               dialog.ui->QualityLabel->text(),  dialog.ui->CloseButton->text(),
                               dialog.ui->channelNumberLabel->text(), dialog.ui->frequencyValueLabel->text()};
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // In the same order as the list above, since the two are compared by position. These are the
    // lookup keys of the translations, so the space at the end of "Quality " has to stay.
    const QStringList sources = {"Antenna Signal", "Using the information about the current signal strength and "
                                 "quality below you may optimize the position of your antenna.",
                                 "Channel", "Strength", "Quality ", "Close", "Channel          %1",
                                 "Frequency          %1"};
    for (int i = 0; i < sources.size(); ++i) {
        // A missing translation is reported by its source text, before the comparison could pass
        // on two empty strings.
        QVERIFY2(!tr.value(sources.at(i)).isEmpty(), qPrintable(sources.at(i)));
        QCOMPARE(shown.at(i), tr.value(sources.at(i)));
    }
}

ZEB_QTEST_MAIN(TestZebSignaleInfo)
#include "tst_zebsignaleinfo.moc"
