#include "cimenu.h"

#include <QLabel>
#include <QListWidgetItem>

#include "ComponentPart.h"
#include "dvbtext.h"
#include "ui_menulistview.h"

namespace {

constexpr int kBackAndExitPage = 2;
// Shorter item texts are no entries of the module's.
constexpr int kShortestItem = 2;
// Where a row keeps the menu item it shows.
constexpr int kItemNumberRole = Qt::UserRole;

}  // namespace

CiMenu::CiMenu(QWidget *parent) : MenuListView(parent) {
    // The module's texts are no markup: no tags, no images loaded.
    ui->CiMenuTitle->setTextFormat(Qt::PlainText);
    ui->CiMenuSubtitle->setTextFormat(Qt::PlainText);
    SetButtonPage(kBackAndExitPage);
    SetLanguageTexts();
}

void CiMenu::RetranslateTexts() { SetLanguageTexts(); }

void CiMenu::UpdateMenu(const menu_t *menu) {
    ClearMenu();
    if (!menu) return;
    if (menu->title.length > 0 && menu->title.text) SetMenuTitle(DvbStringToQString(menu->title.text, menu->title.length));
    if (menu->subtitle.length > 0 && menu->subtitle.text) SetMenuSubtitle(DvbStringToQString(menu->subtitle.text, menu->subtitle.length));
    for (int i = 0; i < menu->itemCount; ++i) {
        const menu_text_t &item = menu->items[i];
        if (item.length < kShortestItem || !item.text) continue;
        // The whole length: a table selector 0x10 0x00 n holds a zero byte.
        AddMenuItem(DvbStringToQString(item.text, item.length));
        ui->listWidget->item(ui->listWidget->count() - 1)->setData(kItemNumberRole, i + 1);
    }
}

int CiMenu::ItemNumber(int row) const {
    const QListWidgetItem *item = row >= 0 ? ui->listWidget->item(row) : nullptr;
    return item ? item->data(kItemNumberRole).toInt() : 0;
}
