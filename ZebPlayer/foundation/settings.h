#pragma once
// The settings file "Configure/Config.ini" of the data folder: one shared QSettings, opened at
// start by the application manager and closed as the program's last stop step (after the main
// window's views wrote their last keys). Every access opens its group, reads with an invalid
// QVariant as default (a missing key is null) or writes, and closes the group at once. Main thread
// only.
//
// Opening takes over a lock that a killed sync left, removes that sync's temporary file, and drops
// the lines Qt's writer cannot have written (garbage, a cut or broken line, an open quote that
// would swallow the groups after it), keeping the original as "Config.ini.bad". A file that cannot
// be written is logged once; the choices then hold for the run.

#include <QSettings>
#include <QString>
#include <QVariant>

class Settings {
public:
    // Constructing or destroying one only closes a group left open on the shared object.
    Settings();
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    static void Open(const QString &filePath);
    static void Close();
    // The shared object; null while the store is closed.
    static QSettings *Get();
    // Writes pending changes; the way to force the file to disk, so a failure is reported.
    static void Sync();

    static void SetValue(const QString &key, const QVariant &value);
    static QVariant Value(const QString &key, const QVariant &defaultValue = QVariant());
    static void BeginGroup(const QString &group);
    static void EndGroup();

    static Settings *CreateInstance(const QString &filePath);
    static void DestroyInstance();
};
