#pragma once
// What the menus' tests share: a parent that shows what a view leaves unpainted, the four
// languages as test rows with the switch to one, a child process's report to its parent, and the
// demo set's list stored for a start that plays.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPalette>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <QtTest>

#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace zeb::uitest::menus {

inline const QColor kBehind(0, 0, 255);

// A parent that paints itself kBehind, so what a child leaves unpainted shows in that colour.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QSize size = QSize(500, 1000)) {
        QPalette palette;
        palette.setColor(QPalette::Window, kBehind);
        setPalette(palette);
        setAutoFillBackground(true);
        resize(size);
    }
};

// Rows "language" (0 German, 1 English, 2 Czech, 3 Slovak) and "code" (de, en, cs, sk).
inline void languageRows() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::newRow("German") << 0 << "de";
    QTest::newRow("English") << 1 << "en";
    QTest::newRow("Czech") << 2 << "cs";
    QTest::newRow("Slovak") << 3 << "sk";
}

// Installs the language's translator and has every widget set its texts again; the language's
// texts of one context.
inline QHash<QString, QString> switchTo(int language, const QString &code, const QString &context) {
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return translations(code, context);
}

// The program's data folder and settings file in this run's home.
inline QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Brivo Vidlet Player/");
}
inline QString configFile() { return dataFolder() + QStringLiteral("Configure/Config.ini"); }

// What a child process reports to its parent: key=value lines in the shared home.
inline QString reportFile() { return homePath() + QStringLiteral("/child-report.txt"); }

inline void writeReport(const QMap<QString, QString> &values) {
    QByteArray text;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        text += (it.key() + '=' + it.value() + '\n').toUtf8();
    writeFile(reportFile(), text);
}

inline QMap<QString, QString> readReport() {
    QMap<QString, QString> values;
    for (const QByteArray &line : readFile(reportFile()).split('\n')) {
        const int at = line.indexOf('=');
        if (at > 0) values.insert(QString::fromUtf8(line.left(at)), QString::fromUtf8(line.mid(at + 1)));
    }
    return values;
}

// The demo set's scan (its channellist.txt) stored as the list in use, with the shown list built
// from all its services and the texts in English; false when the copy failed.
inline bool storeDemoList(const QString &channelList) {
    const QString folder = dataFolder() + QStringLiteral("ChannelList/2026_01_02_03_04_05_006/");
    QDir().mkpath(folder);
    QFile::remove(folder + QStringLiteral("channellist.txt"));
    if (!QFile::copy(channelList, folder + QStringLiteral("channellist.txt"))) return false;
    const QByteArray names = "[{\"Wohnzimmer\":\"" + folder.toUtf8() + "\"}]";
    if (!writeFile(dataFolder() + QStringLiteral("Configure/ChannelListName.json"), names)) return false;
    QSettings settings(configFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("CurrentChannelListConfig/CurrentChannelList"), folder);
    settings.setValue(QStringLiteral("ChannelSorting/Activate"), false);
    settings.setValue(QStringLiteral("OSDLanguageSetting/OSDEnglishChecked"), true);
    return true;
}

}  // namespace zeb::uitest::menus
