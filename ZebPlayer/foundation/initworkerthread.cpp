/*
 * The thread pauses twenty microseconds, emits one signal and ends.
 */
#include "initworkerthread.h"

void InitWorkerThread::run() {
    QThread::usleep(20);
    emit resultReady();
}
