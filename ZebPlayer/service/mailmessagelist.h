#pragma once
// The operator message list: every message of the store as a numbered row in store order (the
// oldest first), the new ones marked "[NEW]", with the list dialog's OK button and the right-click
// "Delete" and "Delete all". It keeps a copy of each row's message for the popup. A deletion
// finds its message in the store anew by CRC, since the store may have moved it while the list was
// open. Texts are shown as plain text (list rows never render markup).
// Main thread only; no lock of its own (the store takes its own).

#include <QString>

#include <optional>
#include <vector>

#include "ccamsg.h"
#include "menulistview.h"

class MailMessageList : public MenuListView {
    Q_OBJECT

public:
    static constexpr int kMaxCopies = 50;

    explicit MailMessageList(QWidget *parent = nullptr);
    ~MailMessageList() override;

    // Title and subtitle (and the empty store's row) in the current language.
    void RetranslateTexts();
    // Rebuilds the rows and copies from the store.
    void RefreshList();
    // The copy of that row; null for a row out of range or one whose read failed.
    IrdMsgInfo_t *GetMessage(int row);
    void SetCurrentIndex(int row);
    int GetCurrentIndex() const;
    // The store index of the current row's copy; -1 without one.
    int GetCurrentMessageIndex() const;
    // Appends a copy without a row: 1, or 0 when 50 are held.
    int AddMessage(const IrdMsgInfo_t *message);
    // Forgets the copies; the rows stay.
    void ClearMessages();
    int MessageCount() const { return static_cast<int>(m_copies.size()); }

public slots:
    void ListItemMoutseRightButtonDeleteSlot(int index);
    void ListItemMoutseRightButtonDeleteAllSlot(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    // One entry per row: the copy, or none when the row's read failed.
    std::vector<std::optional<IrdMsgInfo_t>> m_copies;
    int m_currentRow = 0;
};
