// The per-user preference lists of the application manager. Every call opens its own settings
// object on the file and destroys it again, so each write is on disk when the call returns. The
// native format here is INI text; keys and value types are those of the property lists. A damaged
// line is dropped before Qt reads the file, as in the settings file: one open quote would take the
// keys after it along, into the value read and into the next write.

#include <QSettings>

#include "dvbtext.h"
#include "keptfiles.h"
#include "zebplayermanager.h"

namespace {

const char kConfigList[] = "com.Brivo Vidlet Player.config.plist";
const char kInfoList[] = "com.Brivo Vidlet Player.info.plist";

const char kPlayerRejectKey[] = "REGECTUPDATE_Software";
const char kDeviceRejectKeyPrefix[] = "DEVICEREGECTUPDATE_Device_";
const char kPlayerAtStartKey[] = "PLAYERUPDATEATSTART_Software";
const char kStickAtStartKey[] = "STICKUPDATEATSTART_Device";
const char kPlayerAvailableKey[] = "PLAYERUPDATEAVAILABLETIME_Software_update";
const char kDeviceAvailableKey[] = "DEVICEUPDATEAVAILABLETIME_Software_update";
const char kInitialStateKey[] = "INITALSTATE_Software";
const char kAutoSearchKey[] = "AUTOSEARCH_Software";

const int kRejectTimes = 2;

void writePreference(const QString &file, const QString &key, const QVariant &value) {
    MendIniFile(file);
    QSettings settings(file, QSettings::NativeFormat);
    settings.setValue(key, value);
}

QVariant readPreference(const QString &file, const QString &key, const QVariant &missing) {
    MendIniFile(file);
    const QSettings settings(file, QSettings::NativeFormat);
    return settings.value(key, missing);
}

// The identifier is the stick's own text. QSettings takes a "/" in a key as a group separator and
// drops doubled and trailing ones, so "AB/" and "AB" would share one counter: it is escaped, "%"
// with it so no two identifiers meet.
QString deviceRejectKey(const QString &deviceId) {
    QString escaped = deviceId;
    escaped.replace(QLatin1Char('%'), QLatin1String("%25")).replace(QLatin1Char('/'), QLatin1String("%2F"));
    return QLatin1String(kDeviceRejectKeyPrefix) + escaped;
}

}  // namespace

QString ZebPlayerManager::PreferenceFile(const char *name) const {
    return ConvertSeparator(m_preferencesPath + QLatin1String(name));
}

void ZebPlayerManager::SetPlayerRegectUpdate(int times) {
    writePreference(PreferenceFile(kConfigList), QLatin1String(kPlayerRejectKey), times);
}

int ZebPlayerManager::GetPlayerRegectUpdate() const {
    return readPreference(PreferenceFile(kConfigList), QLatin1String(kPlayerRejectKey), kRejectTimes).toInt();
}

void ZebPlayerManager::SetDeviceRegectUpdate(const QString &deviceId, int times) {
    writePreference(PreferenceFile(kConfigList), deviceRejectKey(deviceId), times);
}

int ZebPlayerManager::GetDeviceRegectUpdate(const QString &deviceId) const {
    return static_cast<int>(
        readPreference(PreferenceFile(kConfigList), deviceRejectKey(deviceId), kRejectTimes).toLongLong());
}

void ZebPlayerManager::SetPlayerUpdateAtStart(bool atStart) {
    writePreference(PreferenceFile(kConfigList), QLatin1String(kPlayerAtStartKey), atStart);
}

bool ZebPlayerManager::GetPlayerUpdateAtStart() const {
    return readPreference(PreferenceFile(kConfigList), QLatin1String(kPlayerAtStartKey), false).toBool();
}

void ZebPlayerManager::SetStickUpdateAtStart(bool atStart) {
    writePreference(PreferenceFile(kConfigList), QLatin1String(kStickAtStartKey), atStart);
}

bool ZebPlayerManager::GetStickUpdateAtStart() const {
    return readPreference(PreferenceFile(kConfigList), QLatin1String(kStickAtStartKey), false).toBool();
}

void ZebPlayerManager::SetPlayerUpdateAvailableTime(const QString &date) {
    writePreference(PreferenceFile(kInfoList), QLatin1String(kPlayerAvailableKey), date);
}

QString ZebPlayerManager::GetPlayerUpdateAvailableTime() const {
    return readPreference(PreferenceFile(kInfoList), QLatin1String(kPlayerAvailableKey), 0).toString();
}

void ZebPlayerManager::SetDeviceUpdateAvailableTime(const QString &date) {
    writePreference(PreferenceFile(kInfoList), QLatin1String(kDeviceAvailableKey), date);
}

QString ZebPlayerManager::GetDeviceUpdateAvailableTime() const {
    return readPreference(PreferenceFile(kInfoList), QLatin1String(kDeviceAvailableKey), 0).toString();
}

void ZebPlayerManager::SetInitalState(bool initial) {
    writePreference(PreferenceFile(kInfoList), QLatin1String(kInitialStateKey), initial);
}

bool ZebPlayerManager::GetInitalState() const {
    return readPreference(PreferenceFile(kInfoList), QLatin1String(kInitialStateKey), true).toBool();
}

void ZebPlayerManager::SetAutoSearch(bool autoSearch) {
    writePreference(PreferenceFile(kInfoList), QLatin1String(kAutoSearchKey), autoSearch);
}

bool ZebPlayerManager::GetAutoSearch() const {
    return readPreference(PreferenceFile(kInfoList), QLatin1String(kAutoSearchKey), false).toBool();
}
