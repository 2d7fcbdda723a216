#pragma once

#include <QCoroTask>
#include <QString>

// Starts a task that nobody waits for. A failure it ends with is logged as
// "[App] <what> failed: <text>" instead of being dropped with the task.
void runDetached(QCoro::Task<> task, QString what);
