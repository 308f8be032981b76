/*
 * Keeps one application-wide table that maps channel list names to paths. GetInstance makes the
 * object on demand, while CreateInstance and DestroyInstance delete the current one, so its
 * entries are lost and pointers fetched earlier must not be used again.
 */
#include "chnanellistdatabase.h"

namespace {

ChnanelListDataBase *g_channelLists = nullptr;

}  // namespace

ChnanelListDataBase::ChnanelListDataBase() : QObject(nullptr) {}

ChnanelListDataBase::~ChnanelListDataBase() = default;

void ChnanelListDataBase::CreateInstance() {
    delete g_channelLists;
    g_channelLists = new ChnanelListDataBase();
}

ChnanelListDataBase *ChnanelListDataBase::GetInstance() {
    if (!g_channelLists) g_channelLists = new ChnanelListDataBase();
    return g_channelLists;
}

void ChnanelListDataBase::DestroyInstance() {
    delete g_channelLists;
    g_channelLists = nullptr;
}

void ChnanelListDataBase::InsertChannelList(const QString &name, const QString &path) { m_lists.insert(name, path); }

int ChnanelListDataBase::RemoveChannelList(const QString &name) { return m_lists.remove(name); }

QString ChnanelListDataBase::GetChannelListPath(const QString &name) const { return m_lists.value(name); }

// Searches by value, so it walks the entries one by one. If two names share a path, the first one
// met is returned; an unknown path gives an empty string.
QString ChnanelListDataBase::GetChannelListName(const QString &path) const {
    for (auto it = m_lists.cbegin(); it != m_lists.cend(); ++it) {
        if (it.value() == path) return it.key();
    }
    return QString();
}

void ChnanelListDataBase::ClearChannelList() { m_lists.clear(); }

bool ChnanelListDataBase::IsEmpty() const { return m_lists.isEmpty(); }

int ChnanelListDataBase::GetCount() const { return m_lists.size(); }

bool ChnanelListDataBase::IsChannelListExist(const QString &name) const { return m_lists.contains(name); }

ChnanelListDataBase::ChannelListMap ChnanelListDataBase::GetChannelListMap() const { return m_lists; }
