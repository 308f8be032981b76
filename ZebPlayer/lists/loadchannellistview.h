#pragma once
// The drop-down list of the saved channel lists on the status overlay's no-signal page: a header
// button over the list names. A click on a name reports it; the overlay decides what follows.

#include <QString>
#include <QWidget>

#include <memory>

class QListWidgetItem;

namespace Ui {
class LoadChannelListView;
}

class LoadChannelListView : public QWidget {
    Q_OBJECT

public:
    explicit LoadChannelListView(QWidget *parent = nullptr);
    ~LoadChannelListView() override;

    void RetranslateTexts();
    void AddItem(const QString &name);
    void ClearItems();
    // The rows' height and the list's font, for the scale last given.
    void SetItemHeight(int height);
    // The header's font and padding; the list follows at the next SetItemHeight.
    void SetScale(double scale);

signals:
    void ItemClickedSignal(const QString &strName);

public slots:
    void ItemClickedPro(QListWidgetItem *item);

private:
    friend class TestLayer;

    void ApplyScaledStyles();

    std::unique_ptr<Ui::LoadChannelListView> ui;
    double m_scale = 1.0;

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
};
