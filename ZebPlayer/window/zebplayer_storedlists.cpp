// The main window's share in keeping the user's lists through damage and a full disk. A load reads
// the stored lists first, without their entries that lost the service record; a service list file
// that lost services they hold is written again from them and loaded anew; a custom list whose file
// was missing or damaged is completed from the service list as the first save builds it, its names
// taken from there when they were lost; a load that gives no list at all offers the channel search.
// A save that fails is told on screen and tried again at close. Everything here runs on the main
// thread; the play-list mutex is taken around every walk of the lists.

#include "zebplayer.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

#include "channel.h"
#include "initialview.h"
#include "keptfiles.h"
#include "messagebox.h"
#include "zebplayermanager.h"

namespace {

const char kServiceListFile[] = "channellist.txt";

QString currentListFolder() {
    return ZebPlayer::CheckedChannelListFolder(ZebPlayerManager::GetInstance()->GetCurrentChannelList());
}

bool inServiceList(const service_info_t &service) {
    const u32 count = CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL);
    for (u32 i = 0; i < count; ++i) {
        service_info_t known{};
        if (CHANNEL_GetServiceInfoFromListByIndex(&known, static_cast<u16>(i)) != 0) continue;
        const dvb_service_t &a = known.m_stService;
        const dvb_service_t &b = service.m_stService;
        if (a.m_dwNetId == b.m_dwNetId && a.m_dwTsId == b.m_dwTsId && a.m_dwServiceId == b.m_dwServiceId &&
            a.m_dwFrqn == b.m_dwFrqn) {
            return true;
        }
    }
    return false;
}

// Takes out the entries without a service record (records damaged in the file): every user of the
// lists plays and compares their service. The number taken out.
int dropRecordless(PlayListDataBase *list) {
    int dropped = 0;
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        const PlaylistItemInfo *entry = list->GetItemInfo(i);
        if (entry && entry->pServiceInfo) continue;
        list->DeleteNodeAndContent(i);
        ++dropped;
    }
    return dropped;
}

bool writeServiceList(const QString &folder) {
    const QByteArray bytes = QDir::fromNativeSeparators(folder).toUtf8();
    return CHANNEL_SaveAllServiceInfoToFile(bytes.constData(), static_cast<u16>(qMin(bytes.size(), 0xFFFF))) == 0;
}

}  // namespace

void ZebPlayer::ReadStoredLists() {
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    // The read adds to the lists: what a rebuild during a search put there must not join them.
    ClearAllPlayLists();
    int customDropped = 0;
    int deletedDropped = 0;
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        manager->ReadCustomPlayList();
        manager->ReadDeletePlayList();
        customDropped = dropRecordless(m_pCustomList);
        deletedDropped = dropRecordless(m_pDeleteList);
    }
    if (customDropped + deletedDropped > 0) {
        qWarning("%d entries of the custom list and %d of the deleted list had no service record: left out",
                 customDropped, deletedDropped);
    }
    m_bStoredListsInMemory = true;
    // An empty list seen before this read does not make the next scan replace the one just read.
    m_bCustomListPending = false;
    m_bTakeNamesFromServices = manager->CustomNamesLost();
    // A custom list that lost entries is completed from the service list, as a damaged one is.
    m_bAddMissingServices = manager->LastCustomListRead() != ZebPlayerManager::StoredList::Whole || customDropped > 0;
    m_bCompleteCustomList = m_bAddMissingServices || m_bTakeNamesFromServices;
    m_bServiceListRestored = false;
    const QString folder = currentListFolder();
    if (folder.isEmpty()) return;
    // Without its service list file the middleware loads nothing and says nothing: the file is
    // written from the stored lists before the load.
    const QString file = QDir(QDir::fromNativeSeparators(folder)).filePath(QLatin1String(kServiceListFile));
    const QFileInfo info(file);
    if (info.isFile()) return;
    if (info.exists() || info.isSymLink()) KeepDamagedFile(file, QStringLiteral("not a regular file"));
    // The load that follows empties the middleware's list as well; what it holds now is another
    // folder's.
    CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL);
    RestoreServiceListFile();
}

bool ZebPlayer::RestoreServiceListFile() {
    const QString folder = currentListFolder();
    if (m_bServiceListRestored || folder.isEmpty()) return false;
    int lost = 0;
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        for (PlayListDataBase *list : {m_pCustomList, m_pDeleteList}) {
            for (int i = 0; i < list->GetCount(); ++i) {
                const PlaylistItemInfo *entry = list->GetItemInfo(i);
                if (!entry || !entry->pServiceInfo || inServiceList(*entry->pServiceInfo)) continue;
                CHANNEL_UpdateServiceInfoToList(entry->pServiceInfo, SERVICE_LIST_ORIGINAL);
                ++lost;
            }
        }
    }
    if (lost == 0) return false;
    m_bServiceListRestored = true;
    const bool written = writeServiceList(folder);
    qWarning("the service list of %s lacked %d services of the stored lists: %s", qUtf8Printable(folder), lost,
             written ? "written again from them" : "they could not be written");
    if (!written) return false;
    SendLoadChannelList(folder);
    return true;
}

