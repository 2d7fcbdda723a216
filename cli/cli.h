#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "output.h"
#include "providers/provider_container.h"

class ProfileNotifier;
class ServiceInstaller;
class ServiceIpc;
class StorageService;
class VpnService;

// What every command works with: the app's own shared objects, made on first use by the same
// providers the window uses (the daemon client, the VPN service, the preference store, the profile
// holder, the installer), and the output.
class Cli {
 public:
  explicit Cli(Output output) : m_output(output) {}

  const Output& out() const { return m_output; }

  StorageService& storage();
  ServiceIpc& ipc();
  VpnService& vpn();
  ProfileNotifier& profile();
  ServiceInstaller& installer();

  // Opens the daemon client's connection. Nothing when it is open; otherwise why the daemon cannot be
  // reached, in words for the user.
  QCoro::Task<std::optional<QString>> reachDaemon();

 private:
  Output m_output;
  ProviderContainer m_app;
};
