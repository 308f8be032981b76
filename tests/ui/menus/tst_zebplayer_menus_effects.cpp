// The settings' effects on the virtual stick serving the demo set, in processes that play: the
// aspect ratio measured on the video view's picture, the preferred audio language heard in the
// capture of the sound after a channel change, before and after a kill and a new start, and the
// stored row played at start.

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSharedMemory>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <cstring>

#include "audioandvideosettingview.h"
#include "commonsettingview.h"
#include "dvbtext.h"
#include "globalapplication.h"
#include "initialview.h"
#include "playlistdatabase.h"
#include "programstart.h"
#include "renderview.h"
#include "tst_menus_support.h"
#include "tst_renderview_support.h"
#include "tst_zebplayer_support.h"
#include "ui_audioandvideosettingview.h"
#include "ui_commonsettingview.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebplayer.h"

namespace {

using zeb::uitest::waitFor;
using zeb::uitest::menus::readReport;
using zeb::uitest::menus::writeReport;

// Bound for two waits that depend on the stick: playback starting in startPlaying(), and a current
// service appearing in childStoredRow().
constexpr int kStickWaitMs = 20000;
constexpr int kLoadWaitMs = 60000;
// Limit for a whole child process, so start-up, each wait inside it and the way out all count
// against these five minutes.
constexpr int kChildTimeoutMs = 300000;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Code built with a sanitizer runs several times slower, so pictures and tones get longer to
// appear.
constexpr int kPictureWaitMs = 40000;
#else
constexpr int kPictureWaitMs = 15000;
#endif
// The demo set's tones: the first audio track of a service at 440 Hz, the second at 550 Hz.
constexpr double kGermanTone = 440.0;
constexpr double kEnglishTone = 550.0;
// A relative error: 4:3 accepts about 1.307 to 1.360. 16:9 is a third wider than 4:3, so the two
// can't be confused.
constexpr double kRatioTolerance = 0.02;

// init() deletes this folder with all its contents, so nothing that must outlast a test may be
// kept here.
QString captureFolder() { return zeb::uitest::homePath() + QStringLiteral("/capture"); }

// The row of the service in the shown list, -1 when it is not there.
int rowOf(const QString &name) {
    // The list has to be loaded before this is asked; startPlaying() waits for that. With
    // duplicate names the first row wins.
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    for (int i = 0; i < shown->GetCount(); ++i) {
        const service_info_t *record = shown->GetItemInfo(i)->pServiceInfo;
        if (DvbStringToQString(record->m_pbServiceName, record->m_bSerNameLen) == name) return i;
    }
    return -1;
}

// The non-black part of the video view's picture.
QRect pictureShape(RenderView *view) {
    // The grab is in device pixels, not widget coordinates, so sizes compared with it must be
    // scaled by the device pixel ratio.
    return zeb::uitest::litRect(view->grabFramebuffer().convertToFormat(QImage::Format_RGB888));
}

// Gives failure messages a readable shape, such as "0,60 640x360".
QString text(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// Power of a tone in the samples (one channel of interleaved stereo), by Goertzel's filter.
double tonePower(const QVector<qint16> &stereo, int rate, double hz) {
    // For 440 Hz at a rate of 48000 this is 2·cos(0.0576), about 1.9967. The callers pass exactly
    // one second, in which 440 and 550 Hz both complete whole cycles, so a steady tone at one
    // hardly leaks into the result for the other.
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double previous = 0, beforePrevious = 0;
    // Steps over pairs, so only the first channel is measured.
    for (int i = 0; i < stereo.size(); i += 2) {
        const double next = stereo[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = next;
    }
    // Not normalised: the value grows with the length and loudness of the samples. Only results
    // for different tones over the same samples can be compared.
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

// Where the captures stand: the newest WAV and its size.
struct CaptureMark {
    // Chosen as the last file by name, not by time, so the captures' names have to sort in the
    // order they were made. Empty when there is no capture yet.
    QString file;
    qint64 bytes = 0;
};

CaptureMark captureMark() {
    const QFileInfoList waves = QDir(captureFolder()).entryInfoList({"*.wav"}, QDir::Files, QDir::Name);
    return waves.isEmpty() ? CaptureMark{} : CaptureMark{waves.last().filePath(), waves.last().size()};
}

// The last second of the sound captured since the mark, once `seconds` of it are there (a queue of
// its own or the same one grown), as stereo samples with its rate; empty until then.
QVector<qint16> lastSecondSince(const CaptureMark &mark, double seconds, int *rate) {
    // Looked up afresh on each call, because a channel change may have opened another file since
    // the mark.
    const CaptureMark now = captureMark();
    if (now.file.isEmpty()) return {};
    const QByteArray bytes = zeb::uitest::readFile(now.file);
    // 44 bytes is the plain WAV header; a file that has only just been created may not have it
    // yet.
    if (bytes.size() < 44 || !bytes.startsWith("RIFF")) return {};
    quint32 hz = 0;
    // Bytes 24 to 27 of the header hold the sample rate.
    std::memcpy(&hz, bytes.constData() + 24, 4);
    *rate = static_cast<int>(hz);
    // In the marked file only bytes added after the mark count, and never the header. In another
    // file, or after an empty mark, everything behind the header is new.
    const qint64 from = now.file == mark.file ? qMax<qint64>(mark.bytes, 44) : 44;
    // A frame is two 16-bit samples, four bytes. The amount comes from the bytes read, not from
    // the length fields in the header.
    const qint64 frames = (bytes.size() - from) / 4;
    // At 48000 Hz, 1.5 seconds need 72000 frames, or 288000 bytes. `seconds` must be at least 1,
    // or the copy below would reach back before the mark; 1.5 also leaves out the first half
    // second after it.
    if (hz == 0 || frames < qint64(seconds * hz)) return {};
    // One second of stereo: two samples for each frame.
    QVector<qint16> samples(static_cast<int>(2 * hz));
    std::memcpy(samples.data(), bytes.constData() + bytes.size() - samples.size() * 2, samples.size() * 2);
    return samples;
}

}  // namespace

// Tests come in pairs. The plain slot prepares the stored files and starts a child process that
// runs the matching "child" slot, since the program is started and ended once per process. Results
// return through the exit code and, where values are needed, the report file.
class TestZebPlayerMenusEffects : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void aspectRatioOnThePicture();
    void childAspectRatio();
    void preferredAudioHeard();
    void childChooseAudio();
    void childAudioAfterTheKill();
    void storedRowOutsideTheList_data();
    void storedRowOutsideTheList();
    void childStoredRow();

private:
    // The program on the virtual stick serving the demo set with its list stored, the wizard left,
    // playing.
    static bool startPlaying(std::unique_ptr<ZebPlayer> &window);
    static void choose(ZebPlayer *w, void (ZebPlayer::*showPage)(), QPushButton *menuButton, QRadioButton *radio);
    static bool zapTo(ZebPlayer *w, const QString &name);
    // The tone heard most in the last second of what was captured since the mark, once one and a
    // half seconds are there: 440, 550, or 0 when neither came within the wait.
    static int toneHeard(const CaptureMark &mark);
    [[noreturn]] static void endChild();
};

void TestZebPlayerMenusEffects::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    // The bundle and the temporary folder are set up once, by the parent.
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
    const QString tmp = zeb::uitest::homePath() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

void TestZebPlayerMenusEffects::init() {
    // A child must not clear anything: it starts from the list its parent has just stored, and
    // childAudioAfterTheKill() from what the killed process left behind. In the parent this runs
    // before each test and each data row.
    if (zeb::uitest::isChild()) return;
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    QDir(captureFolder()).removeRecursively();
    QFile::remove(zeb::uitest::menus::reportFile());
}

void TestZebPlayerMenusEffects::cleanupTestCase() {
    if (zeb::uitest::isChild()) return;
    // A killed process can't release its shared memory, and on Unix the segment outlives it.
    // Attaching and then detaching as the last user removes it.
    QSharedMemory left(QStringLiteral("JQFoundationSingleApplication_Solvane TV Player"));
    if (left.attach(QSharedMemory::ReadOnly)) left.detach();
}

// Turns failed checks into exit code 1, which the parent compares with 0. A QVERIFY that fails in
// the child slot itself returns before reaching this.
void TestZebPlayerMenusEffects::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

bool TestZebPlayerMenusEffects::startPlaying(std::unique_ptr<ZebPlayer> &window) {
    qputenv("ZEB_REACHABILITY_HOST", "127.0.0.1");
    if (vstick_configure(ZEB_DEMO_FOLDER) != 0) return false;
    vstick_set_reset_absence_ms(100);
    // argv needs writable characters, so the name is an array and not a literal.
    char name[] = "tst_zebplayer_menus_effects";
    char *argv[] = {name, nullptr};
    if (ProgramStart(1, argv, window) != 0) return false;
    ZebPlayer *w = window.get();
    if (!waitFor([&] { return w->StickState() == 2 && w->m_bPlayStarted; }, kStickWaitMs)) return false;
    // The list may arrive after playback has begun, and rowOf() finds nothing until it has.
    if (!waitFor([] { return PlayListDataBase::GetCurrentPlayList()->GetCount() > 0; }, kLoadWaitMs)) return false;
    w->WelcomeGetStartPro();
    // The wizard would otherwise still cover the video view.
    return waitFor([&] { return !w->OverlayShown(w->m_pInitialView); }, 5000);
}

// Give either menuButton or showPage: with a null button, showPage is called and must not be null.
// A failed check here returns only to the caller, which carries on; the test is still marked as
// failed.
void TestZebPlayerMenusEffects::choose(ZebPlayer *w, void (ZebPlayer::*showPage)(), QPushButton *menuButton,
                                       QRadioButton *radio) {
    w->MainButtonClicked();
    w->ShowSettingView();
    w->ShowAudioVideoSettingView();
    if (menuButton) QTest::mouseClick(menuButton, Qt::LeftButton);
    else (w->*showPage)();
    QVERIFY(radio->isVisible());
    // A radio button reacts on its indicator and label, not on the empty rest of a stretched
    // widget, so the click goes near the left edge and not to the centre.
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(5, radio->height() / 2));
    QVERIFY(radio->isChecked());
    // The picture is measured uncovered.
    w->HideChildrenWindow();
}

bool TestZebPlayerMenusEffects::zapTo(ZebPlayer *w, const QString &name) {
    const int row = rowOf(name);
    if (row < 0) return false;
    // ChanageChannel() takes no argument, so the row has to be set first. True means only that the
    // service was in the list; callers wait for the picture or sound themselves.
    w->m_nCurrentIndex = row;
    w->ChanageChannel();
    return true;
}

int TestZebPlayerMenusEffects::toneHeard(const CaptureMark &mark) {
    int tone = 0;
    QString heard = QStringLiteral("nothing captured");
    waitFor(
        [&] {
            int rate = 0;
            // Empty until enough sound has been captured, which keeps the wait polling.
            const QVector<qint16> second = lastSecondSince(mark, 1.5, &rate);
            if (second.isEmpty()) return false;
            const double german = tonePower(second, rate, kGermanTone);
            const double english = tonePower(second, rate, kEnglishTone);
            heard = QStringLiteral("440 Hz %1, 550 Hz %2 in %3").arg(german).arg(english).arg(captureMark().file);
            // One clearly above the other.
            if (german > 10 * english) tone = int(kGermanTone);
            else if (english > 10 * german) tone = int(kEnglishTone);
            // Silence or a second holding both tones satisfies neither comparison, so the tone
            // stays 0 and a later second is tried.
            return tone != 0;
        },
        kPictureWaitMs);
    // The caller gets 0, which fails the parent's comparison; the warning tells silence, a mixture
    // and a missing capture apart.
    if (tone == 0) {
        QStringList files;
        for (const QFileInfo &f : QDir(captureFolder()).entryInfoList({"*.wav"}, QDir::Files, QDir::Name))
            files << QStringLiteral("%1 %2").arg(f.fileName()).arg(f.size());
        qWarning("no tone told apart: %s; mark %s %lld; %s", qPrintable(heard), qPrintable(mark.file), mark.bytes,
                 qPrintable(files.join(", ")));
    }
    return tone;
}

// ---- aspect ratio ----

void TestZebPlayerMenusEffects::aspectRatioOnThePicture() {
    QVERIFY(zeb::uitest::menus::storeDemoList(QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt")));
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childAspectRatio"), kChildTimeoutMs), 0);
}

void TestZebPlayerMenusEffects::childAspectRatio() {
    // Qt Test runs each private slot, so the parent meets this one too and has to pass over it.
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    RenderView *view = w->m_pRenderView;
    Ui::CommonSettingView *page = w->m_pCommonSettingView->ui.get();
    QPushButton *aspectButton = w->m_pAudioAndVideoSettingView->ui->AspectRatioBt;
    // In device pixels like the grab: a 640x360 view at ratio 2 gives 1280x720.
    const QRect whole(QPoint(0, 0), view->size() * view->devicePixelRatioF());

    // The shape the picture takes, waited for: a repaint follows the choice, a new service's first
    // picture the channel change.
    QRect shape;
    // An all-black picture has no valid shape and is refused before the division. For 4:3, 640x480
    // gives 1.0 and passes, while 640x360 gives 1.33 and fails.
    const auto takes = [&](double ratio) {
        return waitFor(
            [&] {
                shape = pictureShape(view);
                return shape.isValid() && std::abs(double(shape.width()) / shape.height() / ratio - 1.0) <= kRatioTolerance;
            },
            kPictureWaitMs);
    };
    // Two pixels of slack on each side length allow for rounding.
    const auto fills = [&] {
        return waitFor(
            [&] {
                shape = pictureShape(view);
                return std::abs(shape.width() - whole.width()) <= 2 && std::abs(shape.height() - whole.height()) <= 2;
            },
            kPictureWaitMs);
    };

    // "Zeb Eins" is 16:9.
    QVERIFY(zapTo(w, QStringLiteral("Zeb Eins")));
    choose(w, nullptr, aspectButton, page->AspectRatio4_3Bt);
    QVERIFY2(takes(4.0 / 3.0), qPrintable("4:3 on Zeb Eins: " + text(shape)));
    // Follows 4:3 on purpose: the expected shape differs from the one before, so a frame left from
    // the earlier choice can't satisfy the wait.
    choose(w, nullptr, aspectButton, page->AspectRatioDefaultBt);
    QVERIFY2(takes(16.0 / 9.0), qPrintable("Default on Zeb Eins: " + text(shape)));
    // "Zeb Drei" is 4:3.
    QVERIFY(zapTo(w, QStringLiteral("Zeb Drei")));
    // Nothing is chosen in between: Default has to follow the new service by itself.
    QVERIFY2(takes(4.0 / 3.0), qPrintable("Default on Zeb Drei: " + text(shape)));
    choose(w, nullptr, aspectButton, page->AspectRatioFullscreenBt);
    QVERIFY2(fills(), qPrintable("Fullscreen on Zeb Drei: " + text(shape)));
    choose(w, nullptr, aspectButton, page->AspectRatio16_9Bt);
    QVERIFY2(takes(16.0 / 9.0), qPrintable("16:9 on Zeb Drei: " + text(shape)));
    choose(w, nullptr, aspectButton, page->AspectRatioDefaultBt);
    QVERIFY2(takes(4.0 / 3.0), qPrintable("Default again on Zeb Drei: " + text(shape)));
    // Queued before exec() because exec() blocks; the window closes once the event loop runs, and
    // that ends the loop.
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    // Has to come before endChild(), which never returns, so `window` would not be destroyed by
    // leaving the scope.
    ProgramStop(window);
    endChild();
}

// ---- preferred audio ----

void TestZebPlayerMenusEffects::preferredAudioHeard() {
    QVERIFY(zeb::uitest::menus::storeDemoList(QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt")));
    // English, then German, then English again, and a kill.
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childChooseAudio"), kChildTimeoutMs), -2);
    // Read before the second child starts, as that one writes a report of its own.
    const QMap<QString, QString> chosen = readReport();
    QCOMPARE(chosen.value(QStringLiteral("english")), QStringLiteral("550"));
    QCOMPARE(chosen.value(QStringLiteral("german")), QStringLiteral("440"));
    // Both children run within one test function, so init() doesn't clear the stored choice
    // between them.
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childAudioAfterTheKill"), kChildTimeoutMs), 0);
    QCOMPARE(readReport().value(QStringLiteral("afterTheKill")), QStringLiteral("550"));
}

void TestZebPlayerMenusEffects::childChooseAudio() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    QDir().mkpath(captureFolder());
    // Set before startPlaying(), since sound may start as soon as the program plays.
    qputenv("ZEB_AUDIO_OUTPUT", QFile::encodeName(QStringLiteral("capture:") + captureFolder()));
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    Ui::CommonSettingView *page = w->m_pCommonSettingView->ui.get();
    QPushButton *audioButton = w->m_pAudioAndVideoSettingView->ui->AudioStreamBt;
    QMap<QString, QString> report;
    // The choice takes effect at the next start of decoding.
    for (const auto &[name, radio] : {std::pair<const char *, QRadioButton *>{"english", page->AudioEnglishBt},
                                      {"german", page->AudioDeutschBt}}) {
        choose(w, nullptr, audioButton, radio);
        // Zeb Eins may already be playing with the old choice; going to Zeb Drei first makes the
        // change back a new start of decoding.
        QVERIFY(zapTo(w, QStringLiteral("Zeb Drei")));
        QTest::qWait(1500);
        // Taken after Zeb Drei has played for a while, so its sound up to here is not counted as
        // Zeb Eins's.
        const CaptureMark mark = captureMark();
        QVERIFY(zapTo(w, QStringLiteral("Zeb Eins")));
        report[QLatin1String(name)] = QString::number(toneHeard(mark));
    }
    // The loop ended on German, so the next process can only come up with English if this last
    // choice was stored.
    choose(w, nullptr, audioButton, page->AudioEnglishBt);
    writeReport(report);
    // SIGKILL can't be caught: no destructor and no orderly shutdown runs, so only what is already
    // stored survives. The report must be written before it.
    std::raise(SIGKILL);
}

void TestZebPlayerMenusEffects::childAudioAfterTheKill() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    // Removes the killed process's captures, so the mark and the tone come from this process
    // alone.
    QDir(captureFolder()).removeRecursively();
    QDir().mkpath(captureFolder());
    qputenv("ZEB_AUDIO_OUTPUT", QFile::encodeName(QStringLiteral("capture:") + captureFolder()));
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    // Checks the choice as the page shows it; the tone below checks it as it is heard.
    QVERIFY(w->m_pCommonSettingView->ui->AudioEnglishBt->isChecked());
    QVERIFY(zapTo(w, QStringLiteral("Zeb Drei")));
    QTest::qWait(1500);
    const CaptureMark mark = captureMark();
    QVERIFY(zapTo(w, QStringLiteral("Zeb Eins")));
    writeReport({{QStringLiteral("afterTheKill"), QString::number(toneHeard(mark))}});
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

// ---- the stored row ----

// A row outside the list, from a hand-edited file or a list that shrank: the nearest row plays.
void TestZebPlayerMenusEffects::storedRowOutsideTheList_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("played");  // -1: the last row
    // Needs a demo list of fewer than 100 rows, or row 99 would exist.
    QTest::newRow("beyond the end") << 99 << -1;
    QTest::newRow("negative") << -2 << 0;
}

void TestZebPlayerMenusEffects::storedRowOutsideTheList() {
    QFETCH(int, stored);
    QFETCH(int, played);
    QVERIFY(zeb::uitest::menus::storeDemoList(QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt")));
    QSettings settings(zeb::uitest::menus::configFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("ZebPlayer/CurrentPlayListIndex"), stored);
    // Writes the file out now; `settings` is still alive when the child starts and reads it.
    settings.sync();
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childStoredRow"), kChildTimeoutMs), 0);
    const int count = readReport().value(QStringLiteral("count")).toInt();
    // With a single row, first and last would be the same and the two cases would prove nothing.
    // With 5 rows, 99 has to play row 4 and -2 row 0.
    QVERIFY(count > 1);
    QCOMPARE(readReport().value(QStringLiteral("playing")).toInt(), played < 0 ? count - 1 : played);
}

void TestZebPlayerMenusEffects::childStoredRow() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    // m_pCurrentItem is dereferenced below, so a current service has to exist first.
    QVERIFY(waitFor([w] { return w->HasCurrentService(); }, kStickWaitMs));
    const PlaylistItemInfo *row = PlayListDataBase::GetCurrentPlayList()->GetItemInfo(w->m_nCurrentIndex);
    QVERIFY(row);
    // A corrected index alone is not enough: the service being played must be the one in that row.
    QCOMPARE(row->pServiceInfo->m_stService.m_dwServiceId, w->m_pCurrentItem->pServiceInfo->m_stService.m_dwServiceId);
    // The count goes along because the parent never loads the list and needs it to work out the
    // last row.
    writeReport({{QStringLiteral("count"), QString::number(PlayListDataBase::GetCurrentPlayList()->GetCount())},
                 {QStringLiteral("playing"), QString::number(w->m_nCurrentIndex)}});
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    // Comes before the application object, as Qt expects a default surface format to be set before
    // then.
    SetProgramSurfaceFormat();
    GlobalApplication application(argc, argv);
    TestZebPlayerMenusEffects test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_menus_effects.moc"
