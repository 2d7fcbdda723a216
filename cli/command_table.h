#pragma once

#include <QCoroTask>
#include <QString>
#include <span>

#include "exit_code.h"

class Cli;
struct Invocation;

// One command of ostrivelctl: its name, what the help says about it, what it accepts and what runs it.
struct CommandInfo {
  const char* name;
  const char* synopsis;  // the usage line after "ostrivelctl "
  const char* summary;   // one line for the program's help
  const char* details;   // the rest of the command's help
  int minArguments;
  int maxArguments;
  bool takesNoWait;
  QCoro::Task<ExitCode> (*run)(Cli& cli, const Invocation& invocation);
};

// Every command, in the order the help lists them.
std::span<const CommandInfo> commandTable();
// Nothing when there is no command of that name (names are compared exactly).
const CommandInfo* findCommand(const QString& name);
