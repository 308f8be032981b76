// The media information panel: the stream list's choices with the play commands they send
// (recorded by a sink: the command and the 12 bytes of its entry), the fills from a play-list entry
// without programme data, the same-event refresh, plain text for broadcast text, and its texts.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <cstring>

#include "ComponentPart.h"
#include "mediainfoview.h"
#include "playlist_entries.h"
#include "settings.h"
#include "subtitlelanguageview.h"
#include "ui_mediainfoview.h"
#include "ui_subtitlelanguageview.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebplayermanager.h"

namespace {

// Feeds the panel stream lists and play-list entries by hand and compares what it shows and sends.
// initTestCase puts a recording sink where the play commands go, and init() empties the record
// before each test and each data row. The stream tests build a list with makeStreams, hand it over
// with deliver, then turn the record and the popups into short strings with describe and rowsOf,
// so that one table row states the whole outcome. The programme tests work on entries from
// programmeEntry, which an EntryOwner frees at the end of the scope.
struct SentCommand {
    u32 command;
    QByteArray entry;  // the 12 bytes, empty without an entry
};

// Global because the sink is a lambda without captures. Tests also clear it midway when just the
// commands of the next step count.
QList<SentCommand> g_sent;

// "kind:language[:pid]" entries separated by blanks, e.g. "1:8 1:1 5:8:0x201".
MoreInfo_t makeStreams(const QString &text) {
    // Zeroed first, since describe() compares whole entries byte by byte and must not meet
    // leftover memory. The text must not name more entries than the array holds.
    MoreInfo_t list{};
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QLatin1Char(':'));
        MoreInfoEntry_t &entry = list.entries[list.count];
        entry.kind = fields.value(0).toUInt();
        entry.language = fields.value(1).toUInt();
        // Without a pid in the text, 0x100 plus the position is used: "1:8 1:1" gives 0x100 and
        // 0x101, so entries stay distinct even with the same kind and language. Base 0 lets toUInt
        // read the 0x prefix, as in "3:8:0x300".
        entry.pid = static_cast<u16>(fields.size() > 2 ? fields.at(2).toUInt(nullptr, 0) : 0x100 + list.count);
        entry.streamType = 6;
        ++list.count;
    }
    return list;
}

// "command@entry" separated by blanks: the entry's position in the list, "-" for none.
QString describe(const QList<SentCommand> &sent, const MoreInfo_t &list) {
    QStringList out;
    for (const SentCommand &c : sent) {
        QString where = QStringLiteral("-");
        for (int i = 0; i < list.count; ++i) {
            // The whole entry is compared, so a command counts as sent for a position only if
            // kind, language, pid and the rest all match.
            if (c.entry == QByteArray(reinterpret_cast<const char *>(&list.entries[i]), sizeof(MoreInfoEntry_t))) {
                where = QString::number(i);
            }
        }
        // "?" marks a command whose bytes match no entry of the list. It keeps a wrong entry apart
        // from "-", a command sent without one.
        if (!c.entry.isEmpty() && where == QLatin1String("-")) where = QStringLiteral("?");
        out << QStringLiteral("%1@%2").arg(c.command).arg(where);
    }
    return out.join(QLatin1Char(' '));
}

// The popup's rows: text, "*" when checked, "~" when hidden; INACTIVE first as "I" or "I*".
QString rowsOf(SubTitleLanguageView *popup) {
    QStringList out;
    // INACTIVE is a radio button like the rows, so it is written out first and skipped in the loop
    // below.
    out << (popup->ui->SubtitleInActiveBt->isChecked() ? QStringLiteral("I*") : QStringLiteral("I"));
    for (QRadioButton *button : popup->findChildren<QRadioButton *>()) {
        if (button == popup->ui->SubtitleInActiveBt) continue;
        // isHidden() reports a row that was hidden itself; isVisible() would be false for every
        // row as long as the popup is closed, which it is in most of these tests.
        out << button->text() + (button->isChecked() ? QStringLiteral("*") : QString()) +
                   (button->isHidden() ? QStringLiteral("~") : QString());
    }
    return out.join(QLatin1Char(' '));
}

void deliver(MediaInfoView &panel, const MoreInfo_t &list) {
    // As the bridge does: the snapshot first, then the queued slot.
    ZebController::CallBackMoreEsInfo(0, 12, nullptr, &list, sizeof list);
    // A writable copy for the slot, so the caller's list keeps the bytes that describe() compares
    // with later. The slot is called directly, so no event loop has to run before the checks.
    MoreInfo_t signalled = list;
    panel.CallBackMoreEsInfoSlot(&signalled);
}

