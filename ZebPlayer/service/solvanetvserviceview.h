#pragma once
// The platform's service page: four rows that identify the inserted stick (platform ID, the
// maker's ID, the stick's software version, the serial number) from its information record, and a
// "CA Menu" button that opens the CI menu once the CI dialogs enable it. The values stay as the
// last stick report left them. The stick's texts are shown as plain text.
// Main thread only; no lock (the record comes as the bridge's snapshot).

#include <QWidget>

#include <memory>

#include "cimmirecords.h"

namespace Ui {
class SolvaneTVServiceView;
}

class QLabel;

class SolvaneTVServiceView : public QWidget {
    Q_OBJECT

public:
    // The stick's operator information record: ten 20-byte texts.
    static constexpr int kOperatorInfoFields = 10;
    static constexpr int kOperatorInfoFieldSize = 20;
    struct OperatorInfo {
        char field[kOperatorInfoFields][kOperatorInfoFieldSize];
    };
    static_assert(sizeof(OperatorInfo) == 200, "the operator information record is 200 bytes");

    explicit SolvaneTVServiceView(QWidget *parent = nullptr);
    ~SolvaneTVServiceView() override;

    void RetranslateTexts();
    // The four values from a stick information report; null leaves them.
    void SetDongleInfo(const dongle_info *info);
    // Called before the main window hides the view; nothing to do.
    void OnHide();
    // The operator information record: kept, shown (fields 1, 3, 7 and 9 in the four values) and
    // cleared.
    void SetOperatorInfo(OperatorInfo info);
    void ShowOperatorInfo(const OperatorInfo *info);
    void ShowOperatorInfo();
    void ClearOperatorInfo();

signals:
    void CIMenuBtClicked();

private slots:
    void CIMenuBtClickedSlot();

protected:
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::SolvaneTVServiceView> ui;
    OperatorInfo m_operatorInfo{};
};
