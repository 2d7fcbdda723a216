#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// One command line, taken apart. Options may stand before or after the command:
//   ostrivelctl [--json] COMMAND [OPTIONS] [ARGUMENTS]
struct Invocation {
  QString command;        // empty with --help or --version alone
  QStringList arguments;  // the command's positional arguments
  bool json = false;
  bool help = false;
  bool version = false;
  bool noWait = false;  // connect only
};

// Why a command line was refused, in words for the user.
struct UsageError {
  QString message;
  bool json = false;  // --json was seen, so the error is also written as JSON
};

// `arguments` without the program's name. Checks the command's name, its options and the number of
// its arguments; --help and --version win over everything else that is well formed.
std::variant<Invocation, UsageError> parseArguments(const QStringList& arguments);
