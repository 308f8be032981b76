#pragma once
// A press whose release a dialog takes, as when a message box opens under a held button: the press
// on the window, an application-modal dialog shown, the release sent to the now blocked window
// (Qt drops it there), and the dialog gone again.

#include <QDialog>
#include <QGuiApplication>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace zeb::uitest {

// False when `pressed` does not hold right after the press, or the dialog does not come and go.
inline bool pressWithReleaseLostToADialog(QWindow *window, const QPoint &at, const std::function<bool()> &pressed) {
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    if (!pressed()) return false;
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return false;
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    dialog.hide();
    return QTest::qWaitFor([] { return QGuiApplication::modalWindow() == nullptr; });
}

}  // namespace zeb::uitest
