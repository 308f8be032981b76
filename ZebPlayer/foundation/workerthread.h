#pragma once
// One deferred page switch of the status overlay: the worker only signals, from its own thread, so
// the overlay's handler runs as a queued call once the caller is back in the event loop.

#include <QThread>

class WorkerThread : public QThread {
    Q_OBJECT

public:
    using QThread::QThread;

signals:
    void resultReady();

protected:
    void run() override;
};
