#include <QCoroSignal>
#include <memory>
#include <vector>

#include "arguments.h"
#include "cli.h"
#include "commands/commands.h"
#include "next_turn.h"
#include "services/detached_task.h"
#include "services/service_ipc.h"
#include "services/storage_service.h"
#include "services/vpn_service.h"

using nlohmann::ordered_json;

namespace {

const QString kNoProfile = QStringLiteral("no profile: import a vless:// link first");

// How a connect went, filled in as it goes; shared with the connect, which may still be running when
// the command returns (with --no-wait).
class Progress : public QObject {
  Q_OBJECT

 public:
  bool daemonStarted = false;  // the daemon said "connecting"
  bool ended = false;          // the service's connect has completed
  std::vector<VpnConnectionState::Ptr> states;

  void mark() { emit changed(); }

 signals:
  void changed();
};

QCoro::Task<> connectAndMark(VpnService& vpn, VlessProfile profile, bool protect,
                             std::shared_ptr<Progress> progress) {
  co_await vpn.connect(std::move(profile), protect);
  // The service publishes its last state one turn later.
  co_await NextTurn();
  progress->ended = true;
  progress->mark();
}

// The daemon's event that it has started the bring-up.
bool isConnectingEvent(const ordered_json& event) {
  const auto type = event.find("type");
  const auto state = event.find("vpn_state");
  return type != event.end() && *type == "stateChanged" && state != event.end() && *state == "connecting";
}

// The daemon's messages that say it has gone: the app's client lost its connection.
bool daemonWentAway(const QString& error) {
  return error == QStringLiteral("Bad state: Connection lost") ||
         error == QStringLiteral("Bad state: Not connected to daemon") ||
         error == QStringLiteral("service_disconnected");
}

}  // namespace

QCoro::Task<ExitCode> runConnect(Cli& cli, const Invocation& invocation) {
  const Output& out = cli.out();
  const std::optional<VlessProfile> profile = co_await cli.storage().loadProfile();
  if (!profile || !profile->isValid()) co_return out.fail(ExitCode::Failed, kNoProfile);
  // The app's settings switch decides, as for the window's connects.
  const bool protect = co_await cli.storage().loadLeakProtection();
  const std::optional<QString> unreachable = co_await cli.reachDaemon();
  if (unreachable) co_return out.fail(ExitCode::Unreachable, *unreachable);

  auto progress = std::make_shared<Progress>();
  QObject::connect(&cli.vpn(), &VpnService::stateStream, progress.get(),
                   [progress = progress.get()](const VpnConnectionState::Ptr& state) {
                     progress->states.push_back(state);
                   });
  QObject::connect(&cli.ipc(), &ServiceIpc::events, progress.get(),
                   [progress = progress.get()](const ordered_json& event) {
                     if (isConnectingEvent(event)) {
                       progress->daemonStarted = true;
                       progress->mark();
                     }
                   });
  // The app's own road of a connect: address, gateway, configuration, request (started at once).
  runDetached(connectAndMark(cli.vpn(), *profile, protect, progress), QStringLiteral("Connecting"));
  while (!progress->ended && !(invocation.noWait && progress->daemonStarted)) {
    co_await qCoro(progress.get(), &Progress::changed);
  }

  if (!progress->ended) {
    out.result({{"ok", true}, {"state", "connecting"}}, QStringLiteral("connecting"));
    // The daemon has the request and brings the tunnel up without us. Ending the client fails the
    // connect's wait for the answer, so the connect ends here rather than being cut off mid-way.
    cli.ipc().dispose();
    while (!progress->ended) co_await qCoro(progress.get(), &Progress::changed);
    co_return ExitCode::Success;
  }
  const VpnConnectionState::Ptr last = progress->states.empty() ? nullptr : progress->states.back();
  if (last && last->status() == VpnStatus::connected) {
    out.result({{"ok", true}, {"state", "connected"}}, QStringLiteral("connected"));
    co_return ExitCode::Success;
  }
  const QString error = last && last->errorMessage() ? *last->errorMessage() : QStringLiteral("Connection failed");
  if (daemonWentAway(error)) {
    co_return out.fail(ExitCode::Unreachable, QStringLiteral("the daemon went away during the connect (") + error +
                                                  QLatin1Char(')'),
                       {{"state", "disconnected"}});
  }
  co_return out.fail(ExitCode::Failed, error, {{"state", "disconnected"}});
}

#include "connect.moc"
