#pragma once
// The single-instance guard and the system information file.

#include <QString>

// True when this process may run: it now holds the shared-memory key
// "JQFoundationSingleApplication_" + name. A second call in the same process returns true at once.
bool SingleApplicationCheck(const QString &name);

// Writes "System Manufacturer: <manufacturer>\n" and "System Model: <model>\n" to the file (created
// or truncated); "file not open!" on the debug log when it cannot. Always false.
bool CheckeIsInBlackList(const QString &manufacturer, const QString &model, const QString &path);
