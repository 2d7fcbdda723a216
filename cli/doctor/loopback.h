#pragma once

#include <QCoroTask>
#include <QTcpSocket>
#include <memory>

// A TCP connection to 127.0.0.1:`port`, given up after 2 seconds; null when none could be made.
QCoro::Task<std::unique_ptr<QTcpSocket>> openLoopback(quint16 port);

// Sends a ping on `socket` and waits up to 2 seconds for the first line back. A connection the
// daemon has answered has been accepted: until then the kernel lists its other end as nobody's.
QCoro::Task<bool> answersPing(QTcpSocket& socket);
