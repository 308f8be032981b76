#pragma once
// The worker of the wizard's deferred page switch: it only reports, from its own thread, so the
// wizard's handler runs queued on the main thread once the caller has returned to the event loop.

#include <QThread>

class InitWorkerThread : public QThread {
    Q_OBJECT

signals:
    void resultReady();

protected:
    void run() override;
};
