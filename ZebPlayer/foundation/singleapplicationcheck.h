#pragma once
// The single-instance guard and the system information file.

#include <QString>

// True when this process may run: it now holds the key "JQFoundationSingleApplication_" + name, a
// lock file in the user's runtime folder (XDG_RUNTIME_DIR): one player per user, whatever other
// users or other runtime folders run. A second call in the same process returns true at once.
bool SingleApplicationCheck(const QString &name);
// The lock file of that key.
QString SingleApplicationLockPath(const QString &name);

// Writes "System Manufacturer: <manufacturer>\n" and "System Model: <model>\n" to the file (created
// or truncated); "file not open!" on the debug log when it cannot. Always false.
bool CheckeIsInBlackList(const QString &manufacturer, const QString &model, const QString &path);
