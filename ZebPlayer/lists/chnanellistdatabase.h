#pragma once
// The named channel lists: list name to the folder the list is stored in, in ascending order of
// the name's UTF-16 code units. One process-wide instance, made by the application manager's Init
// and destroyed by its destructor. Main thread only.

#include <QMap>
#include <QObject>
#include <QString>

class ChnanelListDataBase : public QObject {
    Q_OBJECT

public:
    using ChannelListMap = QMap<QString, QString>;

    // The name a scan result is saved under when the user gave none; never offered for loading.
    static constexpr char kUnnamedListName[] = "62EE7954-1EF0-4D97-9E37-2704E3C12DAA";

    ~ChnanelListDataBase() override;

    static void CreateInstance();
    static ChnanelListDataBase *GetInstance();
    static void DestroyInstance();

    // An existing name gets the new folder.
    void InsertChannelList(const QString &name, const QString &path);
    int RemoveChannelList(const QString &name);
    QString GetChannelListPath(const QString &name) const;
    // The first name, in name order, whose folder is exactly `path`.
    QString GetChannelListName(const QString &path) const;
    void ClearChannelList();
    bool IsEmpty() const;
    int GetCount() const;
    bool IsChannelListExist(const QString &name) const;
    ChannelListMap GetChannelListMap() const;

private:
    ChnanelListDataBase();

    ChannelListMap m_lists;
};
