#include <QCoroSignal>
#include <QTime>

#include "arguments.h"
#include "cli.h"
#include "commands/commands.h"
#include "interrupt.h"
#include "services/failure.h"
#include "services/service_ipc.h"

using nlohmann::ordered_json;

namespace {

// A key of a daemon message as text; nothing when absent or not a string.
std::optional<QString> textOf(const ordered_json& message, const char* key) {
  const auto value = message.find(key);
  if (value == message.end() || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

void printState(const Output& out, const QString& state, const std::optional<QString>& reason) {
  QString text = QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + state;
  if (reason && !reason->isEmpty()) text += QStringLiteral(": ") + *reason;
  const ordered_json why = reason && !reason->isEmpty() ? jsonText(*reason) : ordered_json(nullptr);
  out.result({{"state", state.toStdString()}, {"reason", why}}, text);
}

}  // namespace

QCoro::Task<ExitCode> runWatch(Cli& cli, const Invocation&) {
  const Output& out = cli.out();
  // Ctrl-C ends the watch, and the program, normally.
  Interrupt interrupt;
  const std::optional<QString> unreachable = co_await cli.reachDaemon();
  if (unreachable) co_return out.fail(ExitCode::Unreachable, *unreachable);

  // Events that came before the answer to "status" are older than the state it gives: the client hands
  // them on before the answer.
  bool started = false;
  QObject::connect(&cli.ipc(), &ServiceIpc::events, &interrupt, [&](const ordered_json& event) {
    if (!started || textOf(event, "type") != QStringLiteral("stateChanged")) return;
    const auto state = textOf(event, "vpn_state");
    if (state) printState(out, *state, textOf(event, "reason"));
  });

  std::optional<QString> now;
  try {
    ordered_json request = {{"type", "status"}};
    const ordered_json response = co_await cli.ipc().sendCommand(std::move(request));
    now = textOf(response, "vpn_state");
  } catch (const Failure& failure) {
    co_return out.fail(ExitCode::Unreachable, failure.text());
  }
  if (now) printState(out, *now, std::nullopt);
  started = true;

  co_await qCoro(&interrupt, &Interrupt::raised);
  co_return ExitCode::Success;
}
