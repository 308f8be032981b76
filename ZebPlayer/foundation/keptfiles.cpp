/*
 * Saves go through a QSaveFile, which fills a temporary beside the target and renames it over the
 * target on commit, so the old file stays whole until then. Reading refuses what is not a regular
 * file or is too large, and gives a reason the caller can pass on when it has the damaged file set
 * aside. The cleanup judges leftover temporaries by name, then by age or by whether the writing
 * process still runs.
 */
#include "keptfiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace {

const char kBadSuffix[] = ".bad";

// Signal 0 delivers nothing and only tests the process id. Only ESRCH proves that no such process
// exists; a refusal such as EPERM means there is one, so its file stays.
bool processIsGone(qint64 pid) { return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

bool copyWhole(const QString &from, const QString &to) {
    QFile source(from);
    return source.open(QIODevice::ReadOnly) && SaveWhole(to, source.readAll());
}

// A user's copy beside a kept file is never taken for a leftover, even when it has the form of
// one: one older than the file it would have replaced is a user's.
bool isQtLeftover(const QString &suffix, const QFileInfo &leftover, const QFileInfo &target) {
    return IsQtTemporarySuffix(suffix) && (!target.exists() || leftover.lastModified() >= target.lastModified());
}

bool moveAside(const QString &from, const QString &to) {
    const QFileInfo old(to);
    // QFile::rename does not overwrite, so the older copy has to go first. isDir follows links:
    // without the second test, a link to a folder would have that folder's contents deleted.
    if (old.isDir() && !old.isSymLink()) QDir(to).removeRecursively();
    else if (old.exists() || old.isSymLink()) QFile::remove(to);
    return QFile::rename(from, to);
}

}  // namespace

bool IsQtTemporarySuffix(const QString &suffix) {
    static const QRegularExpression sixLetters(QStringLiteral("^[A-Za-z]{6}$"));
    // Of six-letter suffixes, "config", "CONFIG" and "Config" count as words and are spared, while
    // "kQzRtB" passes as random.
    const bool word = suffix == suffix.toLower() || suffix == suffix.toUpper() ||
                      (suffix.at(0).isUpper() && suffix.mid(1) == suffix.mid(1).toLower());
    return sixLetters.match(suffix).hasMatch() && !word;
}

bool OpenForSave(QSaveFile &file) { return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

bool CommitWhole(QSaveFile &file, const QByteArray &bytes) {
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool SaveWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    return OpenForSave(file) && CommitWhole(file, bytes);
}

bool KeepDamagedFile(const QString &path, const QString &reason) {
    const QString keptAs = path + QLatin1String(kBadSuffix);
    const QFileInfo info(path);
    // isFile follows links too, so a link is excluded here and is itself moved instead of having
    // its target copied.
    const bool copied = info.isFile() && !info.isSymLink() && info.size() <= kLargestKeptFile;
    const bool kept = copied ? copyWhole(path, keptAs) : moveAside(path, keptAs);
    qWarning("%s: %s; %s %s", qUtf8Printable(path), qUtf8Printable(reason),
             kept ? "kept as" : "could not keep it as", qUtf8Printable(keptAs));
    return kept;
}

QByteArray ReadKeptFile(const QString &path, bool *exists, QString *problem) {
    const QFileInfo info(path);
    *exists = info.exists() || info.isSymLink();
    problem->clear();
    // A dangling link fails exists() but passes isSymLink(), so it is reported below as not a
    // regular file rather than as missing.
    if (!*exists) return QByteArray();
    if (!info.isFile()) {
        *problem = QStringLiteral("not a regular file");
        return QByteArray();
    }
    if (info.size() > kLargestKeptFile) {
        *problem = QStringLiteral("%1 bytes, larger than any the program writes").arg(info.size());
        return QByteArray();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot be read (%1)").arg(file.errorString());
        return QByteArray();
    }
    return file.readAll();
}

void RemoveLeftoverSaves(const QString &folder, const QStringList &names) {
    const QDir dir(folder);
    for (const QString &name : names) {
        const QString quoted = QRegularExpression::escape(name);
        // QSaveFile's temporary beside its target; the middleware's names its writer's process.
        static const QString qtPattern = QStringLiteral("^%1\\.(.{6})$");
        static const QString middlewarePattern = QStringLiteral("^%1\\.tmp\\.(\\d+)\\.\\d+$");
        const QRegularExpression qtTemporary(qtPattern.arg(quoted));
        const QRegularExpression middlewareTemporary(middlewarePattern.arg(quoted));
        // The wildcard only narrows the listing; the patterns decide. For "Config.ini", the entry
        // "Config.ini.tmp.812.3" yields process 812, while "Config.ini.bad" matches neither.
        for (const QString &entry : dir.entryList({name + QLatin1String(".*")}, QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch ofQt = qtTemporary.match(entry);
            const QRegularExpressionMatch ofMiddleware = middlewareTemporary.match(entry);
            const QFileInfo found(dir.filePath(entry));
            const bool leftover =
                (ofQt.hasMatch() && isQtLeftover(ofQt.captured(1), found, QFileInfo(dir.filePath(name)))) ||
                (ofMiddleware.hasMatch() && processIsGone(ofMiddleware.captured(1).toLongLong()));
            if (leftover && QFile::remove(dir.filePath(entry))) {
                qDebug("removed %s, left by a save that did not end", qUtf8Printable(dir.filePath(entry)));
            }
        }
    }
}
