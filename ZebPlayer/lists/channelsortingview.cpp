/*
 * Runs the page that edits the custom channel list by drag and drop. The list widgets report drags
 * as row numbers joined by '|', and three slots parse them and change the database lists and the
 * right column together. A row number doubles as an index into the matching database list, so
 * widget and list must keep the same order. Custom entries are copies made by CopyEntry; the shown
 * list is handed the same pointers while sorting is active, whereas the deleted list gets copies
 * of its own.
 */
#include "channelsortingview.h"

#include <QEvent>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "customchannellist.h"
#include "dvbtext.h"
#include "ks_task.h"
#include "originalchannellist.h"
#include "settings.h"
#include "ui_channelsortingview.h"

namespace {

const QLatin1String kSettingsGroup("ChannelSorting");
const QLatin1String kActivateKey("Activate");
constexpr QChar kRowSeparator = QLatin1Char('|');

// The decimal numbers of the parts; a part that is no number is left out.
QList<int> numbersOf(const QStringList &parts) {
    QList<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (ok) numbers << number;
    }
    return numbers;
}

// The rows that name an entry of a list of `count`, ascending, each once.
QList<int> rowsWithin(QList<int> rows, int count) {
    // The sort must come before unique, which drops only neighbouring duplicates: {4, 1, 4, 9, -1}
    // with count 5 becomes {1, 4}.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int row) { return row < 0 || row >= count; }),
               rows.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

char *mallocCopy(const char *text, size_t length) {
    // One byte more than the text, so 5 characters take 6 bytes and the last stays zero as
    // terminator.
    auto *copy = static_cast<char *>(KS_Malloc(static_cast<int>(length + 1)));
    if (!copy) return nullptr;
    std::memset(copy, 0, length + 1);
    std::memcpy(copy, text, length);
    return copy;
}

}  // namespace

ChannelSortingView::ChannelSortingView(QWidget *parent) : QWidget(parent), ui(new Ui::ChannelSortingView) {
    ui->setupUi(this);
    m_pCurrentList = PlayListDataBase::GetCurrentPlayList();
    m_pAllServiceList = PlayListDataBase::GetAllServicePlayList();
    m_pCustomList = PlayListDataBase::GetCustomPlayList();
    m_pDeleteList = PlayListDataBase::GetDeletePlayList();
    // The skin gives the page its colour by object name.
    setAttribute(Qt::WA_StyledBackground, true);
    setAttribute(Qt::WA_NoMousePropagation, true);
    // Closing the page deletes it, and the destructor then saves the switch, so no pointer to the
    // page may be used after that.
    setAttribute(Qt::WA_DeleteOnClose, true);
    ui->YesRadioButton->setChecked(true);
    ui->OriginalListWidget->setFocusPolicy(Qt::NoFocus);
    ui->CustomListWidget->setFocusPolicy(Qt::NoFocus);
    ui->YesRadioButton->hide();
    ui->NoRadioButton->hide();
    ui->ChannelSortingLabel->hide();
    RestoreSettings();
    RetranslateTexts();
    // After the restore, so that its toggles reach no one.
    connect(ui->NoRadioButton, &QRadioButton::toggled, this, &ChannelSortingView::ChannelSortingNoRadioButtonToggled);
    connect(ui->YesRadioButton, &QRadioButton::toggled, this, &ChannelSortingView::ChannelSortingYesRadioButtonToggled);
    CustomChannelList *custom = ui->CustomListWidget;
    connect(custom, &CustomChannelList::DropItemFromOriSig, this, &ChannelSortingView::DragItemFromOriToCustom);
    connect(custom, &CustomChannelList::CustomItemsMoveSig, this, &ChannelSortingView::CustomItemsMove);
    connect(custom, &CustomChannelList::CustomItemsDragOutSig, this, &ChannelSortingView::CustomItemsDragOutSlot);
}

ChannelSortingView::~ChannelSortingView() { SaveSettings(); }

void ChannelSortingView::RestoreSettings() {
    Settings::BeginGroup(kSettingsGroup);
    const QVariant activate = Settings::Value(kActivateKey);
    Settings::EndGroup();
    // A key that was never stored yields an invalid QVariant, which counts as active; only a
    // stored value that reads as false switches sorting off.
    m_bSortingActive = !activate.isValid() || activate.toBool();
    (m_bSortingActive ? ui->YesRadioButton : ui->NoRadioButton)->setChecked(true);
}

void ChannelSortingView::SaveSettings() {
    Settings::BeginGroup(kSettingsGroup);
    Settings::SetValue(kActivateKey, ui->YesRadioButton->isChecked());
    Settings::EndGroup();
}

