// The reference of the start-up benchmark: a Qt widgets program that shows an empty main window of
// the player's size and does nothing else.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1338, 753);
    window.show();
    return application.exec();
}
