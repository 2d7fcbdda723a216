/*
 * Builds the help texts from fixed prose and the command table, so each command's synopsis,
 * summary and details come from its table entry.
 */
#include "help_text.h"

#include "command_table.h"

QString programHelp() {
  QString text = QStringLiteral(
      "usage: ostrivelctl [--json] COMMAND [ARGUMENTS]\n"
      "\n"
      "Drives the Ostrivel tunnel from the command line, through the same daemon, profile and checks as\n"
      "the app; the app and ostrivelctl can run at once.\n"
      "\n"
      "Commands:\n");
  for (const CommandInfo& command : commandTable()) {
    // Synopses are padded to 24 columns so the summaries line up; a longer synopsis is not cut and
    // pushes its summary to the right.
    text += QStringLiteral("  %1  %2\n")
                .arg(QString::fromUtf8(command.synopsis).leftJustified(24), QString::fromUtf8(command.summary));
  }
  text += QStringLiteral(
      "\n"
      "Options:\n"
      "  --json     one JSON object per result on standard output (one per line for watch);\n"
      "             its key \"ok\" says whether the command succeeded\n"
      "  --help     this help, or a command's with the command\n"
      "  --version  the version\n"
      "\n"
      "Exit status: 0 success, 1 the operation failed (the error on standard error), 2 bad usage,\n"
      "3 the daemon cannot be reached.\n");
  return text;
}

QString commandHelp(const CommandInfo& command) {
  return QStringLiteral("usage: ostrivelctl [--json] %1\n\n%2\n")
      .arg(QString::fromUtf8(command.synopsis), QString::fromUtf8(command.details));
}

// OSTRIVEL_VERSION must expand to a string literal: it is joined to the text around it at compile
// time.
QString versionText() { return QStringLiteral("ostrivelctl (Ostrivel v" OSTRIVEL_VERSION ")"); }
