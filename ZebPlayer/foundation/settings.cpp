#include "settings.h"

#include <QDebug>
#include <QFileInfo>
#include <QLockFile>

#include <memory>

#include "keptfiles.h"

namespace {

std::unique_ptr<QSettings> g_settings;
std::unique_ptr<Settings> g_instance;
// A file that cannot be written is said once a run; the choices still hold in memory.
bool g_writeFailureLogged = false;

// Longer than any line the store writes (a channel-list folder is the longest value).
constexpr int kLongestLine = 64 * 1024;
// QSettings waits 30 s for a lock it cannot prove stale. A lock file this old is a sync that will
// never end: one player per user, and a sync takes milliseconds.
constexpr int kStaleLockMs = 2000;
constexpr int kLockTakeOverMs = 3000;
const char kUtf8Bom[] = "\xEF\xBB\xBF";

// Qt's INI writer puts printable ASCII only: every other byte is escaped.
bool printable(const QByteArray &line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
    }
    return true;
}

// An open quote or a backslash at the end makes Qt's reader join the following lines to this
// value, up to the end of the file.
bool valueCloses(const QByteArray &value) {
    bool quoted = false;
    for (int i = 0; i < value.size(); ++i) {
        if (value.at(i) == '\\') {
            if (++i == value.size()) return false;
        } else if (value.at(i) == '"') {
            quoted = !quoted;
        }
    }
    return !quoted;
}

enum class Line { Kept, Header, BadHeader, Bad };

Line classify(const QByteArray &raw) {
    const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
    if (line.size() > kLongestLine || !printable(line)) return Line::Bad;
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#')) return Line::Kept;
    if (trimmed.startsWith('[')) {
        const QByteArray name = trimmed.mid(1, trimmed.size() - 2);
        const bool whole = trimmed.endsWith(']') && !name.trimmed().isEmpty() && !name.contains('[') &&
                           !name.contains(']');
        return whole ? Line::Header : Line::BadHeader;
    }
    const int equals = line.indexOf('=');
    if (equals <= 0) return Line::Bad;
    const QByteArray key = line.left(equals).trimmed();
    return !key.isEmpty() && !key.contains('"') && valueCloses(line.mid(equals + 1)) ? Line::Kept : Line::Bad;
}

// The text without the lines Qt's writer cannot have written; `dropped` counts them. The keys of a
// group whose header is broken go with it, or they would land in the group before.
QByteArray mendedText(const QByteArray &text, int *dropped) {
    *dropped = 0;
    QByteArray mended;
    int from = 0;
    if (text.startsWith(kUtf8Bom)) {
        mended = kUtf8Bom;
        from = 3;
    }
    bool orphaned = false;
    while (from < text.size()) {
        const int end = text.indexOf('\n', from);
        // Qt's writer ends every line: a last line without its end was cut.
        const bool cut = end < 0;
        const QByteArray line = text.mid(from, cut ? -1 : end - from);
        from = cut ? text.size() : end + 1;
        Line kind = cut && !line.trimmed().isEmpty() ? Line::Bad : classify(line);
        if (kind == Line::Header) orphaned = false;
        if (kind == Line::BadHeader) orphaned = true;
        if (orphaned && kind == Line::Kept) kind = Line::Bad;
        if (kind == Line::Kept || kind == Line::Header) {
            mended += line;
            mended += '\n';
        } else {
            ++*dropped;
        }
    }
    return mended;
}

// Before Qt reads the file: its damaged lines go (the original is kept as "Config.ini.bad"), so one
// damaged line cannot take the groups after it along, and is not written back.
void mendFile(const QString &path) {
    bool exists = false;
    QString problem;
    const QByteArray text = ReadKeptFile(path, &exists, &problem);
    if (!exists || QFileInfo(path).isDir()) return;
    if (!problem.isEmpty()) {
        KeepDamagedFile(path, problem);
        return;
    }
    int dropped = 0;
    const QByteArray mended = mendedText(text, &dropped);
    if (dropped == 0) return;
    KeepDamagedFile(path, QStringLiteral("%1 damaged lines dropped").arg(dropped));
    if (!SaveWhole(path, mended)) qWarning("%s cannot be replaced: its damaged lines stay", qUtf8Printable(path));
}

// A lock whose process is gone (or that is older than any sync) is taken over at once, and
// Qt's temporaries of syncs that never ended go with it.
void takeOverLock(const QString &path) {
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockTakeOverMs)) {
        // Any other failure (a full disk) the first write reports.
        if (lock.error() == QLockFile::LockFailedError) qWarning("%s is locked by a running program", qUtf8Printable(path));
        return;
    }
    const QFileInfo file(path);
    RemoveLeftoverSaves(file.path(), {file.fileName()});
    lock.unlock();
}

void sayIfNotWritten() {
    if (!g_settings || g_writeFailureLogged || g_settings->status() != QSettings::AccessError) return;
    g_writeFailureLogged = true;
    qWarning("%s cannot be written: the settings hold for this run only", qUtf8Printable(g_settings->fileName()));
}

}  // namespace

void MendIniFile(const QString &path) { mendFile(path); }

Settings::Settings() {
    if (g_settings && !g_settings->group().isEmpty()) {
        qDebug("Settings: Creating object with opened group!");
        g_settings->endGroup();
    }
}

Settings::~Settings() {
    if (g_settings && !g_settings->group().isEmpty()) {
        qDebug("Settings: Deleting object with opened group!");
        g_settings->endGroup();
    }
}

void Settings::Open(const QString &filePath) {
    g_settings.reset();
    g_writeFailureLogged = false;
    takeOverLock(filePath);
    mendFile(filePath);
    g_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

void Settings::Close() {
    if (!g_settings) return;
    g_settings->sync();
    sayIfNotWritten();
    g_settings.reset();
}

QSettings *Settings::Get() { return g_settings.get(); }

void Settings::Sync() {
    if (!g_settings) return;
    g_settings->sync();
    sayIfNotWritten();
}

void Settings::SetValue(const QString &key, const QVariant &value) {
    if (g_settings) g_settings->setValue(key, value);
}

QVariant Settings::Value(const QString &key, const QVariant &defaultValue) {
    return g_settings ? g_settings->value(key, defaultValue) : defaultValue;
}

void Settings::BeginGroup(const QString &group) {
    if (g_settings) g_settings->beginGroup(group);
}

void Settings::EndGroup() {
    if (g_settings) g_settings->endGroup();
}

Settings *Settings::CreateInstance(const QString &filePath) {
    g_instance = std::make_unique<Settings>();
    Open(filePath);
    return g_instance.get();
}

void Settings::DestroyInstance() {
    Close();
    g_instance.reset();
}
