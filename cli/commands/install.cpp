#include "arguments.h"
#include "cli.h"
#include "commands/commands.h"
#include "core_log.h"
#include "services/service_installer.h"

namespace {

// The installer's own account of a failure, from its log.
QString installerReason() {
  const QString error = core_log::lastAfter(QStringLiteral("[Installer] Install error: "));
  if (!error.isEmpty()) return QStringLiteral(": ") + error.trimmed();
  const QString missing = core_log::lastAfter(QStringLiteral("[Installer] Daemon binary not found: "));
  if (!missing.isEmpty()) return QStringLiteral(": the daemon is not at ") + missing;
  return {};
}

}  // namespace

QCoro::Task<ExitCode> runInstall(Cli& cli, const Invocation&) {
  ServiceInstaller& installer = cli.installer();
  // As the app's setup does: install, then start (which only probes when the daemon already answers).
  const bool installed = co_await installer.install();
  if (!installed) co_return cli.out().fail(ExitCode::Failed, QStringLiteral("install failed") + installerReason());
  const bool running = co_await installer.start();
  if (!running) {
    co_return cli.out().fail(ExitCode::Failed, QStringLiteral("installed, but the daemon does not answer"),
                             {{"installed", true}});
  }
  cli.out().result({{"ok", true}, {"installed", true}, {"daemon", "running"}},
                   QStringLiteral("installed; the daemon is running"));
  co_return ExitCode::Success;
}

QCoro::Task<ExitCode> runUninstall(Cli& cli, const Invocation&) {
  const bool removed = co_await cli.installer().uninstall();
  if (!removed) {
    co_return cli.out().fail(ExitCode::Failed,
                             QStringLiteral("uninstall failed: the launchd property list is still there"));
  }
  cli.out().result({{"ok", true}, {"installed", false}}, QStringLiteral("uninstalled"));
  co_return ExitCode::Success;
}
