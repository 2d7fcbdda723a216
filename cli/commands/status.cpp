/*
 * Implements the status command. It asks the installer whether the daemon's job is installed,
 * tries to reach the daemon and send it a "status" request, then loads the stored profile. From
 * these three facts it rates the daemon as running, not_answering or not_installed, and prints
 * either one JSON object or a block of labeled lines. The report is printed in every case, but the
 * exit code is Success only when the daemon answered and Unreachable otherwise.
 */
#include <optional>

#include "arguments.h"
#include "cli.h"
#include "commands/commands.h"
#include "profile_json.h"
#include "services/failure.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"
#include "services/storage_service.h"

using nlohmann::ordered_json;

namespace {

// "01:02:03"
QString clockText(qint64 seconds) {
  // Hours do not wrap at 24 and may grow past two digits: 90061 seconds gives "25:01:01".
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The daemon's reply reduced to its state text and the connected time in seconds.
struct DaemonAnswer {
  QString state;
  qint64 seconds = 0;
};

}  // namespace

QCoro::Task<ExitCode> runStatus(Cli& cli, const Invocation&) {
  const bool installed = co_await cli.installer().isInstalled();
  std::optional<DaemonAnswer> answer;
  // reachDaemon answers an error text, or nothing when the daemon can be reached; the request is
  // sent only in the second case.
  std::optional<QString> error = co_await cli.reachDaemon();
  if (!error) {
    try {
      ordered_json request = {{"type", "status"}};
      const ordered_json response = co_await cli.ipc().sendCommand(std::move(request));
      const auto state = response.find("vpn_state");
      const auto duration = response.find("duration");
      // A reply without a string vpn_state is handled like an IPC failure: error gets the text and
      // answer stays empty.
      if (state == response.end() || !state->is_string()) throw Failure::exception(QStringLiteral("no state in the daemon's answer"));
      // A missing or non-integer duration counts as 0 instead of failing the command.
      answer = DaemonAnswer{QString::fromStdString(state->get<std::string>()),
                            duration != response.end() && duration->is_number_integer() ? duration->get<qint64>() : 0};
    } catch (const Failure& failure) {
      error = failure.text();
    }
  }
  // The profile is loaded whatever the daemon did, so the report shows it even when the daemon is
  // unreachable.
  const std::optional<VlessProfile> profile = co_await cli.storage().loadProfile();

  // An answer outranks the installer: a daemon that answers is "running" even when no job is
  // installed.
  const QString daemon = answer      ? QStringLiteral("running")
                         : installed ? QStringLiteral("not_answering")
                                     : QStringLiteral("not_installed");
  // connected_seconds is given only in the connected state; every other state gives null.
  const bool connected = answer && answer->state == QStringLiteral("connected");
  const ordered_json object = {
      {"ok", answer.has_value()},
      {"daemon", daemon.toStdString()},
      {"installed", installed},
      {"state", answer ? jsonText(answer->state) : ordered_json(nullptr)},
      {"connected_seconds", connected ? ordered_json(answer->seconds) : ordered_json(nullptr)},
      {"profile", profile ? profileSummaryJson(*profile) : ordered_json(nullptr)},
      {"last_error", jsonText(error)},
  };

  QString daemonText = daemon;
  // For people, "not_answering" becomes "not answering".
  daemonText.replace(QLatin1Char('_'), QLatin1Char(' '));
  if (answer && !installed) daemonText += QStringLiteral(" (no launchd job installed)");
  QString stateText = answer ? answer->state : QStringLiteral("unknown");
  if (connected) stateText += QStringLiteral(" for ") + clockText(answer->seconds);
  const QString text = QStringLiteral("daemon:     ") + daemonText + QStringLiteral("\nstate:      ") + stateText +
                       QStringLiteral("\nprofile:    ") +
                       (profile ? profileSummaryText(*profile) : QStringLiteral("none")) +
                       QStringLiteral("\nlast error: ") + error.value_or(QStringLiteral("none"));
  cli.out().result(object, text);
  // Without an answer, error is always set, either from reachDaemon or from the caught failure, so
  // the dereference holds.
  if (!answer) Output::note(QStringLiteral("ostrivelctl: ") + *error);
  co_return answer ? ExitCode::Success : ExitCode::Unreachable;
}