void ChannelSortingView::RetranslateTexts() {
    ui->ChannelSortingLabel->setText(tr("Activate Channel Sorting"));
    ui->NoRadioButton->setText(tr("NO"));
    ui->YesRadioButton->setText(tr("YES"));
    ui->OriginalChannelListLabel->setText(tr("Original Channel List"));
    ui->CustomChannelLabel->setText(tr("Custom Channel List"));
}

void ChannelSortingView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi puts the form's own texts back, so RetranslateTexts has to run after it.
        ui->retranslateUi(this);
        RetranslateTexts();
    }
    QWidget::changeEvent(event);
}

OriginalChannelList *ChannelSortingView::OriginalList() const { return ui->OriginalListWidget; }

CustomChannelList *ChannelSortingView::CustomList() const { return ui->CustomListWidget; }

void ChannelSortingView::ForgetDrags() {
    ui->OriginalListWidget->ForgetDrag();
    ui->CustomListWidget->ForgetDrag();
}

// Row i shows entry i of the all-service list; DragItemFromOriToCustom relies on this when it
// turns dragged row numbers into entries.
void ChannelSortingView::RefreshOriginalList() {
    ClearOriginalList();
    for (int i = 0; i < m_pAllServiceList->GetCount(); ++i) {
        const PlaylistItemInfo *entry = m_pAllServiceList->GetItemInfo(i);
        ui->OriginalListWidget->AddItem(entry->pChannelsItem, entry->pServiceInfo);
    }
}

void ChannelSortingView::ClearOriginalList() {
    ForgetDrags();
    ui->OriginalListWidget->ClearItems();
}

void ChannelSortingView::RefreshCustomList() {
    ClearCustomList();
    for (int i = 0; i < m_pCustomList->GetCount(); ++i) {
        const PlaylistItemInfo *entry = m_pCustomList->GetItemInfo(i);
        ui->CustomListWidget->AddItem(entry->pChannelsItem, entry->pServiceInfo);
    }
}

void ChannelSortingView::ClearCustomList() {
    ForgetDrags();
    ui->CustomListWidget->ClearItems();
}

bool ChannelSortingView::IsInCustomList(PlaylistItemInfo *entry) const { return m_pCustomList->IsNodeExist(entry); }

PlaylistItemInfo *ChannelSortingView::CopyEntry(const PlaylistItemInfo &source) {
    if (!source.pServiceInfo) return nullptr;
    auto *service = new service_info_t{};
    std::memcpy(service, source.pServiceInfo, sizeof(service_info_t));
    auto *channel = new ChannelsItem{};
    channel->eventName = SharedEmptyText();
    channel->startTimeChr = SharedEmptyText();
    channel->endTimeChr = SharedEmptyText();
    const char *logo = source.pChannelsItem ? source.pChannelsItem->logPicData : nullptr;
    if (logo) channel->logPicData = mallocCopy(logo, std::strlen(logo));
    channel->lcnData = service->m_dwLcn;
    // A full name field has no terminator, and some name forms hold zero bytes: the copy is a
    // terminated text that reads as the same name.
    const QByteArray name = TerminatedServiceName(service->m_pbServiceName, SERVICE_NAME_MAX);
    channel->channelsName = mallocCopy(name.constData(), static_cast<size_t>(name.size()));
    return new PlaylistItemInfo{service, channel};
}

void ChannelSortingView::ChannelSortingNoRadioButtonToggled(bool checked) {
    emit ChannelSortingNoRadioButtonToggledSig(checked);
}

void ChannelSortingView::ChannelSortingYesRadioButtonToggled(bool checked) {
    emit ChannelSortingYesRadioButtonToggledSig(checked);
}

void ChannelSortingView::DragItemFromOriToCustom(QString indexStr) {
    const QStringList parts = indexStr.split(kRowSeparator);
    bool targetOk = false;
    // The last part is the target, the parts before it are rows. split returns at least one part,
    // so last() is valid even for an empty string.
    int target = parts.last().toInt(&targetOk);
    if (targetOk) {
        // The rows are read where the lists cannot change.
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        // The upper bound is the count itself, so a drop past the end appends: with 5 entries,
        // target 9 becomes 5 and -1 becomes 0.
        target = qBound(0, target, m_pCustomList->GetCount());
        for (int row : numbersOf(parts.mid(0, parts.size() - 1))) {
            PlaylistItemInfo *entry = m_pAllServiceList->GetItemInfo(row);
            if (!entry) continue;
            const int existing = m_pCustomList->GetNodeIndex(entry);
            if (existing >= 0) {
                ui->CustomListWidget->setCurrentRow(existing);
                continue;
            }
            PlaylistItemInfo *copy = CopyEntry(*entry);
            if (!copy) continue;
            ui->CustomListWidget->InsertItem(target, copy->pChannelsItem, copy->pServiceInfo);
            m_pCustomList->InsertNode(target, copy);
            // The shown list takes the same pointer, not a second copy, which is why
            // CustomItemsDragOutSlot must unlink it there before freeing it.
            if (m_bSortingActive) m_pCurrentList->InsertNode(target, copy);
            const int deleted = m_pDeleteList->GetNodeIndex(copy);
            if (deleted >= 0) m_pDeleteList->DeleteNodeAndContent(deleted);
            // Advances only after an insert, so skipped rows leave no gap: "7|2|5" puts rows 7 and
            // 2 at 5 and 6.
            ++target;
        }
    }
    emit ChannelSortingCustomHaveChanage();
}

