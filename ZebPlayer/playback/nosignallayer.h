#pragma once
// The notice over the video while the tuner has lost lock: a picture, a headline and advice, in a
// centred 16:9 area whose texts follow the window's scale. The help widgets of the form stay
// hidden.

#include <QWidget>

#include <memory>

namespace Ui {
class NoSignalLayer;
}

class NoSignalLayer : public QWidget {
    Q_OBJECT

public:
    explicit NoSignalLayer(QWidget *parent = nullptr);
    ~NoSignalLayer() override;

    void SetLanguageTexts();
    void SetScale(double scale);

public slots:
    void on_helpTextButton_clicked();

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TestNoSignalLayer;

    void UpdateFonts();

    std::unique_ptr<Ui::NoSignalLayer> ui;
    double m_scale = 1.0;
};
