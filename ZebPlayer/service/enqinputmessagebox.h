#pragma once
// The CA module's question for a text answer (a PIN, a code): its prompt, a one-line input that
// hides what is typed when the module asks so, and OK and Exit. A frameless window-modal dialog of
// its own; the main window fills it, shows it and sends the answer.
//
// Main thread only, no lock. It keeps nothing of the enquiry; the prompt is shown as plain text.

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class EnqInputMessageBox;
}

class EnqInputMessageBox : public QWidget {
    Q_OBJECT

public:
    explicit EnqInputMessageBox(QWidget *parent = nullptr);
    ~EnqInputMessageBox() override;

    void RetranslateTexts();
    void SetTitleText(const QString &text);
    void SetHintText(const QString &text);
    QString GetInputText() const;
    // 0 shows the typed characters, 1 masks them; any other value keeps the mode.
    void SetInputEchoMode(int mode);
    void SetInputMaxLength(int length);
    // Empties the input and gives it the keyboard focus.
    void ClearInput();

signals:
    void OKButtonClickedSig();
    void ExitPushButtonClickedSig();

public slots:
    void OKButtonClicked();
    void ExitPushButtonClicked();

protected:
    void changeEvent(QEvent *event) override;
    // Closing the shown box is Exit: the module waits for an answer to its question.
    void closeEvent(QCloseEvent *event) override;

private:
    void InitDialog();
    void ConnectSignals();

    std::unique_ptr<Ui::EnqInputMessageBox> ui;
};
