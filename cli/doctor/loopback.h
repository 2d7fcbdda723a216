#pragma once

#include <QCoroTask>
#include <QTcpSocket>
#include <memory>

// A TCP connection to 127.0.0.1:`port`, given up after 2 seconds; null when none could be made.
QCoro::Task<std::unique_ptr<QTcpSocket>> openLoopback(quint16 port);
