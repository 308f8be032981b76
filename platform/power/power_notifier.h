#pragma once
// The system's power service as the main window needs it: keep the display awake, veto idle sleep,
// and learn of a wake. On Linux these are the screen saver's Inhibit (session bus) and logind's
// "idle" block inhibitor and PrepareForSleep signal (system bus). A missing bus or service leaves
// the call without effect and reports false.

#include <QDBusUnixFileDescriptor>
#include <QObject>

class PowerNotifier : public QObject {
    Q_OBJECT

public:
    explicit PowerNotifier(QObject *parent = nullptr);
    ~PowerNotifier() override;

    // True takes the display-sleep inhibit (held until false or the end of the process).
    bool SetNoDisplaySleep(bool on);
    // Takes logind's idle block inhibitor for the life of this object and listens for wakes.
    bool VetoIdleSleep();

signals:
    // logind announced the end of a sleep.
    void SystemWoke();

private slots:
    void PrepareForSleep(bool sleeping);

private:
    quint32 m_displayCookie = 0;
    bool m_displayInhibited = false;
    bool m_listening = false;
    QDBusUnixFileDescriptor m_idleInhibitor;
};
