#pragma once
// A frameless, window-modal list dialog: a title, a subtitle, a list of text rows and one of three
// button rows. It reports clicks and leaves their meaning to its users (the CI dialogs and the
// operator message list).

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class MenuListView;
}

class MenuListView : public QWidget {
    Q_OBJECT

public:
    explicit MenuListView(QWidget *parent = nullptr);
    ~MenuListView() override;

    // Sets the button texts again, after a change of the on-screen language.
    void SetLanguageTexts();
    void SetMenuTitle(const QString &title);
    void SetMenuSubtitle(const QString &subtitle);
    // 0 no buttons, 1 OK, 2 Back and Exit; other values keep the current page.
    void SetButtonPage(int page);
    // Empties title, subtitle and list; the button page stays.
    void ClearMenu();
    void AddMenuItem(const QString &text);
    void DeleteMenuItem(int index);

signals:
    void MenuViewBackPushButtonClickedSig();
    void MenuViewExitPushButtonClickedSig();
    void MenuViewOkButtonClickedSig();
    void MenuViewItemClickedSig(int index);

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
    std::unique_ptr<Ui::MenuListView> ui;
};
