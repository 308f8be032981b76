/*
 * Sets up the program's folders, settings, styling and channel tables at start and writes the
 * lists back when the manager is destroyed. Init derives two base paths first, the Contents and
 * the application data folder, on which the data, skin, font and version steps build. The
 * middleware gets its folders as texts that stay allocated, and the getters hand out what was
 * loaded. The channel lookups use tables with lower-case names, while a language change reloads
 * one translator and stores the choice.
 */
#include "zebplayermanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QTextStream>
#include <QTranslator>
#include <QUrl>

#include "channeltables.h"
#include "chnanellistdatabase.h"
#include "dvbtext.h"
#include "epg_db.h"
#include "ks_trace.h"
#include "mw_startup.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "usb_link.h"

namespace {

// Null before the first GetInstance and after DestroyInstance. Creation takes no lock, so the
// first call belongs before other threads start. A GetInstance after the destruction makes a new
// manager on which Init has not run.
ZebPlayerManager *g_manager = nullptr;

// The middleware keeps pointers to these texts until the process ends, so they are never freed.
const char *g_dataPathUtf8 = nullptr;
const char *g_databasePathUtf8 = nullptr;

const char kAppFolder[] = "Brivo Vidlet Player";
const char kUpdateXmlName[] = "updateTVPlayer.xml";

QString withSeparator(const QString &path) {
    return path.endsWith(QDir::separator()) ? path : path + QDir::separator();
}

// Copies because the array from toUtf8 dies with the statement. Each call allocates anew, so
// callers store the result in a static and test that first.
const char *keepUtf8(const QString &text) { return qstrdup(text.toUtf8().constData()); }

struct OsdLanguage {
    const char *translation;
    const char *key;
};

// The row number is the index SetOSDLanguage takes, and its bounds are a literal 4: a new row
// needs them raised, and reordering changes what an index means.
const OsdLanguage kOsdLanguages[] = {
    {"zebplayer_de.qm", "OSDDeutschChecked"},
    {"zebplayer_en.qm", "OSDEnglishChecked"},
    {"zebplayer_cs.qm", "OSDCzechChecked"},
    {"zebplayer_sk.qm", "OSDSlovakiaChecked"},
};

// A style sheet's bytes as UTF-8 up to the first NUL; empty when it does not open.
QString readStyleSheet(const QString &skinPath, const char *name) {
    QFile file(skinPath + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("can't open %s !", name);
        return QString();
    }
    const QByteArray bytes = file.readAll();
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

}  // namespace

ZebPlayerManager *ZebPlayerManager::GetInstance() {
    if (!g_manager) g_manager = new ZebPlayerManager();
    return g_manager;
}

void ZebPlayerManager::DestroyInstance() {
    delete g_manager;
    g_manager = nullptr;
}

ZebPlayerManager::ZebPlayerManager() : m_translator(new QTranslator()) {}

ZebPlayerManager::~ZebPlayerManager() {
    // Written before ClearDeletePlayList, or the deleted list would be saved empty. Without the
    // change flag both files stay as they are.
    if (m_playListChanged) {
        SaveCustomPlayList();
        SaveDeletePlayList();
    }
    ClearDeletePlayList();
    // Takes the names from ChnanelListDataBase, so it must come before that instance is destroyed.
    SaveChannelListName();
    // Deleting the translator takes it off the application.
    delete m_translator;
    m_translator = nullptr;
    UcamTask_Cancel();
    ChnanelListDataBase::DestroyInstance();
}

// InitLizepath must come first, as later steps read its paths. InitLizeConfig opens the settings
// in which ReadChannelListName looks up the current list, and the list database must exist before
// names go into it. The removals come before the lists are read, so leftovers of a former run are
// dealt with by then.
void ZebPlayerManager::Init() {
    InitLizepath();
    InitLizeSkin();
    InitLizeFont();
    InitLizeDataPath();
    InitLizeConfig();
    InitLizeVersion();
    InitLizePreferencesPath();
    InitLizeChannelLogo();
    InitLizeChannelOrder();
    RemoveScanFolders();
    RemoveLeftoverListSaves();
    ChnanelListDataBase::CreateInstance();
    ReadChannelListName();
}

void ZebPlayerManager::InitLizepath() {
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qDebug() << appData;
    m_appDataPath = withSeparator(ConvertSeparator(appData));
    // Kept unresolved: inside the bundle this is the MacOS folder followed by "../".
    m_contentsPath = withSeparator(ConvertSeparator(QDir(QCoreApplication::applicationDirPath()).absolutePath())) +
                     QStringLiteral("../");
}

void ZebPlayerManager::InitLizeDataPath() {
    MW_SetFilePath(GetDataPathUtf8());
    KS_SetPrintFilePath(GetDataPathUtf8());
    const QDir data(QDir::fromNativeSeparators(GetDataPath()));
    if (!data.exists(QStringLiteral("SqliteDateBase"))) data.mkdir(QStringLiteral("SqliteDateBase"));
    if (!g_databasePathUtf8) {
        const QString database = ConvertSeparator(QDir::fromNativeSeparators(GetDataPath() + "SqliteDateBase/"));
        g_databasePathUtf8 = keepUtf8(database);
    }
    DB_SetDatabaseFilePath(g_databasePathUtf8);
}

void ZebPlayerManager::InitLizeConfig() {
    const QString data = QDir::fromNativeSeparators(GetDataPath());
    const QDir dir(data);
    if (!dir.exists(QStringLiteral("Configure"))) dir.mkdir(QStringLiteral("Configure"));
    Settings::Open(data + QStringLiteral("Configure/Config.ini"));
}

// Two steps up from the program's folder is the bundle: X.app/Contents/MacOS/../../ is X.app, to
// which the reader adds Contents/Info.plist.
void ZebPlayerManager::InitLizeVersion() { m_appVersion = ReadBundleVersion(m_contentsPath + QStringLiteral("../")); }

// There is no ~/Library/Preferences here: the lists live in the user's configuration folder.
void ZebPlayerManager::InitLizePreferencesPath() {
    m_preferencesPath = withSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString ZebPlayerManager::GetAppPath() const { return m_contentsPath; }

// Makes a missing data folder on every call, so callers need only create single subfolders with
// mkdir.
QString ZebPlayerManager::GetDataPath() const {
    const QString path = m_appDataPath + QLatin1String(kAppFolder);
    if (!QDir(path).exists()) QDir().mkpath(path);
    return ConvertSeparator(path) + QDir::separator();
}

QString ZebPlayerManager::GetSkinPath() const { return ConvertSeparator(m_contentsPath + QStringLiteral("Resources\\skin\\")); }

QString ZebPlayerManager::GetLanguagePath() const { return ConvertSeparator(m_contentsPath + QStringLiteral("Language\\")); }

QString ZebPlayerManager::GetHtmlPath() const { return ConvertSeparator(m_contentsPath + QStringLiteral("Resources\\html-de\\")); }

QString ZebPlayerManager::GetResourcesPath() const { return ConvertSeparator(m_contentsPath + QStringLiteral("Resources\\")); }

QString ZebPlayerManager::GetChannelListPath() const {
    const QString path = QDir::fromNativeSeparators(GetDataPath()) + QStringLiteral("ChannelList");
    if (!QDir(path).exists()) QDir().mkpath(path);
    return ConvertSeparator(path) + QDir::separator();
}

const char *ZebPlayerManager::GetDataPathUtf8() const {
    // Must not run before InitLizepath: the first result is kept, so a path built from an empty
    // m_appDataPath would stay for the whole process.
    if (!g_dataPathUtf8) g_dataPathUtf8 = keepUtf8(GetDataPath());
    return g_dataPathUtf8;
}

void ZebPlayerManager::SetTestServer(const QString &server) { m_testServer = server; }

// Chosen anew on each call: a server set with SetTestServer wins, then the environment variable,
// then the built-in address.
QString ZebPlayerManager::GetUpdateXmlUrl() {
    // The update server's address is a setting of the environment too: tests keep it on loopback.
    const QString server =
        m_testServer.isEmpty() ? qEnvironmentVariable("ZEB_UPDATE_SERVER") : m_testServer;
    if (!server.isEmpty()) {
        const QString address = server.endsWith(QLatin1Char('/'))
                                    ? server + QLatin1String(kUpdateXmlName)
                                    : server + QLatin1Char('/') + QLatin1String(kUpdateXmlName);
        m_updateXmlUrl = QUrl::fromUserInput(address).toString();
    } else {
        m_updateXmlUrl = QStringLiteral(ZEB_UPDATE_XML_URL);
    }
    return m_updateXmlUrl;
}

QString ZebPlayerManager::GetWebSiteUrl() {
    m_webSiteUrl = QStringLiteral(ZEB_WEBSITE_URL);
    return m_webSiteUrl;
}

QString ZebPlayerManager::GetAppVersion() const { return m_appVersion; }

// Also replaces what GetAppVersion returns, even when the path is another bundle's. If the list
// cannot be read the result is empty but the stored version stays; a list without the key stores
// an empty one.
QString ZebPlayerManager::ReadBundleVersion(const QString &bundlePath) {
    const std::optional<QString> version = ReadInfoPlistVersion(bundlePath);
    if (!version) return QString();
    m_appVersion = *version;
    return *version;
}

std::optional<QString> ZebPlayerManager::ReadInfoPlistVersion(const QString &bundlePath) {
    QFile file(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    const QString text = stream.readAll();
    file.close();

    QDomDocument document;
    if (!document.setContent(text)) return std::nullopt;
    const QDomElement root = document.documentElement();
    if (root.tagName().compare(QLatin1String("plist"), Qt::CaseInsensitive) != 0) return std::nullopt;
    const QDomElement dict = root.firstChildElement(QStringLiteral("dict"));
    if (dict.isNull()) return std::nullopt;

    QString version;
    // A value is the sibling right after its key: a key CFBundleVersion followed by a string 2.1
    // gives 2.1, and a key with no element after it gives an empty version. Only direct children
    // of the top dict are looked at, so the same key in a nested dict does not count.
    for (QDomNode node = dict.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (!element.isNull() && element.tagName().compare(QLatin1String("key"), Qt::CaseInsensitive) == 0 &&
            element.text().compare(QLatin1String("CFBundleVersion"), Qt::CaseInsensitive) == 0) {
            version = node.nextSibling().toElement().text();
            break;
        }
    }
    return version;
}

QString ZebPlayerManager::GetSystemManufacturer() const { return m_systemManufacturer; }

QString ZebPlayerManager::GetSystemModel() const { return m_systemModel; }

QString ZebPlayerManager::GetCurrentChannelList() const { return m_currentChannelList; }

void ZebPlayerManager::SetPlayListChanged(bool changed) { m_playListChanged = changed; }

void ZebPlayerManager::ClearDeletePlayList() {
    PlayListDataBase *deleted = PlayListDataBase::GetDeletePlayList();
    // Goes from the last index down, so a removal does not shift the entries still to come.
    for (int i = deleted->GetCount() - 1; i >= 0; --i) deleted->DeleteNodeAndContent(i);
    deleted->ClearNode();
}

void ZebPlayerManager::InitLizeSkin() {
    const QString skin = QDir::fromNativeSeparators(GetSkinPath());
    m_iconStyle = readStyleSheet(skin, "iconStyle.qss");
    m_colorStyle = readStyleSheet(skin, "colorStyle.qss");
    m_fontStyle = readStyleSheet(skin, "fontStyle.qss");
    m_layoutStyle = readStyleSheet(skin, "layoutStyle.qss");
}

void ZebPlayerManager::InitLizeFont() {
    const QString contents = QDir::fromNativeSeparators(m_contentsPath);
    for (const char *name : {"Fonts/segoeui.ttf", "Fonts/segoeuib.ttf", "Fonts/segoeuil.ttf"}) {
        QFontDatabase::addApplicationFont(contents + QLatin1String(name));
    }
}

// arg puts the Contents folder in place of the sheet's place marker; only the color and icon
// sheets get this, the other two are returned as read.
QString ZebPlayerManager::GetColorStyle() const { return m_colorStyle.arg(QDir::fromNativeSeparators(m_contentsPath)); }

QString ZebPlayerManager::GetFontStyle() const { return m_fontStyle; }

QString ZebPlayerManager::GetIconStyle() const { return m_iconStyle.arg(QDir::fromNativeSeparators(m_contentsPath)); }

QString ZebPlayerManager::GetLayoutStyle() const { return m_layoutStyle; }

void ZebPlayerManager::SetOSDLanguage(int language) {
    const QString folder = GetLanguagePath();
    if (language >= 0 && language < 4) {
        // load drops the former texts even when the new file is missing; the translator is then
        // empty, which the last check relies on.
        m_translator->load(folder + QLatin1String(kOsdLanguages[language].translation));
        QSettings *settings = Settings::Get();
        if (settings) {
            settings->beginGroup(QStringLiteral("OSDLanguageSetting"));
            // Exactly one key is true, so the former choice is cleared: index 2 writes false,
            // false, true, false.
            for (int i = 0; i < 4; ++i) settings->setValue(QLatin1String(kOsdLanguages[i].key), i == language);
            settings->endGroup();
            Settings::Sync();
        }
        // Set before the install, which sends LanguageChange at once, so a handler asking
        // GetOSDLanguage gets the new index.
        m_osdLanguage = language;
    }
    QCoreApplication::installTranslator(m_translator);
    // Qt announces only a translator that holds translations; without its file the chosen language
    // shows the texts as written, and the views must still set theirs again.
    if (language >= 0 && language < 4 && m_translator->isEmpty()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }
}

int ZebPlayerManager::GetOSDLanguage() const { return m_osdLanguage; }

void ZebPlayerManager::InitLizeChannelLogo() {
    for (std::size_t i = 0; i < kChannelLogoRowCount; ++i) {
        m_channelLogo.insert(QString::fromUtf8(kChannelLogoRows[i].name).toLower(),
                             QString::fromUtf8(kChannelLogoRows[i].logo));
    }
}

// Keyed by number, so of two rows with the same number the later one stays.
void ZebPlayerManager::InitLizeChannelOrder() {
    for (std::size_t i = 0; i < kChannelOrderRowCount; ++i) {
        m_channelOrder.insert(static_cast<int>(kChannelOrderRows[i].order),
                              QString::fromUtf8(kChannelOrderRows[i].name).toLower());
    }
}

QString ZebPlayerManager::GetChannelLogo(const char *name) const {
    return m_channelLogo.value(DvbStringToQString(name).toLower(), QStringLiteral("DefaultLogo.png"));
}

QString ZebPlayerManager::GetChannelLogo(const char *name, int length) const {
    return m_channelLogo.value(DvbStringToQString(name, length).toLower(), QStringLiteral("DefaultLogo.png"));
}

int ZebPlayerManager::GetChannelDefaultOrder(const char *name) const {
    // Searches by value, so it walks the table instead of hashing; a name not in it gives -1.
    return m_channelOrder.key(DvbStringToQString(name).toLower(), -1);
}
