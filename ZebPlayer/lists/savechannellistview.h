#pragma once
// The wizard's popup that names a scanned channel list: an input page and a saved-as page.

#include <QString>
#include <QWidget>

#include "ui_savechannellistview.h"

class SaveChannelListView : public QWidget, public Ui_SaveChannelListView {
    Q_OBJECT

public:
    explicit SaveChannelListView(QWidget *parent = nullptr);
    ~SaveChannelListView() override;

    void RetranslateTexts();
    // 1 the saved-as page, any other value the input page.
    void SetCurrentPage(int page);
    void SetScale(double scale);

signals:
    void SaveChannelListSignal(QString listName);

private slots:
    void on_SaveChannelButton_clicked();

private:
    void ApplyScaledStyles();

    double m_scale = 1.0;

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
};
