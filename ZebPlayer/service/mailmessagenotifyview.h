#pragma once
// The notification button: a picture button the main window puts in its top right corner when
// operator messages wait; a click asks the window to open the message list. Two looks: page 0
// "MailMessageA" (kind 2) and page 1 "MailMessageM" (kinds 0 and 4, and at start).
// Main thread only; no lock.

#include <QWidget>

#include <memory>

namespace Ui {
class MailMessageNotifyView;
}

class MailMessageNotifyView : public QWidget {
    Q_OBJECT

public:
    enum Page { kPageA = 0, kPageM = 1 };

    explicit MailMessageNotifyView(QWidget *parent = nullptr);
    ~MailMessageNotifyView() override;

    void SetCurrentPage(int page);
    int CurrentPage() const;

signals:
    void MailMessagePushButtonClickedSig();

protected:
    // The buttons' pictures are all there is to see: the view paints no background.
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::MailMessageNotifyView> ui;
};
