/*
 * Delegates the thread body to Skirmhost and calls stop() on destruction.
 */
#include "Projects/Skirmhost/FGReconnectThread.h"

#include "Projects/Skirmhost/Skirmhost.h"

FGReconnectThread::~FGReconnectThread() { stop(); }

void FGReconnectThread::run() { mSkirmhost->reconnectToSkirmbroker(*this); }
