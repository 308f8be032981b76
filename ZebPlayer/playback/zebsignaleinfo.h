#pragma once
// The "Antenna Signal" dialog: helps the user to point the antenna. It shows the current channel's
// logo (or its name), its UHF channel number and frequency, and two bars with the signal strength
// and quality the tuner reports. A frameless, application-modal window of its own; the main window
// fills and shows it from the main menu's signal entry, feeds the bars on every signal report and
// hides it on Close. Main thread only; no lock.

#include <QString>
#include <QWidget>

#include <memory>

#include "playlistdatabase.h"

namespace Ui {
class ZebSignaleInfo;
}

class ZebSignaleInfo : public QWidget {
    Q_OBJECT

public:
    explicit ZebSignaleInfo(QWidget *parent = nullptr);
    ~ZebSignaleInfo() override;

    void SetLanguageTexts();
    // "474MHZ" for whole megahertz, "474.166MHZ" otherwise.
    static QString FrequencyText(u32 frequencyKHz);

    std::unique_ptr<Ui::ZebSignaleInfo> ui;

signals:
    void CloseButtonClickedSignal();

public slots:
    void SetChannelLogo(pPlaylistItemInfo_t info);
    // Values outside 0 to 100 leave the bars unchanged.
    void SetStrengthValue(int vAlue);
    void SetQualityValue(int vAlue);

protected:
    void changeEvent(QEvent *event) override;

private:
    void InitWindow();

    QString m_strSkinPath;
};
