#pragma once
// The software updates view: the running and the newest version of the player and of the stick,
// the date of each newest version and the button that asks for the download ("UpdateNowSig"). Four
// pages, chosen by two flags: a newer player is offered, a newer stick firmware is offered. The
// window places it beside the settings menu and feeds it the update notices. Main thread only; no
// lock. Versions and dates come from the network and the stick: shown as plain text.

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class SWUpdatesView;
}

class SWUpdatesView : public QWidget {
    Q_OBJECT

public:
    // Page indexes of "stackedWidget".
    enum Page { PlayerHaveNewVersion = 0, StickHaveNewVersion = 1, PlayerStickHaveNew = 2, NoNewVersion = 3 };

    explicit SWUpdatesView(QWidget *parent = nullptr);
    ~SWUpdatesView() override;

    void InitView();
    void RetranslateTexts();
    void ConnectSignals();
    void SetCurrentStickVersion(const QString &version);
    void ResetUpdateFlags();
    int CurrentPage() const;

signals:
    void UpdateNowSig();

public slots:
    void PlayerHaveUpdate(QString curVersion, QString netVersion, QString versionDate, bool isHave);
    void StickHaveUpdate(QString curVersion, QString netVersion, QString versionDate, bool isHave);
    void UpdateSWupdateView();
    void DownLoadNewVerison();

protected:
    // A language change sets the texts again, the date lines with the stored dates.
    void changeEvent(QEvent *event) override;

private:
    void SetDateLines();

    std::unique_ptr<Ui::SWUpdatesView> ui;
    bool m_bPlayerHaveUpdate = false;
    bool m_bStickHaveUpdate = false;
    QString m_strPlayerDate;
    QString m_strStickDate;
};
