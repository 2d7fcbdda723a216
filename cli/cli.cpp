#include "cli.h"

#include "core_log.h"
#include "providers/profile_notifier.h"
#include "providers/providers.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"
#include "services/storage_service.h"
#include "services/vpn_service.h"

StorageService& Cli::storage() { return m_app.read(storageProvider); }
ServiceIpc& Cli::ipc() { return m_app.read(serviceIpcProvider); }
VpnService& Cli::vpn() { return m_app.read(vpnServiceProvider); }
ProfileNotifier& Cli::profile() { return m_app.read(profileProvider); }
ServiceInstaller& Cli::installer() { return m_app.read(serviceInstallerProvider); }

QCoro::Task<std::optional<QString>> Cli::reachDaemon() {
  const bool connected = co_await ipc().connect();
  if (connected) co_return std::nullopt;
  const QString cause = core_log::lastAfter(QStringLiteral("[IPC] Connect failed: "));
  co_return QStringLiteral("the daemon cannot be reached on 127.0.0.1:23580") +
      (cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + QLatin1Char(')'));
}
