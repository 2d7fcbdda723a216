// ostrivelctl: the tunnel from the command line, through the app's own core.
#include <QCoreApplication>
#include <QCoroTask>
#include <variant>

#include "arguments.h"
#include "cli.h"
#include "command_table.h"
#include "core_log.h"
#include "help_text.h"
#include "output.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Names the preference store: the app's own, so both read and write the one profile.
  QCoreApplication::setOrganizationName(QStringLiteral("Ostrivel"));
  QCoreApplication::setApplicationName(QStringLiteral("Ostrivel"));
  // Installed before the arguments are parsed, so core log lines stay off standard output from
  // then on.
  core_log::capture();

  // The program name is dropped; parseArguments gets only the words the user typed.
  const auto parsed = parseArguments(QCoreApplication::arguments().mid(1));
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    // A usage error carries whether --json was seen, so even this failure follows the output mode.
    Output(error->json).fail(ExitCode::Usage, error->message);
    Output::note(QStringLiteral("Try 'ostrivelctl --help'."));
    return static_cast<int>(ExitCode::Usage);
  }
  const Invocation& invocation = std::get<Invocation>(parsed);
  const Output out(invocation.json);
  const CommandInfo* command = findCommand(invocation.command);

  // Help and version are handled before any Cli is built, so they need no daemon or storage; with
  // no known command, help shows the whole program's.
  if (invocation.help) {
    const QString text = command ? commandHelp(*command) : programHelp();
    out.result({{"ok", true}, {"help", text.toStdString()}}, text);
    return static_cast<int>(ExitCode::Success);
  }
  if (invocation.version) {
    out.result({{"ok", true}, {"version", OSTRIVEL_VERSION}}, versionText());
    return static_cast<int>(ExitCode::Success);
  }
  Cli cli(out);
  // waitFor runs the event loop until the command's coroutine ends and gives back its exit code.
  return static_cast<int>(QCoro::waitFor(command->run(cli, invocation)));
}
