#include "mailmessagelist.h"

#include <QEvent>

#include "ComponentPart.h"
#include "mailmessageview.h"
#include "ui_menulistview.h"

namespace {

constexpr int kOkButtonPage = 1;
const char kNewMark[] = "[NEW]";

// The row of store index i: its number, a blank, and the text read or "[NEW]" and the text.
QString rowText(int i, const IrdMsgInfo_t *record) {
    QString text = QString::number(i + 1) + QLatin1Char(' ');
    if (!record) return text;
    if (record->m_bStatus == CCAMSG_STATUS_NEW) text += QLatin1String(kNewMark) + OperatorMessageText(*record);
    else if (record->m_bStatus == CCAMSG_STATUS_READ) text += OperatorMessageText(*record);
    return text;
}

}  // namespace

MailMessageList::MailMessageList(QWidget *parent) : MenuListView(parent) {
    SetButtonPage(kOkButtonPage);
    ui->listWidget->SetRightButtonMenuEnable(true);
    RetranslateTexts();
    connect(ui->listWidget, &CiMenuList::MouseRightButtonDeleteSig, this,
            &MailMessageList::ListItemMoutseRightButtonDeleteSlot);
    connect(ui->listWidget, &CiMenuList::MouseRightButtonDeleteAllSig, this,
            &MailMessageList::ListItemMoutseRightButtonDeleteAllSlot);
}

MailMessageList::~MailMessageList() = default;

void MailMessageList::RetranslateTexts() {
    SetMenuTitle(tr("Zazuda Access"));
    SetMenuSubtitle(tr("Message"));
    if (m_copies.empty() && ui->listWidget->count() == 1) ui->listWidget->item(0)->setText(tr("No Message"));
}

void MailMessageList::RefreshList() {
    ClearMenu();
    m_copies.clear();
    RetranslateTexts();
    u32 count = 0;
    CCAMsg_File_Option(MSG_OPT_GET_MSG_CNT_ALL, &count);
    if (count == 0) {
        AddMenuItem(tr("No Message"));
        return;
    }
    for (u32 i = 0; i < count; ++i) {
        IrdMsgInfo_t record;
        const bool read = CCAMsg_File_GetMessage(&record, i) == 0;
        AddMenuItem(rowText(static_cast<int>(i), read ? &record : nullptr));
        if (m_copies.size() >= static_cast<size_t>(kMaxCopies)) continue;
        // A failed read keeps no copy: its row opens nothing.
        m_copies.push_back(read ? std::optional<IrdMsgInfo_t>(record) : std::nullopt);
    }
}

IrdMsgInfo_t *MailMessageList::GetMessage(int row) {
    if (row < 0 || row >= MessageCount() || !m_copies[static_cast<size_t>(row)]) return nullptr;
    return &*m_copies[static_cast<size_t>(row)];
}

void MailMessageList::SetCurrentIndex(int row) { m_currentRow = row; }

int MailMessageList::GetCurrentIndex() const { return m_currentRow; }

int MailMessageList::GetCurrentMessageIndex() const {
    if (m_currentRow < 0 || m_currentRow >= MessageCount() || !m_copies[static_cast<size_t>(m_currentRow)]) return -1;
    return m_copies[static_cast<size_t>(m_currentRow)]->m_bIndex;
}

int MailMessageList::AddMessage(const IrdMsgInfo_t *message) {
    if (!message || m_copies.size() >= static_cast<size_t>(kMaxCopies)) return 0;
    m_copies.push_back(*message);
    return 1;
}

void MailMessageList::ClearMessages() { m_copies.clear(); }

void MailMessageList::ListItemMoutseRightButtonDeleteSlot(int index) {
    // A right click beside the rows reports -1; the empty store's row has no copy.
    const IrdMsgInfo_t *copy = GetMessage(index);
    if (!copy) return;
    // The store may have moved the message since the refresh: it is found by its CRC, or, gone
    // already, nothing is erased.
    CCAMsg_File_OptionByCrc(MSG_OPT_ERASE_ONE_MSG, copy->m_wCrcValue);
    RefreshList();
}

void MailMessageList::ListItemMoutseRightButtonDeleteAllSlot(int) {
    CCAMsg_File_Option(MSG_OPT_DELETE_ALL_MSG, nullptr);
    RefreshList();
}

void MailMessageList::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) RetranslateTexts();
    MenuListView::changeEvent(event);
}
