/*
 * Sleeps about 20 microseconds on its own thread, then signals once.
 */
#include "workerthread.h"

void WorkerThread::run() {
    QThread::usleep(20);
    emit resultReady();
}