// Frees the entry when the scope ends, also when a failed QCOMPARE or QVERIFY returns from the
// test early. One owner per entry: a copy of it would free the same node twice.
struct EntryOwner {
    explicit EntryOwner(PlaylistItemInfo *entry) : item(entry) {}
    ~EntryOwner() { PlayListDataBase::FreeNode(item); }
    PlaylistItemInfo *item;
};

// Replaces a text the entry owns. The shared empty text belongs to no single entry and must not be
// freed. A null QByteArray() stores a null pointer, which is how the tests say that a field is
// missing; any other value becomes a heap copy that is freed with the entry.
void setText(char *&field, const QByteArray &text) {
    if (field && field != SharedEmptyText()) KS_Free(field);
    field = text.isNull() ? nullptr : zeb::uitest::mallocCopy(text);
}

// Builds an entry with a complete programme of 2700 seconds, the 45 minutes between 20:15 and
// 21:00. The clock texts are fixed and not worked out from start, so a test can tell whether the
// panel shows the stored texts. The service name carries markup, which the logo label has to show
// as typed.
PlaylistItemInfo *programmeEntry(const QByteArray &event, qint64 start, int progress) {
    zeb::uitest::EntrySpec spec;
    spec.name = QByteArrayLiteral("<i>Zeb</i> Eins");
    PlaylistItemInfo *entry = zeb::uitest::makeEntry(spec);
    ChannelsItem *item = entry->pChannelsItem;
    setText(item->eventName, event);
    setText(item->startTimeChr, QByteArrayLiteral("20:15"));
    setText(item->endTimeChr, QByteArrayLiteral("21:00"));
    item->eventStart = start;
    item->duration = 2700;
    item->eventEnd = start + 2700;
    item->progress = progress;
    return entry;
}

}  // namespace

class TestMediaInfoView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void form();
    void streamList_data();
    void streamList();
    void openSubtitleAgain();
    void popupsSitOverTheirButtons();
    void popupClosesWithThePanel_data();
    void popupClosesWithThePanel();
    void logoClick();
    void fillWithoutProgrammeData();
    void storedTimesShownAsText();
    void sameEventMovesOnlyTheProgress();
    void blankedPanelShowsTheSameProgrammeAgain_data();
    void blankedPanelShowsTheSameProgrammeAgain();
    void newTitleEndsTheHoverMarquee_data();
    void newTitleEndsTheHoverMarquee();
    void incompleteEntryChangesNothing_data();
    void incompleteEntryChangesNothing();
    void texts_data();
    void texts();
    void languageSwitchKeepsTheProgramme();
};

void TestMediaInfoView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    MediaInfoView::SetPlayCommandSink([](u32 command, const void *entry, u32 length) {
        // The bytes are copied during the call, so the record does not depend on how long the
        // panel keeps its entry. A command without an entry is stored with an empty array, which
        // describe() prints as "-".
        g_sent.append({command, entry ? QByteArray(static_cast<const char *>(entry), static_cast<int>(length))
                                      : QByteArray()});
        return 1;
    });
}

