#pragma once

#include <QCoroTask>
#include <chrono>

// Waits on the event loop for the whole of `duration`. Qt's default coarse timers may end a wait up
// to 5% early, which users notice on the waits they are told about (a one-second notice, a pause).
QCoro::Task<> preciseSleep(std::chrono::milliseconds duration);
