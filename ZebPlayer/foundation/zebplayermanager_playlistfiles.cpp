// The application manager's list files: the named channel lists in "Configure/ChannelListName.json",
// and the custom and deleted lists in the current channel list's folder. Every file is written
// through QSaveFile, so a crash or a full disk leaves the old file, never a cut one.
//
// A file that is missing is a list not saved yet, and says nothing. A damaged one (cut, garbage,
// too large, not a file) is kept beside as "<name>.bad" with one log line; the records before the
// damage are read, and what the caller rebuilds from the service list replaces it at the next save.
//
// The custom list keeps its channel and service names as raw bytes in "CustomPlayList.data" (the
// JSON holds their byte counts), so DVB text that is not UTF-8 survives; the deleted list keeps
// them as JSON text.

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <climits>
#include <cmath>
#include <cstring>

#include "chnanellistdatabase.h"
#include "dvbtext.h"
#include "keptfiles.h"
#include "ks_task.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "zebplayermanager.h"

namespace {

const char kCustomListFile[] = "CustomPlayList.json";
const char kCustomNamesFile[] = "CustomPlayList.data";
const char kDeleteListFile[] = "DeletePlayList.json";

// A name restored into a 128-byte field keeps a terminator behind it.
constexpr int kNameFieldText = SERVICE_NAME_MAX - 1;

QString text(const char *value) { return value ? QString::fromUtf8(value) : QString(); }

QJsonValue byteCharacter(u8 value) { return QString(QChar(value)); }

// The bytes of a 128-byte name field up to its NUL; the middleware leaves a full field unterminated.
QByteArray fieldBytes(const char *field) { return QByteArray(field, static_cast<int>(qstrnlen(field, SERVICE_NAME_MAX))); }

// The names file keeps raw bytes: a name whose form holds zero bytes is kept to its length, so
// the rows read it whole again.
QByteArray rawServiceName(const service_info_t &service) {
    const int length = qMin<int>(service.m_bSerNameLen, SERVICE_NAME_MAX);
    if (!HoldsZeroBytes(service.m_pbServiceName, length)) return fieldBytes(service.m_pbServiceName);
    return QByteArray(service.m_pbServiceName, length);
}

QByteArray cutAtCharacter(const QByteArray &utf8, int limit) {
    if (utf8.size() <= limit) return utf8;
    int end = limit;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.left(end);
}

void copyIntoField(char *field, const QByteArray &bytes) {
    std::memcpy(field, bytes.constData(), static_cast<size_t>(qMin(bytes.size(), kNameFieldText)));
}

char *mallocText(const QByteArray &bytes) {
    auto *copy = static_cast<char *>(KS_Malloc(bytes.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
    copy[bytes.size()] = '\0';
    return copy;
}

u8 readByte(const QJsonObject &object, const char *key) {
    const QString value = object.value(QLatin1String(key)).toString();
    return value.isEmpty() ? 0 : static_cast<u8>(value.at(0).unicode());
}

// A whole number that fits an int, else 0.
int readInteger(const QJsonObject &object, const char *key) {
    const double value = object.value(QLatin1String(key)).toDouble();
    if (!(value >= INT_MIN && value <= INT_MAX)) return 0;
    const int whole = static_cast<int>(value);
    return whole == value ? whole : 0;
}

// Truncated toward zero, keeping the field's low bits; NaN, infinity and values beyond 64 bits
// read as 0 rather than convert out of range.
template <typename Field>
Field readNumber(const QJsonObject &object, const char *key) {
    const double value = object.value(QLatin1String(key)).toDouble();
    if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 18446744073709551616.0) return 0;
    const quint64 bits = value >= 0 ? static_cast<quint64>(value) : static_cast<quint64>(static_cast<qint64>(value));
    return static_cast<Field>(bits);
}

QJsonObject serviceKeyObject(const dvb_service_t &key) {
    QJsonObject object;
    object.insert(QStringLiteral("m_dwNetId"), double(key.m_dwNetId));
    object.insert(QStringLiteral("m_dwTsId"), double(key.m_dwTsId));
    object.insert(QStringLiteral("m_dwServiceId"), double(key.m_dwServiceId));
    object.insert(QStringLiteral("m_bTunerType"), byteCharacter(key.m_bTunerType));
    object.insert(QStringLiteral("m_bReserv"), byteCharacter(key.m_bReserv));
    object.insert(QStringLiteral("m_dwFrqn"), double(key.m_dwFrqn));
    object.insert(QStringLiteral("m_bBandwidth"), byteCharacter(key.m_bBandwidth));
    object.insert(QStringLiteral("m_dwModulation"), double(key.m_dwModulation));
    object.insert(QStringLiteral("m_dwSymbolRate"), double(key.m_dwSymbolRate));
    return object;
}

dvb_service_t readServiceKey(const QJsonObject &object) {
    dvb_service_t key{};
    key.m_dwNetId = readNumber<u16>(object, "m_dwNetId");
    key.m_dwTsId = readNumber<u16>(object, "m_dwTsId");
    key.m_dwServiceId = readNumber<u16>(object, "m_dwServiceId");
    key.m_bTunerType = readByte(object, "m_bTunerType");
    key.m_bReserv = readByte(object, "m_bReserv");
    key.m_dwFrqn = readNumber<u32>(object, "m_dwFrqn");
    key.m_bBandwidth = readByte(object, "m_bBandwidth");
    key.m_dwModulation = readNumber<u32>(object, "m_dwModulation");
    key.m_dwSymbolRate = readNumber<u32>(object, "m_dwSymbolRate");
    return key;
}

QJsonObject serviceObject(const service_info_t &service, const QJsonValue &serviceName) {
    QJsonObject object;
    object.insert(QStringLiteral("m_dwLcn"), double(service.m_dwLcn));
    object.insert(QStringLiteral("m_bSerNameLen"), byteCharacter(service.m_bSerNameLen));
    object.insert(QStringLiteral("m_bPrvdNameLen"), byteCharacter(service.m_bPrvdNameLen));
    object.insert(QStringLiteral("m_pbServiceName"), serviceName);
    object.insert(QStringLiteral("m_pbProNetName"), QString::fromUtf8(fieldBytes(service.m_pbProNetName)));
    object.insert(QStringLiteral("m_bSerType"), byteCharacter(service.m_bSerType));
    object.insert(QStringLiteral("m_bVolume"), byteCharacter(service.m_bVolume));
    object.insert(QStringLiteral("m_bStereoMode"), byteCharacter(service.m_bStereoMode));
    object.insert(QStringLiteral("m_bAudioIndex"), byteCharacter(service.m_bAudioIndex));
    object.insert(QStringLiteral("m_bSublangIndex"), byteCharacter(service.m_bSublangIndex));
    object.insert(QStringLiteral("m_bIsLcnValid"), byteCharacter(service.m_bIsLcnValid));
    object.insert(QStringLiteral("m_bIsVisible"), byteCharacter(service.m_bIsVisible));
    object.insert(QStringLiteral("m_bIsVaild"), byteCharacter(service.m_bIsVaild));
    object.insert(QStringLiteral("m_bPlpId"), byteCharacter(service.m_bPlpId));
    object.insert(QStringLiteral("m_bProfileType"), byteCharacter(service.m_bProfileType));
    object.insert(QStringLiteral("m_bSgnlStrength"), byteCharacter(service.m_bSgnlStrength));
    object.insert(QStringLiteral("m_bSgnlQuality"), byteCharacter(service.m_bSgnlQuality));
    object.insert(QStringLiteral("service_info_t"), serviceKeyObject(service.m_stService));
    return object;
}

// Everything but the service name.
service_info_t *readService(const QJsonObject &object) {
    auto *service = new service_info_t{};
    service->m_stService = readServiceKey(object.value(QStringLiteral("service_info_t")).toObject());
    service->m_dwLcn = readNumber<u16>(object, "m_dwLcn");
    service->m_bSerNameLen = readByte(object, "m_bSerNameLen");
    service->m_bPrvdNameLen = readByte(object, "m_bPrvdNameLen");
    copyIntoField(service->m_pbProNetName,
                  cutAtCharacter(object.value(QStringLiteral("m_pbProNetName")).toString().toUtf8(), kNameFieldText));
    service->m_bSerType = readByte(object, "m_bSerType");
    service->m_bVolume = readByte(object, "m_bVolume");
    service->m_bStereoMode = readByte(object, "m_bStereoMode");
    service->m_bAudioIndex = readByte(object, "m_bAudioIndex");
    service->m_bSublangIndex = readByte(object, "m_bSublangIndex");
    service->m_bIsLcnValid = readByte(object, "m_bIsLcnValid");
    service->m_bIsVisible = readByte(object, "m_bIsVisible");
    service->m_bIsVaild = readByte(object, "m_bIsVaild");
    service->m_bPlpId = readByte(object, "m_bPlpId");
    service->m_bProfileType = readByte(object, "m_bProfileType");
    service->m_bSgnlStrength = readByte(object, "m_bSgnlStrength");
    service->m_bSgnlQuality = readByte(object, "m_bSgnlQuality");
    return service;
}

QJsonObject channelObject(const ChannelsItem &channel, const QJsonValue &channelName) {
    QJsonObject object;
    object.insert(QStringLiteral("logPicData"), text(channel.logPicData));
    object.insert(QStringLiteral("eventName"), text(channel.eventName));
    object.insert(QStringLiteral("channelsName"), channelName);
    object.insert(QStringLiteral("startTimeChr"), text(channel.startTimeChr));
    object.insert(QStringLiteral("endTimeChr"), text(channel.endTimeChr));
    // The file keeps the low 32 bits.
    object.insert(QStringLiteral("progress"), static_cast<qint32>(static_cast<quint32>(channel.progress)));
    object.insert(QStringLiteral("lcnData"), static_cast<qint32>(static_cast<quint32>(channel.lcnData)));
    return object;
}

QJsonObject emptyChannelObject() {
    QJsonObject object;
    for (const char *key : {"logPicData", "eventName", "channelsName", "startTimeChr", "endTimeChr", "progress"}) {
        object.insert(QLatin1String(key), QString());
    }
    return object;
}

// Everything but the channel name and the logo.
ChannelsItem *readChannel(const QJsonObject &object) {
    auto *channel = new ChannelsItem{};
    channel->eventName = mallocText(object.value(QStringLiteral("eventName")).toString().toUtf8());
    channel->startTimeChr = mallocText(object.value(QStringLiteral("startTimeChr")).toString().toUtf8());
    channel->endTimeChr = mallocText(object.value(QStringLiteral("endTimeChr")).toString().toUtf8());
    channel->progress = readInteger(object, "progress");
    channel->lcnData = readInteger(object, "lcnData");
    return channel;
}

// With `names`, the custom list's form (names as raw bytes appended to it); else the deleted list's.
QByteArray listDocument(PlayListDataBase *list, QByteArray *names) {
    QJsonArray entries;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        QJsonObject entry;
        if (const PlaylistItemInfo *item = list->GetItemInfo(i)) {
            QJsonObject channel = emptyChannelObject();
            if (const ChannelsItem *channelItem = item->pChannelsItem) {
                const QByteArray name = channelItem->channelsName ? QByteArray(channelItem->channelsName) : QByteArray();
                if (names) names->append(name);
                channel = channelObject(*channelItem, names ? QJsonValue(name.size()) : QJsonValue(QString::fromUtf8(name)));
            }
            QJsonObject service;
            if (const service_info_t *record = item->pServiceInfo) {
                const QByteArray name = names ? rawServiceName(*record) : fieldBytes(record->m_pbServiceName);
                if (names) names->append(name);
                service = serviceObject(*record, names ? QJsonValue(name.size()) : QJsonValue(QString::fromUtf8(name)));
            }
            entry.insert(QStringLiteral("service_info_t"), service);
            entry.insert(QStringLiteral("pChannelsItem"), channel);
        }
        entries.append(entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("PlaylistItemInfo"), entries);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The next `count` bytes of the names file: none for a negative count, what is left for a count
// beyond it.
QByteArray takeNames(const QByteArray &names, int &position, int count) {
    const int taken = qBound(0, count, names.size() - position);
    const QByteArray bytes = names.mid(position, taken);
    position += taken;
    return bytes;
}

// The closing brace of the object that opens at `from`, past strings and their escapes; -1 when
// the text ends first.
int objectEnd(const QByteArray &text, int from) {
    int depth = 0;
    bool inString = false;
    for (int i = from; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

int skipBlanks(const QByteArray &text, int at) {
    while (at < text.size() && (text.at(at) == ' ' || text.at(at) == '\n' || text.at(at) == '\r' || text.at(at) == '\t'))
        ++at;
    return at;
}

// The object elements of an array that opens at `from`, up to the first that is cut or does not
// parse: of a file cut or damaged part-way, the records before the damage.
QJsonArray leadingObjects(const QByteArray &text, int from) {
    QJsonArray objects;
    int at = skipBlanks(text, from);
    if (at >= text.size() || text.at(at) != '[') return objects;
    for (at = skipBlanks(text, at + 1); at < text.size() && text.at(at) == '{';) {
        const int end = objectEnd(text, at);
        if (end < 0) break;
        const QJsonDocument element = QJsonDocument::fromJson(text.mid(at, end + 1 - at));
        if (!element.isObject()) break;
        objects.append(element.object());
        at = skipBlanks(text, end + 1);
        if (at < text.size() && text.at(at) == ',') at = skipBlanks(text, at + 1);
    }
    return objects;
}

// A list file's array (the value of `key` in the top object, or the top array when `key` is
// null); `whole` is false for a file that does not parse, which gives the records before the
// damage.
QJsonArray readArray(const QByteArray &json, const char *key, bool *whole) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    *whole = error.error == QJsonParseError::NoError;
    if (*whole) return key ? document.object().value(QLatin1String(key)).toArray() : document.array();
    if (!key) return leadingObjects(json, 0);
    const int named = json.indexOf(QByteArray("\"") + key + '"');
    if (named < 0) return QJsonArray();
    const int colon = skipBlanks(json, named + int(qstrlen(key)) + 2);
    return colon < json.size() && json.at(colon) == ':' ? leadingObjects(json, colon + 1) : QJsonArray();
}

// The bytes the custom list's records take from the names file.
qint64 namesLength(const QJsonArray &entries) {
    qint64 total = 0;
    for (const QJsonValue &element : entries) {
        const QJsonObject entry = element.toObject();
        const QJsonObject channel = entry.value(QStringLiteral("pChannelsItem")).toObject();
        const QJsonObject service = entry.value(QStringLiteral("service_info_t")).toObject();
        if (!channel.isEmpty()) total += qMax(0, readInteger(channel, "channelsName"));
        if (!service.isEmpty()) total += qMax(0, readInteger(service, "m_pbServiceName"));
    }
    return total;
}

// With `names`, the custom list's form; else the deleted list's. Appends one entry per element.
void readListDocument(const QJsonArray &entries, const QByteArray *names, PlayListDataBase *list,
                      const ZebPlayerManager &manager) {
    int position = 0;
    for (const QJsonValue &element : entries) {
        auto *item = new PlaylistItemInfo{};
        const QJsonObject entry = element.toObject();
        const QJsonObject channelObject = entry.value(QStringLiteral("pChannelsItem")).toObject();
        const QJsonObject serviceObject = entry.value(QStringLiteral("service_info_t")).toObject();
        if (!channelObject.isEmpty()) {
            ChannelsItem *channel = readChannel(channelObject);
            if (names) {
                const QByteArray name = takeNames(*names, position, readInteger(channelObject, "channelsName"));
                channel->channelsName = mallocText(name);
                // The logo follows the name, whatever the file says.
                channel->logPicData = mallocText(manager.GetChannelLogo(name.constData(), name.size()).toUtf8());
            } else {
                channel->channelsName = mallocText(channelObject.value(QStringLiteral("channelsName")).toString().toUtf8());
                channel->logPicData = mallocText(channelObject.value(QStringLiteral("logPicData")).toString().toUtf8());
            }
            item->pChannelsItem = channel;
        }
        if (!serviceObject.isEmpty()) {
            service_info_t *service = readService(serviceObject);
            const QByteArray name =
                names ? takeNames(*names, position, readInteger(serviceObject, "m_pbServiceName"))
                      : cutAtCharacter(serviceObject.value(QStringLiteral("m_pbServiceName")).toString().toUtf8(),
                                       kNameFieldText);
            copyIntoField(service->m_pbServiceName, name);
            item->pServiceInfo = service;
        }
        list->AddNode(item);
    }
}

// A list file's array. A missing file is no list yet and `exists` is false; a damaged one is kept
// as "<name>.bad" and `whole` is false.
QJsonArray readListFile(const QString &path, const char *key, bool *exists, bool *whole) {
    QString problem;
    const QByteArray json = ReadKeptFile(path, exists, &problem);
    *whole = *exists && problem.isEmpty();
    if (!*whole) {
        if (*exists) KeepDamagedFile(path, problem);
        return QJsonArray();
    }
    const QJsonArray entries = readArray(json, key, whole);
    if (!*whole) KeepDamagedFile(path, QStringLiteral("damaged; %1 records before the damage read").arg(entries.size()));
    return entries;
}

}  // namespace

QString ZebPlayerManager::ChannelListNameFile() const {
    const QString data = QDir::fromNativeSeparators(GetDataPath());
    const QDir dir(data);
    if (!dir.exists(QStringLiteral("Configure"))) dir.mkdir(QStringLiteral("Configure"));
    return data + QStringLiteral("Configure/ChannelListName.json");
}

void ZebPlayerManager::ReadChannelListName() {
    bool exists = false;
    bool whole = false;
    ChnanelListDataBase *lists = ChnanelListDataBase::GetInstance();
    for (const QJsonValue &element : readListFile(ChannelListNameFile(), nullptr, &exists, &whole)) {
        const QJsonObject object = element.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString folder = it.value().toString();
            const QString found = FindChannelListFolder(folder);
            lists->InsertChannelList(it.key(), found.isEmpty() ? folder : found);
        }
    }
    QString stored;
    if (QSettings *settings = Settings::Get()) {
        settings->beginGroup(QStringLiteral("CurrentChannelListConfig"));
        stored = settings->value(QStringLiteral("CurrentChannelList"), QVariant()).toString();
        settings->endGroup();
    }
    m_currentChannelList = stored;
    const QString inUse = ListInUse(stored);
    if (inUse.isEmpty()) return;
    if (inUse != stored) SetCurrentChannelList(inUse);
    // The list in use keeps a name, or a lost names file would leave it out of every later save.
    if (lists->GetChannelListName(inUse).isEmpty()) {
        QString name = QString::fromLatin1(ChnanelListDataBase::kUnnamedListName);
        if (lists->IsChannelListExist(name)) name = QDir(inUse).dirName();
        lists->InsertChannelList(name, inUse);
        qWarning("channel list %s had no name: named %s", qUtf8Printable(inUse), qUtf8Printable(name));
    }
}

bool ZebPlayerManager::SaveChannelListName() {
    QSaveFile file(ChannelListNameFile());
    if (!OpenForSave(file)) {
        qDebug("open json file fail!");
        return false;
    }
    QJsonArray lists;
    const ChnanelListDataBase::ChannelListMap map = ChnanelListDataBase::GetInstance()->GetChannelListMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QJsonObject list;
        list.insert(it.key(), it.value());
        lists.append(list);
    }
    return CommitWhole(file, QJsonDocument(lists).toJson(QJsonDocument::Indented));
}

void ZebPlayerManager::SetCurrentChannelList(const QString &path) {
    m_currentChannelList = path;
    if (QSettings *settings = Settings::Get()) {
        settings->beginGroup(QStringLiteral("CurrentChannelListConfig"));
        settings->setValue(QStringLiteral("CurrentChannelList"), QVariant(path));
        settings->endGroup();
        Settings::Sync();
    }
}

QString ZebPlayerManager::ChannelListBase() const {
    return QDir::fromNativeSeparators(GetDataPath()) + QStringLiteral("ChannelList");
}

QString ZebPlayerManager::ListFolder() const {
    const QString folder = QDir::fromNativeSeparators(m_currentChannelList);
    if (folder.isEmpty()) {
        qDebug("no channel list in use: the list files are left alone");
        return QString();
    }
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool ZebPlayerManager::SaveCustomPlayList() {
    const QString folder = ListFolder();
    if (folder.isEmpty()) return false;
    QSaveFile json(folder + QLatin1String(kCustomListFile));
    QSaveFile names(folder + QLatin1String(kCustomNamesFile));
    const bool jsonOpened = OpenForSave(json);
    if (!jsonOpened) qDebug("open json file fail!");
    const bool namesOpened = OpenForSave(names);
    if (!namesOpened) qDebug("open data file fail!");
    // The counts in the JSON file must match the bytes of the names file: both or neither.
    if (!jsonOpened || !namesOpened) return false;
    QByteArray nameBytes;
    const QByteArray document = listDocument(PlayListDataBase::GetCustomPlayList(), &nameBytes);
    // Both written before either replaces its file: a disk that fills part-way keeps the old pair.
    // New names under the old counts could not be told apart when only the order changed.
    if (names.write(nameBytes) != nameBytes.size() || json.write(document) != document.size()) {
        names.cancelWriting();
        json.cancelWriting();
        return false;
    }
    if (!names.commit()) {
        json.cancelWriting();
        return false;
    }
    // Between the two renames the names file is ahead of its counts; the reader tells that by the
    // length and takes the names again from the service list.
    return json.commit();
}

bool ZebPlayerManager::SaveDeletePlayList() {
    const QString folder = ListFolder();
    if (folder.isEmpty()) return false;
    QSaveFile json(folder + QLatin1String(kDeleteListFile));
    if (!OpenForSave(json)) {
        qDebug("open json file fail!");
        return false;
    }
    return CommitWhole(json, listDocument(PlayListDataBase::GetDeletePlayList(), nullptr));
}

void ZebPlayerManager::ReadCustomPlayList() {
    m_customListRead = StoredList::Missing;
    m_customNamesLost = false;
    const QString folder = ListFolder();
    if (folder.isEmpty()) return;
    bool exists = false;
    bool whole = false;
    const QJsonArray entries = readListFile(folder + QLatin1String(kCustomListFile), "PlaylistItemInfo", &exists, &whole);
    if (!exists) return;
    m_customListRead = whole ? StoredList::Whole : StoredList::Damaged;
    const QString namesPath = folder + QLatin1String(kCustomNamesFile);
    bool namesExist = false;
    QString problem;
    const QByteArray names = ReadKeptFile(namesPath, &namesExist, &problem);
    const qint64 expected = namesLength(entries);
    // Records read before a damage take the first bytes; a whole list takes them all.
    if (problem.isEmpty() && namesExist && (whole ? names.size() != expected : names.size() < expected)) {
        problem = QStringLiteral("%1 bytes where the list's names take %2").arg(names.size()).arg(expected);
    }
    if (!problem.isEmpty() || (!namesExist && expected > 0)) {
        m_customNamesLost = true;
        if (namesExist) KeepDamagedFile(namesPath, problem);
        else qWarning("%s is missing: the names are taken from the service list", qUtf8Printable(namesPath));
    }
    readListDocument(entries, &names, PlayListDataBase::GetCustomPlayList(), *this);
}

void ZebPlayerManager::ReadDeletePlayList() {
    const QString folder = ListFolder();
    if (folder.isEmpty()) return;
    bool exists = false;
    bool whole = false;
    const QJsonArray entries = readListFile(folder + QLatin1String(kDeleteListFile), "PlaylistItemInfo", &exists, &whole);
    readListDocument(entries, nullptr, PlayListDataBase::GetDeletePlayList(), *this);
}

ZebPlayerManager::StoredList ZebPlayerManager::LastCustomListRead() const { return m_customListRead; }

bool ZebPlayerManager::CustomNamesLost() const { return m_customNamesLost; }

QString ZebPlayerManager::FindChannelListFolder(const QString &stored) const {
    if (stored.isEmpty()) return QString();
    const QString base = QDir(ChannelListBase()).canonicalPath();
    if (base.isEmpty()) return QString();
    const QFileInfo info(QDir::fromNativeSeparators(stored));
    const QString canonical = info.canonicalFilePath();
    if (info.isAbsolute() && !canonical.isEmpty() && QFileInfo(canonical).isDir() &&
        QFileInfo(canonical).dir().path() == base) {
        return stored;
    }
    // A home copied or moved elsewhere: the folder keeps its name below today's "ChannelList".
    const QString name = QDir(QDir::fromNativeSeparators(stored)).dirName();
    if (!info.isAbsolute() || name.isEmpty() || name == QLatin1String("..") || name == QLatin1String(".")) return QString();
    const QFileInfo moved(base + QLatin1Char('/') + name);
    if (!moved.isDir() || moved.isSymLink()) return QString();
    return ConvertSeparator(moved.filePath()) + QDir::separator();
}

QString ZebPlayerManager::ListInUse(const QString &stored) const {
    const QString found = FindChannelListFolder(stored);
    if (!found.isEmpty()) return found;
    // The settings no longer name it: the list folder below "ChannelList" that holds a list, the
    // one written last when there are several.
    const QDir base(ChannelListBase());
    QString newest;
    QDateTime newestTime;
    int lists = 0;
    for (const QFileInfo &folder : base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder.isSymLink() || folder.fileName().startsWith(QLatin1String(kScanFolderPrefix))) continue;
        QDateTime written;
        for (const char *file : {"channellist.txt", kCustomListFile}) {
            const QFileInfo list(folder.filePath() + QLatin1Char('/') + QLatin1String(file));
            if (list.isFile() && list.lastModified() > written) written = list.lastModified();
        }
        if (!written.isValid()) continue;
        ++lists;
        if (!newestTime.isValid() || written > newestTime) {
            newestTime = written;
            newest = ConvertSeparator(folder.filePath()) + QDir::separator();
        }
    }
    if (!newest.isEmpty()) {
        qWarning("the settings name no channel list that is there (%s): %s, the %s of %d, is taken",
                 qUtf8Printable(stored), qUtf8Printable(newest), lists > 1 ? "one written last" : "only one", lists);
    } else if (!stored.isEmpty()) {
        qWarning("no channel list to use: %s is gone and no other list is stored", qUtf8Printable(stored));
    }
    return newest;
}

void ZebPlayerManager::RemoveScanFolders() const {
    const QDir lists(ChannelListBase());
    const QStringList pattern{QLatin1String(kScanFolderPrefix) + QLatin1Char('*')};
    for (const QFileInfo &folder : lists.entryInfoList(pattern, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A link is taken away, never what it points to.
        const bool removed = folder.isSymLink() ? QFile::remove(folder.filePath())
                                                : QDir(folder.filePath()).removeRecursively();
        if (!removed) qWarning("the scan folder %s could not be removed", qUtf8Printable(folder.filePath()));
    }
}

void ZebPlayerManager::RemoveLeftoverListSaves() const {
    const QString data = QDir::fromNativeSeparators(GetDataPath());
    RemoveLeftoverSaves(data + QStringLiteral("Configure"), {QStringLiteral("ChannelListName.json")});
    RemoveLeftoverSaves(data, {QStringLiteral("configfile.txt"), QStringLiteral("ccamsg.bin")});
    const QStringList listFiles = {QLatin1String(kCustomListFile), QLatin1String(kCustomNamesFile),
                                   QLatin1String(kDeleteListFile), QStringLiteral("channellist.txt")};
    const QDir lists(ChannelListBase());
    for (const QFileInfo &folder : lists.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!folder.isSymLink()) RemoveLeftoverSaves(folder.filePath(), listFiles);
    }
}
