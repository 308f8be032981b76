#include "settings.h"

#include <QDebug>

#include <memory>

namespace {

std::unique_ptr<QSettings> g_settings;
std::unique_ptr<Settings> g_instance;

}  // namespace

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

void Settings::Open(const QString &filePath) { g_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat); }

void Settings::Close() { g_settings.reset(); }

QSettings *Settings::Get() { return g_settings.get(); }

void Settings::Sync() {
    if (g_settings) g_settings->sync();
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
