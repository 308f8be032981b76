// The program's entry: the application object and the application manager. The main window and
// the middleware start join here as they are built.

#include <QApplication>

#include "settings.h"
#include "zebplayermanager.h"

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->Init();
    for (int i = 0; i + 1 < argc; ++i) {
        const QString argument = QString::fromLatin1(argv[i]);
        if (argument == QLatin1String("/korvel_test_server") || argument == QLatin1String("-korvel_test_server")) {
            manager->SetTestServer(QString::fromLatin1(argv[++i]));
        }
    }
    application.setStyleSheet(manager->GetColorStyle() + manager->GetFontStyle() + manager->GetIconStyle() +
                              manager->GetLayoutStyle());
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
    return 0;
}
