/*
 * Keeps the display and the machine awake over D-Bus and reports when the system has resumed. The
 * display goes through the session bus, where a cookie must be handed back to end the request;
 * idle sleep goes through logind on the system bus, where an open file descriptor stands for the
 * request. The calls wait for their replies, and a missing bus, service or valid reply comes back
 * as false.
 */
#include "power_notifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

const char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
const char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";
const char kLogindService[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kLogindManager[] = "org.freedesktop.login1.Manager";
// Neither bus may hold the start-up for long.
constexpr int kCallTimeoutMs = 2000;

QString applicationName() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("ZebPlayer") : name;
}

}  // namespace

PowerNotifier::PowerNotifier(QObject *parent) : QObject(parent) {}

PowerNotifier::~PowerNotifier() = default;

bool PowerNotifier::SetNoDisplaySleep(bool on) {
    // Without an announced session bus libdbus would launch one of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusInterface screenSaver{QLatin1String(kScreenSaverService), QLatin1String(kScreenSaverPath),
                               QLatin1String(kScreenSaverService), bus};
    if (!screenSaver.isValid()) return false;
    screenSaver.setTimeout(kCallTimeoutMs);
    if (on) {
        const QDBusReply<quint32> cookie =
            screenSaver.call(QStringLiteral("Inhibit"), applicationName(), QStringLiteral("Watching television"));
        if (!cookie.isValid()) return false;
        m_displayCookie = cookie.value();
        // A flag of its own tells whether a cookie is held, so no cookie value has to mean "none".
        m_displayInhibited = true;
        return true;
    }
    if (!m_displayInhibited) return false;
    const QDBusReply<void> released = screenSaver.call(QStringLiteral("UnInhibit"), m_displayCookie);
    // Cleared whatever the reply was, so switching off again returns false without another call.
    m_displayInhibited = false;
    return released.isValid();
}

bool PowerNotifier::VetoIdleSleep() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    // Subscribes once, since a second connection would deliver each signal twice; a failed attempt
    // is repeated at the next call.
    if (!m_listening) {
        m_listening = bus.connect(QLatin1String(kLogindService), QLatin1String(kLogindPath),
                                  QLatin1String(kLogindManager), QStringLiteral("PrepareForSleep"), this,
                                  SLOT(PrepareForSleep(bool)));
    }
    QDBusInterface logind{QLatin1String(kLogindService), QLatin1String(kLogindPath), QLatin1String(kLogindManager),
                          bus};
    if (!logind.isValid()) return false;
    logind.setTimeout(kCallTimeoutMs);
    // "idle" with "block" holds off only the automatic idle action; a sleep the user asks for
    // still goes ahead.
    const QDBusReply<QDBusUnixFileDescriptor> inhibitor =
        logind.call(QStringLiteral("Inhibit"), QStringLiteral("idle"), applicationName(),
                    QStringLiteral("Watching television"), QStringLiteral("block"));
    if (!inhibitor.isValid()) return false;
    // logind keeps the lock for as long as the descriptor stays open, so it has to outlive this
    // call.
    m_idleInhibitor = inhibitor.value();
    return m_listening;
}

// logind sends true before sleeping and false after waking; only the second is passed on.
void PowerNotifier::PrepareForSleep(bool sleeping) {
    if (!sleeping) emit SystemWoke();
}
