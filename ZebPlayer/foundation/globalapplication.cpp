#include "globalapplication.h"

#include <QProxyStyle>

#include <QEvent>

#include "customchannellist.h"

namespace {
GlobalApplication *g_instance = nullptr;
}

namespace {

// Buttons and sliders take the focus from the keyboard only, as on the platform the player comes
// from: a click must not take the arrows away from the window.
class TabFocusButtonsStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == QStyle::SH_Button_FocusPolicy) return Qt::TabFocus;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

GlobalApplication::GlobalApplication(int &argc, char **argv) : QApplication(argc, argv) {
    g_instance = this;
    setStyle(new TabFocusButtonsStyle);
}

GlobalApplication::~GlobalApplication() = default;

GlobalApplication *GlobalApplication::Instance() { return g_instance; }

void GlobalApplication::SetCustomChannelList(CustomChannelList *list) { m_pCustomChannelList = list; }

CustomChannelList *GlobalApplication::RegisteredCustomChannelList() const { return m_pCustomChannelList.data(); }

bool GlobalApplication::notify(QObject *receiver, QEvent *event) {
    // A release goes to the registered drop list first: a drag out of it ends in a release that
    // the drag itself consumes.
    if (event->type() == QEvent::MouseButtonRelease && m_pCustomChannelList) {
        m_pCustomChannelList->HandleDragOutRelease(event);
    }
    return QApplication::notify(receiver, event);
}
