#include "arguments.h"

#include "command_table.h"

std::variant<Invocation, UsageError> parseArguments(const QStringList& arguments) {
  Invocation invocation;
  QStringList options;  // the command's own options, checked once the command is known
  bool optionsEnded = false;
  for (const QString& argument : arguments) {
    if (optionsEnded || argument == QStringLiteral("-") || !argument.startsWith(QLatin1Char('-'))) {
      if (invocation.command.isEmpty()) {
        invocation.command = argument;
      } else {
        invocation.arguments << argument;
      }
    } else if (argument == QStringLiteral("--")) {
      optionsEnded = true;
    } else if (argument == QStringLiteral("--json")) {
      invocation.json = true;
    } else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
      invocation.help = true;
    } else if (argument == QStringLiteral("--version")) {
      invocation.version = true;
    } else {
      options << argument;
    }
  }

  const auto refuse = [&](const QString& message) { return UsageError{message, invocation.json}; };
  const CommandInfo* command = nullptr;
  if (!invocation.command.isEmpty()) {
    command = findCommand(invocation.command);
    if (!command) return refuse(QStringLiteral("unknown command: ") + invocation.command);
  }
  for (const QString& option : options) {
    if (option == QStringLiteral("--no-wait") && command && command->takesNoWait) {
      invocation.noWait = true;
    } else {
      return refuse(QStringLiteral("unknown option: ") + option);
    }
  }
  if (invocation.help || invocation.version) return invocation;
  if (!command) return refuse(QStringLiteral("no command given"));

  const auto count = invocation.arguments.size();
  if (count < command->minArguments) {
    return refuse(QStringLiteral("missing argument: ostrivelctl ") + QString::fromUtf8(command->synopsis));
  }
  if (count > command->maxArguments) {
    return refuse(QStringLiteral("unexpected argument: ") + invocation.arguments[command->maxArguments]);
  }
  return invocation;
}
