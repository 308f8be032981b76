#include "globalapplication.h"

#include <QEvent>

namespace {
GlobalApplication *g_instance = nullptr;
}

GlobalApplication::GlobalApplication(int &argc, char **argv) : QApplication(argc, argv) { g_instance = this; }

GlobalApplication::~GlobalApplication() = default;

GlobalApplication *GlobalApplication::Instance() { return g_instance; }

void GlobalApplication::SetCustomChannelList(CustomChannelList *list) { m_pCustomChannelList = list; }

bool GlobalApplication::notify(QObject *receiver, QEvent *event) {
    // A release goes to the registered drop list first (CustomChannelList::HandleDragOutRelease),
    // once the channel sorting editor provides it.
    return QApplication::notify(receiver, event);
}
