#pragma once
// Stands in the channel list panel's place while the shown list has no rows.

#include <QWidget>

#include <memory>

namespace Ui {
class PlayListNoitemView;
}

class PlayListNoitemView : public QWidget {
    Q_OBJECT

public:
    explicit PlayListNoitemView(QWidget *parent = nullptr);
    ~PlayListNoitemView() override;

    void RetranslateTexts();

private:
    friend class TestPlayList;

    std::unique_ptr<Ui::PlayListNoitemView> ui;

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
};
