#include "arguments.h"
#include "cli.h"
#include "commands/commands.h"
#include "services/failure.h"
#include "services/service_ipc.h"

QCoro::Task<ExitCode> runDisconnect(Cli& cli, const Invocation&) {
  const Output& out = cli.out();
  const std::optional<QString> unreachable = co_await cli.reachDaemon();
  if (unreachable) co_return out.fail(ExitCode::Unreachable, *unreachable);
  // The daemon answers once the teardown has ended, always with "disconnected".
  std::optional<Failure> failure;
  try {
    co_await cli.ipc().vpnDisconnect();
  } catch (const Failure& e) {
    failure = e;
  }
  if (failure) {
    const ExitCode code = failure->kind() == Failure::Kind::BadState ? ExitCode::Unreachable : ExitCode::Failed;
    co_return out.fail(code, failure->text());
  }
  out.result({{"ok", true}, {"state", "disconnected"}}, QStringLiteral("disconnected"));
  co_return ExitCode::Success;
}
