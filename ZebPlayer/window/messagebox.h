#pragma once
// A frameless, stay-on-top message box with a title, a content text and one of three button rows.
// The buttons only close or hide it. A content wider than its label wraps: centred on one line it
// was cut at both ends.

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class MessageBox;
}

class UIMessageBox : public QWidget {
    Q_OBJECT

public:
    explicit UIMessageBox(QWidget *parent = nullptr);
    ~UIMessageBox() override;

    // Sets the button texts again, after a change of the on-screen language.
    void SetLanguageTexts();
    void SetTitle(const QString &title);
    void SetContent(const QString &content);
    // 0 no buttons, 1 OK, 2 YES and NO; other values keep the current page.
    void SetButtonPage(int page);

public slots:
    void YesButonClicked();
    void NoButtonClicked();
    void OkButtonClicked();

private:
    std::unique_ptr<Ui::MessageBox> ui;

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
};