// Called with g_PlayListMutex held, the all-services list built and sorted.
void ZebPlayer::CompleteCustomPlayList() {
    int added = 0;
    for (int i = 0; m_bAddMissingServices && i < m_pAllServiceList->GetCount(); ++i) {
        PlaylistItemInfo *service = m_pAllServiceList->GetItemInfo(i);
        if (m_pCustomList->IsNodeExist(service) || m_pDeleteList->IsNodeExist(service)) continue;
        m_pCustomList->AddNode(NewEntry(*service->pServiceInfo));
        ++added;
    }
    int renamed = 0;
    if (m_bTakeNamesFromServices) {
        for (int i = 0; i < m_pCustomList->GetCount(); ++i) {
            PlaylistItemInfo *entry = m_pCustomList->GetItemInfo(i);
            const int found = m_pAllServiceList->GetNodeIndex(entry);
            if (found < 0) continue;
            const service_info_t &fresh = *m_pAllServiceList->GetItemInfo(found)->pServiceInfo;
            TakeChannelName(entry, fresh);
            std::memcpy(entry->pServiceInfo->m_pbServiceName, fresh.m_pbServiceName, SERVICE_NAME_MAX);
            entry->pServiceInfo->m_bSerNameLen = fresh.m_bSerNameLen;
            ++renamed;
        }
    }
    m_bTakeNamesFromServices = false;
    m_bAddMissingServices = false;
    qWarning("custom list completed from the service list: %d services added, %d names taken again", added, renamed);
}

void ZebPlayer::OfferScanWhenNothingLoaded() {
    if (m_pAllServiceList->GetCount() > 0 || m_pCustomList->GetCount() > 0) return;
    if (!OverlayShown(m_pInitialView) || m_pInitialView->GetCurrentPage() != InitialView::kGetStartPage) return;
    qWarning("no channel list could be loaded from %s: the channel search is offered",
             qUtf8Printable(ZebPlayerManager::GetInstance()->GetCurrentChannelList()));
    WelcomeGetStart.stop();
    m_pInitialView->ShowPage(InitialView::kWelcomePage);
}

bool ZebPlayer::SaveStoredLists() {
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    if (manager->GetCurrentChannelList().isEmpty()) return true;
    if (!m_bStoredListsInMemory) {
        // A rebuild during a search (a late report of a load or an update) holds the search's
        // emptied lists, not those of the list in use: its files stay as they are.
        qWarning("the lists in memory are not those of %s: not saved there",
                 qUtf8Printable(manager->GetCurrentChannelList()));
        return true;
    }
    const bool custom = manager->SaveCustomPlayList();
    const bool deleted = manager->SaveDeletePlayList();
    if (custom && deleted) return true;
    ReportSaveFailure();
    return false;
}

bool ZebPlayer::SaveServiceListAndNames() {
    const QString folder = currentListFolder();
    const bool services = folder.isEmpty() || writeServiceList(folder);
    return ZebPlayerManager::GetInstance()->SaveChannelListName() && services;
}

void ZebPlayer::ReportSaveFailure() {
    m_bSavePending = true;
    // The manager writes the custom and deleted lists again at exit.
    ZebPlayerManager::GetInstance()->SetPlayListChanged(true);
    if (!SaveFailedBox) {
        SaveFailedBox = new UIMessageBox(this);
        SaveFailedBox->setObjectName(QStringLiteral("SaveFailedBox"));
        SaveFailedBox->setWindowModality(Qt::NonModal);
        SaveFailedBox->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        SaveFailedBox->SetButtonPage(1);
        SetSaveFailedTexts();
    }
    if (SaveFailedBox->isVisible()) return;
    qWarning("the channel list could not be saved: told on screen, tried again at close");
    SaveFailedBox->show();
    SaveFailedBox->raise();
}

void ZebPlayer::SetSaveFailedTexts() {
    SaveFailedBox->SetLanguageTexts();
    SaveFailedBox->SetTitle(tr("Warning"));
    SaveFailedBox->SetContent(
        tr("The channel list could not be saved. Please free some disk space: it is saved again when the program "
           "closes."));
}

void ZebPlayer::RetryFailedSaves() {
    if (!m_bSavePending) return;
    m_bSavePending = !SaveServiceListAndNames();
    qWarning("the channel list saved again at close: %s", m_bSavePending ? "failed again" : "done");
}
