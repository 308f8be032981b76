#pragma once
// The application's process-wide manager: composes the program's folders and hands the data
// folders to the middleware, opens the settings file, loads the skin, fonts and translations,
// holds the built-in channel tables, the update addresses and the per-user preference lists.
// Created and initialised once on the main thread at start, before any other thread exists;
// afterwards only the EPG search worker reads it (the channel tables), without a lock.

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class QTranslator;

class ZebPlayerManager : public QObject {
    Q_OBJECT

public:
    static ZebPlayerManager *GetInstance();
    static void DestroyInstance();
    ~ZebPlayerManager() override;

    void Init();

    // The folders a search from the wizard scans into while a list is in use start with this; no
    // list names them, and a start removes what a former run left.
    static constexpr const char *kScanFolderPrefix = "scan_";

    // Folders. Every one but the Contents folder ends with a separator.
    QString GetAppPath() const;
    QString GetDataPath() const;
    QString GetSkinPath() const;
    QString GetLanguagePath() const;
    QString GetHtmlPath() const;
    QString GetResourcesPath() const;
    QString GetChannelListPath() const;
    // The data folder as it was at the first call, in a buffer that lives as long as the process:
    // the middleware keeps the pointer.
    const char *GetDataPathUtf8() const;

    void SetTestServer(const QString &server);
    QString GetUpdateXmlUrl();
    QString GetWebSiteUrl();
    QString GetAppVersion() const;
    QString ReadBundleVersion(const QString &bundlePath);
    // "CFBundleVersion" of the bundle's Contents/Info.plist (empty when the list has no such key);
    // none when the list is missing, unreadable, not a property list or without "dict".
    static std::optional<QString> ReadInfoPlistVersion(const QString &bundlePath);
    QString GetSystemManufacturer() const;
    QString GetSystemModel() const;
    QString GetCurrentChannelList() const;
    void SetPlayListChanged(bool changed);
    // Empties the deleted list, releasing its entries.
    void ClearDeletePlayList();

    // Named channel lists: "Configure/ChannelListName.json" and the current list's folder. The read
    // finds a folder stored as absolute also by its name below today's "ChannelList", takes the
    // list folder written last when the settings name none that is usable, and keeps the list in
    // use named. Saves are true when the file was written whole.
    void ReadChannelListName();
    bool SaveChannelListName();
    // Written to the settings file at once.
    void SetCurrentChannelList(const QString &path);
    // The folder below today's "ChannelList" that a stored folder text names; empty when none.
    QString FindChannelListFolder(const QString &stored) const;

    // The custom list ("CustomPlayList.json" with its names file "CustomPlayList.data") and the
    // deleted list ("DeletePlayList.json") in the current channel list's folder. A read appends to
    // the list: of a damaged file the records before the damage. The callers hold g_PlayListMutex.
    bool SaveCustomPlayList();
    bool SaveDeletePlayList();
    void ReadCustomPlayList();
    void ReadDeletePlayList();
    // What the last ReadCustomPlayList found. Missing or damaged, the list is to be completed from
    // the service list as the first save builds it; with CustomNamesLost the names read may be
    // wrong and are to be taken from the service list.
    enum class StoredList { Whole, Missing, Damaged };
    StoredList LastCustomListRead() const;
    bool CustomNamesLost() const;

    // Skin, fonts and on-screen language.
    void InitLizeSkin();
    void InitLizeFont();
    QString GetColorStyle() const;
    QString GetFontStyle() const;
    QString GetIconStyle() const;
    QString GetLayoutStyle() const;
    // 0 German, 1 English, 2 Czech, 3 Slovak; any other index only installs the translator again.
    void SetOSDLanguage(int language);
    int GetOSDLanguage() const;

    // Built-in channel tables; names are DVB text as the service records carry them.
    void InitLizeChannelLogo();
    void InitLizeChannelOrder();
    QString GetChannelLogo(const char *name) const;
    QString GetChannelLogo(const char *name, int length) const;
    int GetChannelDefaultOrder(const char *name) const;

    // Per-user preference lists; every write is on disk when the call returns.
    void SetPlayerRegectUpdate(int times);
    int GetPlayerRegectUpdate() const;
    void SetDeviceRegectUpdate(const QString &deviceId, int times);
    int GetDeviceRegectUpdate(const QString &deviceId) const;
    void SetPlayerUpdateAtStart(bool atStart);
    bool GetPlayerUpdateAtStart() const;
    void SetStickUpdateAtStart(bool atStart);
    bool GetStickUpdateAtStart() const;
    void SetPlayerUpdateAvailableTime(const QString &date);
    QString GetPlayerUpdateAvailableTime() const;
    void SetDeviceUpdateAvailableTime(const QString &date);
    QString GetDeviceUpdateAvailableTime() const;
    void SetInitalState(bool initial);
    bool GetInitalState() const;
    void SetAutoSearch(bool autoSearch);
    bool GetAutoSearch() const;

private:
    friend class TestZebPlayerManager;

    ZebPlayerManager();

    void InitLizepath();
    void InitLizeDataPath();
    void InitLizeConfig();
    void InitLizeVersion();
    void InitLizePreferencesPath();

    QString PreferenceFile(const char *name) const;
    QString ChannelListNameFile() const;
    // The "ChannelList" folder, not made when missing.
    QString ChannelListBase() const;
    // The folder of the list in use, from the stored text or, failing that, from what is on disk.
    QString ListInUse(const QString &stored) const;
    // What saves killed in a former run left beside the list files.
    void RemoveLeftoverListSaves() const;
    void RemoveScanFolders() const;
    // The current channel list's folder with one trailing "/"; empty (with one line on the log)
    // before a list was saved or loaded.
    QString ListFolder() const;

    QString m_contentsPath;
    QString m_appDataPath;
    QString m_preferencesPath;
    QString m_updateXmlUrl;
    QString m_webSiteUrl;
    QString m_colorStyle;
    QString m_fontStyle;
    QString m_iconStyle;
    QString m_layoutStyle;
    QString m_appVersion;
    QString m_systemManufacturer;
    QString m_systemModel;
    QString m_testServer;
    QString m_currentChannelList;
    bool m_playListChanged = false;
    StoredList m_customListRead = StoredList::Whole;
    bool m_customNamesLost = false;
    QTranslator *m_translator = nullptr;
    int m_osdLanguage = 0;
    QHash<QString, QString> m_channelLogo;
    QHash<int, QString> m_channelOrder;
};
