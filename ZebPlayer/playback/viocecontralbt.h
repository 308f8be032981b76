#pragma once
// The volume control at the right edge of the video: a slider 0 to 100 and a mute button. Every
// change goes to the playback engine at once; un-muting restores the last volume. The volume and
// the mute state are read from group "VioceContral" of the settings when the control is built and
// written when it is destroyed (it deletes itself on close).

#include <QVariant>
#include <QWidget>

#include <memory>

class ZebStyle;

namespace Ui {
class VioceContralBt;
}

class VioceContralBt : public QWidget {
    Q_OBJECT

public:
    // The volume when none (or no whole number) is stored.
    static constexpr int kDefaultVolume = 50;

    explicit VioceContralBt(QWidget *parent = nullptr);
    ~VioceContralBt() override;

    void SetVolume(const int &value);
    int GetVolume() const;
    void SetLanguageTexts();
    // To the engine: stores the volume and asks the playing queue to apply it.
    static void SendVolume(int volume);
    // A stored "VolumeValue": a whole number clamped to 0 to 100; anything else the default.
    static int StoredVolume(const QVariant &value);

signals:
    void VioceChangedSig(int m_nValue);

public slots:
    void VioceChanged(int m_nValue);
    void VolumeupChecked(bool checked);
    void SliderMousePressed();

private:
    friend class TestVioceContralBt;

    void RestoreVolume();
    void SaveVolume();

    std::unique_ptr<Ui::VioceContralBt> ui;
    int m_rememberedVolume = kDefaultVolume;
    ZebStyle *m_sliderStyle = nullptr;

protected:
    // A language change sets the texts again.
    void changeEvent(QEvent *event) override;
};
