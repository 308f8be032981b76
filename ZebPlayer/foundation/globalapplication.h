#pragma once
// The application object. Beyond QApplication it hands every mouse-button release to the drop list
// of the channel sorting editor before the release reaches its receiver, so an item dragged out of
// the custom list and released anywhere in the application leaves that list.

#include <QApplication>
#include <QPointer>

class CustomChannelList;

class GlobalApplication : public QApplication {
    Q_OBJECT

public:
    GlobalApplication(int &argc, char **argv);
    ~GlobalApplication() override;

    // The last one constructed.
    static GlobalApplication *Instance();
    // Registers (null: clears) the drop list; the application does not own it.
    void SetCustomChannelList(CustomChannelList *list);
    CustomChannelList *RegisteredCustomChannelList() const;

    bool notify(QObject *receiver, QEvent *event) override;

private:
    // Guarded: a list deleted without withdrawing reads as none.
    QPointer<CustomChannelList> m_pCustomChannelList;
};
