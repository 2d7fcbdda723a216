#pragma once

#include <QString>

struct CommandInfo;

// The program's help: usage, commands, options, exit codes.
QString programHelp();
// One command's help.
QString commandHelp(const CommandInfo& command);
// "Ostrivel v<version>", as the app's settings panel shows it, with this program's name.
QString versionText();
