#include "screens/gate_services.h"

#include "services/service_installer.h"
#include "services/service_ipc.h"

QCoro::Task<bool> DaemonGateServices::ensureReady() { return m_installer.ensureReady(); }
QCoro::Task<bool> DaemonGateServices::install() { return m_installer.install(); }
QCoro::Task<bool> DaemonGateServices::start() { return m_installer.start(); }
QCoro::Task<bool> DaemonGateServices::connect() { return m_ipc.connect(); }
