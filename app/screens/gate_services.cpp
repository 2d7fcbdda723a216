#include "screens/gate_services.h"

#include "services/service_installer.h"
#include "services/service_ipc.h"

// Each refusal is read as soon as its call answers, before anything else can probe or connect.

QCoro::Task<bool> DaemonGateServices::ensureReady() {
  const bool ready = co_await m_installer.ensureReady();
  m_refusal = m_installer.refusal();
  co_return ready;
}

QCoro::Task<bool> DaemonGateServices::install() { return m_installer.install(); }

QCoro::Task<bool> DaemonGateServices::start() {
  const bool started = co_await m_installer.start();
  m_refusal = m_installer.refusal();
  co_return started;
}

QCoro::Task<bool> DaemonGateServices::connect() {
  const bool connected = co_await m_ipc.connect();
  m_refusal = m_ipc.refusal();
  co_return connected;
}