void ChannelSortingView::CustomItemsMove(int, QString strIndex) {
    const QStringList parts = strIndex.split(kRowSeparator);
    bool targetOk = false;
    const int target = parts.last().toInt(&targetOk);
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        const int count = m_pCustomList->GetCount();
        // The target must be an existing row here: with 5 entries only 0 to 4 pass. Anything else
        // returns with no change and no signal.
        if (!targetOk || target < 0 || target >= count) return;
        const QList<int> rows = rowsWithin(numbersOf(parts.mid(0, parts.size() - 1)), count);
        // MoveRows goes first because it reads entries by their old row numbers, which MoveEntries
        // changes.
        MoveRows(rows, target);
        MoveEntries(rows, target);
    }
    // Emitted after the guard's scope ends, so receivers do not run under this lock.
    emit ChannelSortingCustomHaveChanage();
}

// Copies of the moved rows at their new places; the originals stay selected, and the view removes
// them when the drag ends as a move.
void ChannelSortingView::MoveRows(const QList<int> &rows, int target) {
    // For A B C D E F with rows 1 and 4 and target 2, a copy of B goes in at 3 and one of E at 4,
    // giving A B C B E D E F. Once the originals are gone the rows read A C B E D F, the order
    // MoveEntries gives the lists.
    int at = target;
    bool above = false;
    for (int row : rows) {
        const PlaylistItemInfo *entry = m_pCustomList->GetItemInfo(row);
        // Removing an original that lies before the insert point shifts everything after it up by
        // one, so its copy goes in one place further on to make up for that.
        if (row < at) {
            above = true;
            ++at;
            ui->CustomListWidget->InsertItem(at, entry->pChannelsItem, entry->pServiceInfo);
        } else {
            // After such a row, at still names the copy just inserted; without this single step
            // the next copy would land in front of it.
            if (above) {
                ++at;
                above = false;
            }
            ui->CustomListWidget->InsertItem(at, entry->pChannelsItem, entry->pServiceInfo);
            ++at;
        }
    }
}

void ChannelSortingView::MoveEntries(const QList<int> &rows, int target) {
    // With rows 1 and 4 and target 2, A B C D E F becomes A C B D E F after move(1, 2) and A C B E
    // D F after move(4, 3).
    int next = target;
    bool first = true;
    int movedDown = 0;
    const auto move = [this](int from, int to) {
        m_pCustomList->MoveNode(from, to);
        // The same indexes fit the shown list only while it mirrors the custom list entry for
        // entry.
        if (m_bSortingActive) m_pCurrentList->MoveNode(from, to);
    };
    for (int row : rows) {
        if (row > target) {
            move(row, next);
            ++next;
        } else {
            // Each earlier move of this kind has shifted the later rows up by one: rows 1 and 3
            // with target 4 give move(1, 4), then move(2, 4).
            move(row - movedDown, target);
            // The first of these rows takes the target place itself, so rows from below start one
            // after it. Later ones push their forerunners up and need no further step.
            if (first) {
                ++next;
                first = false;
            }
            ++movedDown;
        }
    }
}

void ChannelSortingView::CustomItemsDragOutSlot(QString strIndex) {
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        const QList<int> rows = rowsWithin(numbersOf(strIndex.split(kRowSeparator)), m_pCustomList->GetCount());
        // Highest first, so that lower rows keep their numbers.
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            PlaylistItemInfo *entry = m_pCustomList->GetItemInfo(*row);
            if (!m_pDeleteList->IsNodeExist(entry)) {
                // The deleted list needs its own copy because the entry is freed below. If no copy
                // can be made, the row is still removed.
                if (PlaylistItemInfo *copy = CopyEntry(*entry)) m_pDeleteList->AddNode(copy);
            }
            // The shown list lets go of the entry before it is freed, wherever it holds it.
            const int shown = m_pCurrentList->GetNodeList()->indexOf(entry);
            if (shown >= 0) m_pCurrentList->DeleteNode(shown);
            m_pCustomList->DeleteNodeAndContent(*row);
            ui->CustomListWidget->RemoveItem(*row);
        }
    }
    emit ChannelSortingCustomHaveChanage();
}
