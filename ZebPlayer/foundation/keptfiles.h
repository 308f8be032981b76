#pragma once
// The files the program keeps, against damage and killed saves: a damaged one is kept beside as
// "<name>.bad" with one log line, and what a killed save left behind is removed at start. Main
// thread only, at start before the middleware's tasks run.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QSaveFile;

// A kept file larger than this is no file the program wrote: it is moved aside, not read.
constexpr qint64 kLargestKeptFile = 16 * 1024 * 1024;

// Keeps what lies at `path` as "<path>.bad", replacing an older one, with one warning that names
// the reason. A regular file up to kLargestKeptFile is copied (it stays in place until a save
// replaces it); anything else is moved, so the next save finds the name free. False when nothing
// could be kept.
bool KeepDamagedFile(const QString &path, const QString &reason);

// Opens the file for a save, unbuffered: through Qt's buffer a write that fails (a full disk) is
// not seen by the commit, which then puts an empty or cut file in place of the old one.
bool OpenForSave(QSaveFile &file);
// Writes the bytes and commits them; false, the old file left as it was, when any of it fails.
bool CommitWhole(QSaveFile &file, const QByteArray &bytes);
// Both for one file.
bool SaveWhole(const QString &path, const QByteArray &bytes);

// The whole file when it is a regular file of at most kLargestKeptFile bytes. `exists` tells a
// missing file from one that cannot be read; `problem` says what is wrong with one that exists.
QByteArray ReadKeptFile(const QString &path, bool *exists, QString *problem);

// Drops the lines of an INI file that Qt's writer cannot have written (garbage, a cut line, an open
// quote that takes the keys after it along), keeping the original as "<path>.bad". The settings
// store does this for its file when it opens it.
void MendIniFile(const QString &path);

// Whether the six characters after "<name>." can be those of a QSaveFile temporary: random
// letters (Qt 5.15 takes no digits), not a word (all small letters, all capitals, or one capital
// first), which a user may have given a copy of the file.
bool IsQtTemporarySuffix(const QString &suffix);

// Removes what killed saves left beside each named file of the folder: Qt's "<name>.XXXXXX"
// temporaries not older than that file and the middleware's "<name>.tmp.<pid>.<n>" of processes
// that are gone. A user's file lost is worse than a leftover kept.
void RemoveLeftoverSaves(const QString &folder, const QStringList &names);
