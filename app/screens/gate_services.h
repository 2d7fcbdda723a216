#pragma once

#include <QCoroTask>
#include <QString>

class ServiceInstaller;
class ServiceIpc;

// The four calls the service gate makes into the daemon installer and the daemon client, each
// answering true or false. A seam so the gate can be driven by a service that raises.
class GateServices {
 public:
  virtual ~GateServices() = default;
  virtual QCoro::Task<bool> ensureReady() = 0;
  virtual QCoro::Task<bool> install() = 0;
  virtual QCoro::Task<bool> start() = 0;
  virtual QCoro::Task<bool> connect() = 0;
  // After an ensureReady, start or connect that answered false: the text to show when the reason
  // was another program on the daemon's endpoint; empty otherwise.
  virtual QString refusal() const { return {}; }
};

// The app's own installer and daemon client. Both must outlive this object (the provider container
// owns them).
class DaemonGateServices final : public GateServices {
 public:
  DaemonGateServices(ServiceInstaller& installer, ServiceIpc& ipc) : m_installer(installer), m_ipc(ipc) {}

  QCoro::Task<bool> ensureReady() override;
  QCoro::Task<bool> install() override;
  QCoro::Task<bool> start() override;
  QCoro::Task<bool> connect() override;
  QString refusal() const override { return m_refusal; }

 private:
  ServiceInstaller& m_installer;
  ServiceIpc& m_ipc;
  QString m_refusal;
};
