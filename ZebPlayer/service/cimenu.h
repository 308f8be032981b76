#pragma once
// The CA module's menu or list in the generic list dialog: a title, a subtitle and a row for each
// item that has a text. The main window keeps two: the CI menu the user opens (Back and Exit) and
// the CI dialog that a menu arriving unasked opens (OK).
//
// Main thread only, no lock. The dialog keeps no copy of the menu record; each row remembers the
// menu item it shows, since items without text get no row and the module's answer names the item.
// The module's texts are shown as plain text.

#include "ci_mmi.h"
#include "menulistview.h"

class CiMenu : public MenuListView {
    Q_OBJECT

public:
    // Back and Exit until the window chooses another button page.
    explicit CiMenu(QWidget *parent = nullptr);

    void RetranslateTexts();
    // Empties the dialog, then shows the menu's title, subtitle and the items of two bytes or more
    // (null: the dialog stays empty). The record is read only during the call.
    void UpdateMenu(const menu_t *menu);
    // The menu item (from 1) that the row shows: the module's answer to a click on it; 0 for a row
    // that does not exist.
    int ItemNumber(int row) const;
};
