#include "programstart.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QSurfaceFormat>
#include <QThread>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "ci_session.h"
#include "codec_audio_queue.h"
#include "codec_play.h"
#include "demux.h"
#include "dt_clock.h"
#include "ks_os.h"
#include "ks_task.h"
#include "mw_event.h"
#include "mw_startup.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "singleapplicationcheck.h"
#include "tuner.h"
#include "usb_link.h"
#include "zebplayer.h"
#include "zebplayermanager.h"

namespace {
constexpr int kStandbyWaitMs = 1000;

// The manager's end (it saves the lists) and the tuner's standby: what must happen before the
// process ends, however it ends.
void SaveAndStandby() {
    ZebPlayerManager::DestroyInstance();
    Tuner_SendCmd(TUNER_CMD_STANDBY, nullptr, 0);
    // The tuner task sets its standby state once the request has gone to the stick.
    QElapsedTimer waited;
    waited.start();
    while (Tuner_GetStatus() != TUNER_STATUS_STANDBY && waited.elapsed() < kStandbyWaitMs) QThread::msleep(5);
}

// Qt ends the process with exit() when its display goes (the X server ended, the session closed).
// The middleware's tasks still run then, and the static destructors under them hang (destroying a
// condition variable a task waits on blocks for ever) or free what a task is writing: the process
// stayed, holding the stick and the single-instance guard. Such an exit saves what the stop saves
// and ends at once. The window is left alone: its display is gone.
void EndUnplannedExit(int status, void *) {
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        SaveAndStandby();
        Settings::Close();
    }
    ProgramExit(status);
}

void EndExitsAtOnce() {
    // Registered after the static objects, so it runs before their destructors.
    static bool registered = false;
    if (registered) return;
    registered = on_exit(EndUnplannedExit, nullptr) == 0;
}

// A session's end, a system shutdown, a closed terminal or Ctrl+C ask the program to end with
// SIGTERM, SIGHUP or SIGINT. By default the process then died without the stop, and lists changed
// in the session were lost. The first request closes the window as the user would, so the stop
// runs after the event loop; a second of the same kind ends the process at once, for a stop that
// does not come. A signal the program was started to ignore (nohup) stays ignored.
constexpr int kEndRequests[] = {SIGTERM, SIGHUP, SIGINT};
int g_endRequestPipe[2] = {-1, -1};
QPointer<ZebPlayer> g_windowToClose;

void NoteEndRequest(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_endRequestPipe[1], &byte, sizeof byte);
    errno = saved;
}

void CloseOnEndRequest() {
    if (g_windowToClose) g_windowToClose->close();
    QCoreApplication::quit();
}

void EndOnEndRequests(ZebPlayer *window) {
    g_windowToClose = window;
    static bool installed = false;
    if (installed || pipe2(g_endRequestPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    installed = true;
    auto *notifier = new QSocketNotifier(g_endRequestPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        CloseOnEndRequest();
    });
    struct sigaction request{};
    request.sa_handler = NoteEndRequest;
    request.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&request.sa_mask);
    for (const int signal : kEndRequests) {
        struct sigaction current{};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaction(signal, &request, nullptr);
    }
}
}  // namespace

QString TestServerArgument(int argc, char **argv) {
    QString server;
    if (argc < 2) return server;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLatin1(argv[i]);
        if ((argument == QLatin1String("/korvel_test_server") || argument == QLatin1String("-korvel_test_server")) &&
            i + 1 < argc) {
            server = QString::fromLatin1(argv[++i]);
        }
    }
    return server;
}

void SetProgramSurfaceFormat() {
    QSurfaceFormat format;
    format.setVersion(4, 1);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    QSurfaceFormat::setDefaultFormat(format);
}

int ProgramStart(int argc, char **argv, std::unique_ptr<ZebPlayer> &window) {
    // Again for starts whose application object was made elsewhere (the whole-program tests).
    SetProgramSurfaceFormat();

    if (!SingleApplicationCheck(QStringLiteral("Solvane TV Player"))) {
        qDebug() << "Application already running";
        return -1;
    }
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->Init();
    const QString server = TestServerArgument(argc, argv);
    if (!server.isNull()) manager->SetTestServer(server);
    qApp->setStyleSheet(manager->GetColorStyle() + manager->GetFontStyle() + manager->GetIconStyle() +
                        manager->GetLayoutStyle());
    CheckeIsInBlackList(manager->GetSystemManufacturer(), manager->GetSystemModel(),
                        manager->GetDataPath() + QStringLiteral("SystemInfo.txt"));
    PlayListDataBase::CreatePlayLists();
    KS_OSInitialise();
    EVENT_Init();

    window = std::make_unique<ZebPlayer>();
    window->show();

    UCAM_Initialize();
    KS_WallTime_t now{};
    KS_OsWallTimeGet(&now);
    dt_set_local_time(&now);
    DemuxInit();
    MW_Init();
    // The CI stack: its resources, and the session task that carries the stick module's sessions.
    CI_StackStart();
    DemuxStart();
    MC_Codec_CreatePlayTask();
    MC_Codec_AudioQueueInit();
    MC_Codec_Init();
    EndExitsAtOnce();
    EndOnEndRequests(window.get());
    return 0;
}

void ProgramStop(std::unique_ptr<ZebPlayer> &window) {
    SaveAndStandby();
    window.reset();
    Settings::Close();
}

void ProgramExit(int code) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    _exit(code);
}