void TestMediaInfoView::cleanupTestCase() {
    MediaInfoView::SetPlayCommandSink(nullptr);
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestMediaInfoView::init() { g_sent.clear(); }

void TestMediaInfoView::form() {
    MediaInfoView panel;
    QCOMPARE(panel.objectName(), QStringLiteral("MediaInfoView"));
    QCOMPARE(panel.minimumHeight(), 204);
    QCOMPARE(panel.maximumHeight(), 204);
    QCOMPARE(panel.ui->LogoLabel->minimumWidth(), 208);
    QCOMPARE(panel.ui->LogoLabel->maximumWidth(), 208);
    QCOMPARE(panel.ui->TeleteTextBt->minimumSize(), QSize(44, 30));
    QCOMPARE(panel.ui->TeleteTextBt->maximumSize(), QSize(35, 26));
    QVERIFY(panel.testAttribute(Qt::WA_NoMousePropagation));
    for (QPushButton *button : {panel.ui->SubtitleBt, panel.ui->audioBt, panel.ui->TeleteTextBt}) {
        QVERIFY(!button->isEnabled());
        QVERIFY(button->isFlat());
    }
    QVERIFY(panel.ui->KindLabel->isHidden());
    QTextEdit *description = panel.ui->DescriptionLabel;
    QVERIFY(description->isReadOnly());
    QVERIFY(!description->acceptRichText());
    QCOMPARE(description->textInteractionFlags(), Qt::NoTextInteraction);
    QCOMPARE(description->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // isVisibleTo() asks whether the button would show if its popup were open, so neither popup
    // has to be opened here. INACTIVE is offered for subtitles but not for audio.
    QVERIFY(panel.SubtitlePopup()->ui->SubtitleInActiveBt->isVisibleTo(panel.SubtitlePopup()));
    QVERIFY(!panel.AudioPopup()->ui->SubtitleInActiveBt->isVisibleTo(panel.AudioPopup()));
    for (QLabel *label : {static_cast<QLabel *>(panel.ui->LogoLabel), static_cast<QLabel *>(panel.ui->TitleLabel),
                          static_cast<QLabel *>(panel.ui->NextTitleLabel)}) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

// How to read the rows: kind 1 fills the audio popup, kinds 4 and 5 the subtitle popup, 5 with
// "(TXT)" behind the language, and kind 3 serves TELETEXT. In the commands column 1 chooses an
// audio entry, 5 opens a subtitle, 6 closes it and 3 opens teletext. Preference 0 looks for
// English and 1 for German; 2 leaves the subtitles inactive. The action is empty or a word, with a
// row number for "audio" and "subtitle".
void TestMediaInfoView::streamList_data() {
    QTest::addColumn<int>("subtitlePreference");
    QTest::addColumn<int>("audioPreference");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("subtitleRows");
    QTest::addColumn<QString>("audioRows");
    QTest::addColumn<QString>("enabled");  // subtitle, audio, teletext buttons
    QTest::addColumn<int>("subtitleShown");
    QTest::addColumn<int>("inactiveSignals");
    QTest::addColumn<int>("teletextSignals");

    // No match for the preference: the first audio is checked and its command sent. The button
    // stays disabled, as one audio leaves nothing to choose.
    QTest::newRow("one audio without a preferred match")
        << 2 << 0 << "1:13" << "" << "1@0" << "I*" << "I IT*" << "000" << 0 << 0 << 0;
    // When the preferred language is found, its row is checked but no command goes out; compare
    // the fallback above, which sends 1@0.
    QTest::newRow("DE then EN, English preferred")
        << 2 << 0 << "1:8 1:1" << "" << "" << "I*" << "I DE EN*" << "010" << 0 << 0 << 0;
    QTest::newRow("DE then EN, German preferred")
        << 2 << 1 << "1:8 1:1" << "" << "" << "I*" << "I DE* EN" << "010" << 0 << 0 << 0;
    // Codes without a known name give rows that are hidden but still there. With no better
    // candidate the first of them is checked and sent, and two entries are enough to enable the
    // button.
    QTest::newRow("unknown audio codes only")
        << 2 << 0 << "1:0 1:99" << "" << "1@0" << "I*" << "I NULL*~ NULL~" << "010" << 0 << 0 << 0;
    // The fallback passes over entry 0, whose language is unknown, and takes entry 1.
    QTest::newRow("unknown audio before a known one falls back to the known")
        << 2 << 0 << "1:99 1:13" << "" << "1@1" << "I*" << "I NULL~ IT*" << "010" << 0 << 0 << 0;
    QTest::newRow("choosing the other audio")
        << 2 << 0 << "1:8 1:1" << "audio:0" << "1@0" << "I*" << "I DE* EN" << "010" << 0 << 0 << 0;
    // Both entries are German, and the first one in the list wins, here the one of kind 5.
    QTest::newRow("German subtitles: DE(TXT) before the DVB row")
        << 1 << 0 << "5:8 4:8" << "" << "5@0" << "I DE(TXT)* DE" << "I*" << "100" << 1 << 0 << 0;
    QTest::newRow("English subtitles preferred")
        << 0 << 0 << "4:8 4:1" << "" << "5@1" << "I DE EN*" << "I*" << "100" << 1 << 0 << 0;
    // The rows are built and the button is enabled, yet nothing is sent until the user picks one.
    QTest::newRow("subtitles inactive")
        << 2 << 0 << "4:8 5:1" << "" << "" << "I* DE EN(TXT)" << "I*" << "100" << 0 << 0 << 0;
    // The hidden row keeps its place, so the third row still stands for entry 2. If hidden rows
    // were left out of the count, the click would send the wrong entry.
    QTest::newRow("unknown subtitle between two known, the row after it chosen")
        << 2 << 0 << "4:1 4:99 4:8" << "subtitle:2" << "5@2" << "I EN NULL~ DE*" << "I*" << "100" << 1 << 0 << 0;
    // The row number counts within its own popup, not in the list: the subtitle rows stand for
    // entries 1 and 3, so row 1 sends 5@3. The audio rows stand for entries 0 and 2, and the
    // English match sends nothing.
    QTest::newRow("subtitle rows count audio out")
        << 2 << 0 << "1:8 4:1 1:1 5:8" << "subtitle:1" << "5@3" << "I EN DE(TXT)*" << "I DE EN*" << "110" << 1 << 0 << 0;
    // The German preference opens entry 1 on delivery, then INACTIVE sends the close command with
    // that same entry, giving 5@1 6@1.
    QTest::newRow("INACTIVE closes the open subtitle")
        << 1 << 0 << "4:1 4:8" << "inactive" << "5@1 6@1" << "I* EN DE" << "I*" << "100" << 1 << 1 << 0;
    // The audio fallback sends 1@0 first. Of the two teletext entries the first one, at position
    // 1, is used.
    QTest::newRow("teletext opens with its entry")
        << 2 << 0 << "1:8 3:8:0x300 3:1" << "teletext" << "1@0 3@1" << "I*" << "I DE*" << "001" << 0 << 0 << 1;
    // The signal goes out even though there is no entry to open, so only the play command is
    // missing.
    QTest::newRow("TELETEXT without a teletext entry")
        << 2 << 0 << "1:8" << "teletext" << "1@0" << "I*" << "I DE*" << "000" << 0 << 0 << 1;
    // The reset closes the open subtitle as INACTIVE does, with 6@0 and one signal, and empties
    // both popups.
    QTest::newRow("reset while a subtitle row is checked")
        << 1 << 0 << "4:8" << "reset" << "5@0 6@0" << "I*" << "I*" << "000" << 1 << 1 << 0;
    QTest::newRow("other kinds are ignored") << 1 << 1 << "2:8 6:1" << "" << "" << "I*" << "I*" << "000" << 0 << 0 << 0;
    QTest::newRow("count 0") << 1 << 1 << "" << "" << "" << "I*" << "I*" << "000" << 0 << 0 << 0;
}

void TestMediaInfoView::streamList() {
    QFETCH(int, subtitlePreference);
    QFETCH(int, audioPreference);
    QFETCH(QString, list);
    QFETCH(QString, action);
    QFETCH(QString, commands);
    QFETCH(QString, subtitleRows);
    QFETCH(QString, audioRows);
    QFETCH(QString, enabled);
    QFETCH(int, subtitleShown);
    QFETCH(int, inactiveSignals);
    QFETCH(int, teletextSignals);

    MediaInfoView panel;
    // Both preferences are set before the list is delivered, because the first choice of a row is
    // made when the list arrives.
    panel.SetSubtitleLanguagePreference(subtitlePreference);
    panel.SetAudioLanguagePreference(audioPreference);
    QSignalSpy subtitle(&panel, &MediaInfoView::SubtitleButtonClickedSignal);
    QSignalSpy inactive(&panel, &MediaInfoView::SubtitleInActiveBtClickedSignal);
    QSignalSpy teletext(&panel, &MediaInfoView::TeleTextButtonClickedSignal);
    QSignalSpy audio(&panel, &MediaInfoView::AudioButtonClickedSignal);
    const MoreInfo_t streams = makeStreams(list);
    deliver(panel, streams);

    // An empty action still splits into one empty string, so step.at(0) is valid and none of the
    // branches below is taken.
    const QStringList step = action.split(QLatin1Char(':'));
    auto rowButton = [](SubTitleLanguageView *popup, int row) {
        QList<QRadioButton *> rows = popup->findChildren<QRadioButton *>();
        // With INACTIVE taken out, row 0 is the first stream of this popup, which is the numbering
        // used by the table's actions.
        rows.removeAll(popup->ui->SubtitleInActiveBt);
        return rows.at(row);
    };
    if (step.at(0) == QLatin1String("audio")) rowButton(panel.AudioPopup(), step.at(1).toInt())->click();
    if (step.at(0) == QLatin1String("subtitle")) rowButton(panel.SubtitlePopup(), step.at(1).toInt())->click();
    if (step.at(0) == QLatin1String("inactive")) panel.SubtitlePopup()->ui->SubtitleInActiveBt->click();
    if (step.at(0) == QLatin1String("teletext")) panel.TeleTexetBtClicked();
    if (step.at(0) == QLatin1String("reset")) panel.ResetEsButtons();

    QCOMPARE(describe(g_sent, streams), commands);
    QCOMPARE(rowsOf(panel.SubtitlePopup()), subtitleRows);
    QCOMPARE(rowsOf(panel.AudioPopup()), audioRows);
    // One digit each for the subtitle, audio and teletext button, so "110" means that only
    // TELETEXT is disabled.
    const QString buttons = QString::number(panel.ui->SubtitleBt->isEnabled()) +
                            QString::number(panel.ui->audioBt->isEnabled()) +
                            QString::number(panel.ui->TeleteTextBt->isEnabled());
    QCOMPARE(buttons, enabled);
    QCOMPARE(subtitle.count(), subtitleShown);
    QCOMPARE(inactive.count(), inactiveSignals);
    QCOMPARE(teletext.count(), teletextSignals);
    // The same for every row, also for the one that chooses another audio: that choice goes out as
    // a play command, not as this signal.
    QCOMPARE(audio.count(), 0);
}

// Teletext closes the subtitle's objects; leaving it sends the open command again, and only while
// a subtitle is open.
void TestMediaInfoView::openSubtitleAgain() {
    MediaInfoView panel;
    panel.SetSubtitleLanguagePreference(1);
    const MoreInfo_t streams = makeStreams(QStringLiteral("4:1 4:8"));
    deliver(panel, streams);
    // The delivery has already sent 5@1 for the preferred German subtitle; without clearing, the
    // command sent again could not be told from the first.
    g_sent.clear();
    panel.OpenCurrentSubtitle();
    QCOMPARE(describe(g_sent, streams), QStringLiteral("5@1"));
    panel.SubtitlePopup()->ui->SubtitleInActiveBt->click();
    // Drops the close command that INACTIVE has just sent, so the record shows only what
    // OpenCurrentSubtitle() adds.
    g_sent.clear();
    panel.OpenCurrentSubtitle();
    QVERIFY(g_sent.isEmpty());
}

void TestMediaInfoView::popupsSitOverTheirButtons() {
    QWidget window;
    window.resize(1338, 753);
    auto *panel = new MediaInfoView(&window);
    panel->setFixedWidth(1336);
    // The panel is 204 high, so it starts at y 550 and ends one pixel below the window's 753.
    panel->move(2, 753 + 1 - panel->height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    deliver(*panel, makeStreams(QStringLiteral("1:8 1:1 4:8 4:1")));
    panel->ui->audioBt->click();
    SubTitleLanguageView *popup = panel->AudioPopup();
    QVERIFY(popup->isVisible());
    QPushButton *button = panel->ui->audioBt;
    const QPoint centre = button->mapToGlobal(QPoint(button->width() / 2, 0));
    // One pixel of play, because halving an odd width rounds and the popup's centre is rounded as
    // well.
    QVERIFY(qAbs(popup->geometry().center().x() - centre.x()) <= 1);
    const int barBottom = panel->mapToGlobal(QPoint(0, panel->ui->progressBar->height())).y();
    // QRect::bottom() is the last row inside the rectangle, so bottom() + 1 is the edge just below
    // the popup. It has to meet the lower edge of the progress bar, measured from the top of the
    // panel.
    QCOMPARE(popup->geometry().bottom() + 1, barBottom);
    popup->hide();
    panel->ui->SubtitleBt->click();
    QVERIFY(panel->SubtitlePopup()->isVisible());
}

// The window hides the panel on its own (the stick pulled, a scan or update page): an open
// language popup, a window of its own, goes with it rather than float over the page with rows
// that would still send play commands.
void TestMediaInfoView::popupClosesWithThePanel_data() {
    QTest::addColumn<bool>("audio");
    QTest::newRow("audio") << true;
    QTest::newRow("subtitle") << false;
}

void TestMediaInfoView::popupClosesWithThePanel() {
    QFETCH(bool, audio);
    QWidget window;
    window.resize(1338, 753);
    auto *panel = new MediaInfoView(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    deliver(*panel, makeStreams(QStringLiteral("1:8 1:1 4:8 4:1")));
    (audio ? panel->ui->audioBt : panel->ui->SubtitleBt)->click();
    SubTitleLanguageView *popup = audio ? panel->AudioPopup() : panel->SubtitlePopup();
    QVERIFY(popup->isVisible());
    // Delivering the list may have sent commands of its own. From here on, closing the popup
    // together with the panel must not count as a choice.
    g_sent.clear();
    panel->hide();
    QVERIFY(!popup->isVisible());
    QVERIFY(g_sent.isEmpty());
}

void TestMediaInfoView::logoClick() {
    MediaInfoView panel;
    QSignalSpy clicked(&panel, &MediaInfoView::LogoLabelClickedSignal);
    QTest::mouseClick(panel.ui->LogoLabel, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

// The programme database is not running: title and time come from the entry, the bar stays 0 and
// the next programme and the description stay empty.
void TestMediaInfoView::fillWithoutProgrammeData() {
    EntryOwner entry(programmeEntry(QByteArrayLiteral("<img src=\"/etc/x.png\">News"), 1700000000, 40));
    MediaInfoView panel;
    panel.SetPlaylistItemInfo(entry.item);
    QCOMPARE(panel.ui->LogoLabel->text(), QStringLiteral("<i>Zeb</i> Eins"));
    QCOMPARE(panel.ui->TitleLabel->GetLabelText(), QStringLiteral("<img src=\"/etc/x.png\">News"));
    QCOMPARE(panel.ui->CurrTimeLabel->text(), QStringLiteral("20:15 - 21:00"));
    // The entry says 40, but this fill does not take the progress from it. A later refresh of the
    // same event does, as sameEventMovesOnlyTheProgress() shows.
    QCOMPARE(panel.ui->progressBar->value(), 0);
    QVERIFY(panel.ui->NextTimeLabel->text().isEmpty());
    QVERIFY(panel.ui->NextTitleLabel->GetLabelText().isEmpty());
    QVERIFY(panel.ui->DescriptionLabel->toPlainText().isEmpty());
    // Null, not empty: the entry now has a start text without an end text.
    setText(entry.item->pChannelsItem->endTimeChr, QByteArray());
    panel.SetPlaylistItemInfo(entry.item);
    QVERIFY(panel.ui->CurrTimeLabel->text().isEmpty());  // one time missing: no span
    panel.SetPlaylistItemInfo(nullptr);
    QVERIFY(panel.ui->LogoLabel->text().isEmpty());
}

// The times come from the entry, which the stored list file fills: markup in them is text and
// never loads what it names.
void TestMediaInfoView::storedTimesShownAsText() {
    const QString picture = zeb::uitest::probePicture();
    // The control for this test: a label that accepts rich text does open the picture. Without it,
    // the last check would also pass with a picture that nothing could ever load.
    QVERIFY(zeb::uitest::richLabelOpens(picture));
    const QByteArray start = QStringLiteral("<img src=%1>20:15").arg(picture).toUtf8();
    EntryOwner entry(programmeEntry(QByteArrayLiteral("News"), 1700000000, 40));
    setText(entry.item->pChannelsItem->startTimeChr, start);
    // The watch starts after the control label has opened the picture and before the panel exists,
    // so an opening seen by it can only come from the panel.
    zeb::uitest::OpenWatch watch(picture);
    MediaInfoView panel;
    panel.resize(1089, 204);
    panel.SetPlaylistItemInfo(entry.item);
    // Draws the panel without a window on the screen, so that an image loaded as late as painting
    // would be noticed too.
    panel.grab();
    QCOMPARE(panel.ui->CurrTimeLabel->text(), QString::fromUtf8(start) + QStringLiteral(" - 21:00"));
    QVERIFY(!watch.opened());
}

void TestMediaInfoView::sameEventMovesOnlyTheProgress() {
    EntryOwner entry(programmeEntry(QByteArrayLiteral("News"), 1700000000, 40));
    MediaInfoView panel;
    panel.RefreshPlaylistItemInfo(entry.item);
    QCOMPARE(panel.ui->CurrTimeLabel->text(), QStringLiteral("20:15 - 21:00"));
    ChannelsItem *item = entry.item->pChannelsItem;
    item->progress = 55;
    // A marker: the event is still the same, so 20:20 would appear only if the panel were filled
    // again instead of moving its bar to 55.
    setText(item->startTimeChr, QByteArrayLiteral("20:20"));
    panel.RefreshPlaylistItemInfo(entry.item);
    QCOMPARE(panel.ui->progressBar->value(), 55);
    QCOMPARE(panel.ui->CurrTimeLabel->text(), QStringLiteral("20:15 - 21:00"));
    // Another programme refills over what is shown.
    setText(item->eventName, QByteArrayLiteral("Weather"));
    // Name and start both change, so the entry now stands for another programme. The new fill also
    // brings up the start text 20:20 stored above.
    item->eventStart += 2700;
    panel.RefreshPlaylistItemInfo(entry.item);
    QCOMPARE(panel.ui->TitleLabel->GetLabelText(), QStringLiteral("Weather"));
    QCOMPARE(panel.ui->CurrTimeLabel->text(), QStringLiteral("20:20 - 21:00"));
}

// A fill blanks the panel: the programme shown before it, once the refresher names it again (a
// channel list cleared and rebuilt, an entry whose programme was not known yet), is drawn anew,
// not only its bar moved over the blank panel.
void TestMediaInfoView::blankedPanelShowsTheSameProgrammeAgain_data() {
    QTest::addColumn<bool>("withoutEntry");
    QTest::newRow("lists cleared") << true;
    QTest::newRow("entry without programme") << false;
}

void TestMediaInfoView::blankedPanelShowsTheSameProgrammeAgain() {
    QFETCH(bool, withoutEntry);
    EntryOwner entry(programmeEntry(QByteArrayLiteral("News"), 1700000000, 40));
    // No name, start 0 and progress 0: an entry whose service is known but whose programme is not.
    EntryOwner unknown(programmeEntry(QByteArray(), 0, 0));
    MediaInfoView panel;
    panel.RefreshPlaylistItemInfo(entry.item);
    panel.SetPlaylistItemInfo(withoutEntry ? nullptr : unknown.item);
    // Trimmed, because a ZebLabel can hold a single blank as its text, as it does while it
    // scrolls.
    QVERIFY(panel.ui->TitleLabel->text().trimmed().isEmpty());
    // The same entry as in the first refresh. If the panel still took it for the programme on
    // show, it would move the bar only and the labels would stay blank.
    panel.RefreshPlaylistItemInfo(entry.item);
    QCOMPARE(panel.ui->LogoLabel->text(), QStringLiteral("<i>Zeb</i> Eins"));
    QCOMPARE(panel.ui->TitleLabel->text(), QStringLiteral("News"));
    QCOMPARE(panel.ui->CurrTimeLabel->text(), QStringLiteral("20:15 - 21:00"));
}

// The pointer rests on the long title, which scrolls; a new programme (another channel, or the
// next one at a refresh) shows its own title, not the old one's marquee.
void TestMediaInfoView::newTitleEndsTheHoverMarquee_data() {
    QTest::addColumn<bool>("refresh");
    QTest::newRow("channel change") << false;
    QTest::newRow("refresh") << true;
}

void TestMediaInfoView::newTitleEndsTheHoverMarquee() {
    QFETCH(bool, refresh);
    // 200 wide letters do not fit the title at a panel width of 1089, which is what makes it
    // scroll under the pointer.
    EntryOwner first(programmeEntry(QByteArray(200, 'W'), 1700000000, 40));
    EntryOwner second(programmeEntry(QByteArrayLiteral("News"), 1700002700, 10));
    MediaInfoView panel;
    panel.resize(1089, 204);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.RefreshPlaylistItemInfo(first.item);
    ZebLabel *title = panel.ui->TitleLabel;
    QEvent enter(QEvent::Enter);
    // Sent by hand and handled before the call returns, so the test does not depend on where the
    // real pointer is.
    QCoreApplication::sendEvent(title, &enter);
    // During the marquee the label's own text is a single blank, so text() tells whether it
    // scrolls.
    QCOMPARE(title->text(), QStringLiteral(" "));  // scrolling
    if (refresh) panel.RefreshPlaylistItemInfo(second.item);
    else panel.SetPlaylistItemInfo(second.item);
    QCOMPARE(title->text(), QStringLiteral("News"));
    // A label that was never hovered, with the same parent, place and alignment. Comparing the two
    // pictures catches a marquee that is still being drawn although text() already gives the new
    // title.
    ZebLabel twin(title->parentWidget());
    twin.setGeometry(title->geometry());
    twin.setAlignment(title->alignment());
    twin.SetLabelText(QStringLiteral("News"));
    QCOMPARE(title->grab().toImage(), twin.grab().toImage());
}

void TestMediaInfoView::incompleteEntryChangesNothing_data() {
    QTest::addColumn<QString>("missing");
    // Each row names one field that the test then removes from an otherwise complete entry, so a
    // failure points to the check for that field.
    for (const char *field : {"event name", "start", "duration", "start text", "end text", "service"}) {
        QTest::newRow(field) << QString::fromLatin1(field);
    }
}

void TestMediaInfoView::incompleteEntryChangesNothing() {
    QFETCH(QString, missing);
    EntryOwner shown(programmeEntry(QByteArrayLiteral("News"), 1700000000, 40));
    EntryOwner entry(programmeEntry(QByteArrayLiteral("Weather"), 1700002700, 10));
    MediaInfoView panel;
    panel.RefreshPlaylistItemInfo(shown.item);
    ChannelsItem *item = entry.item->pChannelsItem;
    // Kept aside, because the "service" row takes the pointer out of the entry for the length of
    // one refresh.
    service_info_t *service = entry.item->pServiceInfo;
    if (missing == QLatin1String("event name")) setText(item->eventName, QByteArray());
    if (missing == QLatin1String("start")) item->eventStart = 0;
    if (missing == QLatin1String("duration")) item->duration = 0;
    if (missing == QLatin1String("start text")) setText(item->startTimeChr, QByteArray());
    if (missing == QLatin1String("end text")) setText(item->endTimeChr, QByteArray());
    if (missing == QLatin1String("service")) entry.item->pServiceInfo = nullptr;
    panel.RefreshPlaylistItemInfo(entry.item);
    // Put back before the checks: a failed one returns at once, and the entry must be whole again
    // when its owner frees it.
    entry.item->pServiceInfo = service;
    QCOMPARE(panel.ui->TitleLabel->GetLabelText(), QStringLiteral("News"));
    // The first refresh filled the panel with the bar at 0. The 10 of the incomplete entry must
    // not reach the bar either.
    QCOMPARE(panel.ui->progressBar->value(), 0);
}

void TestMediaInfoView::texts_data() { zeb::uitest::addLanguageRows(); }

void TestMediaInfoView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    const QHash<QString, QString> tr = zeb::uitest::translations(code, QStringLiteral("MediaInfoView"));
    MediaInfoView panel;
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // A change of translator posts LanguageChange events; no event loop runs here, so they are
    // delivered by hand before the texts are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QString subtitleTitle = panel.SubtitlePopup()->ui->SubTitleChoseTitle->text();
    const QString audioTitle = panel.AudioPopup()->ui->SubTitleChoseTitle->text();
    panel.SetSubtitleLanguagePreference(2);
    // The rows are built after the language switch, so their names are expected in the new
    // language. Preference 2 keeps INACTIVE checked.
    deliver(panel, makeStreams(QStringLiteral("5:8 4:12 4:3")));
    const QString rows = rowsOf(panel.SubtitlePopup());
    // Back to English before the first comparison, since a failed one leaves the function and the
    // next tests would run in the wrong language.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(subtitleTitle, tr.value(QStringLiteral("Subtitle Options:")));
    QCOMPARE(audioTitle, tr.value(QStringLiteral("Audio Options:")));
    // A key missing from the translations yields an empty string, and two empty strings would
    // compare equal above.
    QVERIFY(!subtitleTitle.isEmpty() && !audioTitle.isEmpty());
    QCOMPARE(rows, QStringLiteral("I* %1 %2 SK").arg(tr.value(QStringLiteral("DE(TXT)")), tr.value(QStringLiteral("FR"))));
}

// MORE INFO shows the panel again with the same programme, which moves only its bar: a language
// change in between must leave the logo, the title and the times it holds.
void TestMediaInfoView::languageSwitchKeepsTheProgramme() {
    EntryOwner entry(programmeEntry(QByteArrayLiteral("News"), 1700000000, 40));
    MediaInfoView panel;
    panel.RefreshPlaylistItemInfo(entry.item);
    // English comes last, so the tests that follow find the language they expect.
    for (int language : {0, 1}) {
        ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        panel.RefreshPlaylistItemInfo(entry.item);
        QCOMPARE(panel.ui->LogoLabel->text(), QStringLiteral("<i>Zeb</i> Eins"));
        QCOMPARE(panel.ui->TitleLabel->GetLabelText(), QStringLiteral("News"));
        QCOMPARE(panel.ui->CurrTimeLabel->text(), QStringLiteral("20:15 - 21:00"));
        // The first refresh left the bar at 0, and 40 comes with a refresh that finds the same
        // event. A panel that had forgotten its programme over the language change would be filled
        // anew and show 0.
        QCOMPARE(panel.ui->progressBar->value(), 40);
    }
}

ZEB_QTEST_MAIN(TestMediaInfoView)
#include "tst_mediainfoview.moc"
