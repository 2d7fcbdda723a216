#include "command_table.h"

#include "commands/commands.h"

namespace {

const CommandInfo kCommands[] = {
    {"status", "status", "the daemon, the tunnel's state and connected time, the stored profile",
     "Shows whether the daemon is installed and answering, the tunnel's state and how long it has been\n"
     "connected, the stored profile's server, port and SNI, and the error met while asking.\n"
     "Exits 3 when the daemon cannot be reached (everything else is still shown).",
     0, 0, false, &runStatus},
    {"connect", "connect [--no-wait]", "connect with the stored profile",
     "Builds the tunnel's configuration from the stored profile as the app does and asks the daemon to\n"
     "connect; waits until the tunnel is up or the attempt has failed.\n"
     "  --no-wait  return as soon as the daemon has started connecting",
     0, 0, true, &runConnect},
    {"disconnect", "disconnect", "take the tunnel down",
     "Asks the daemon to take the tunnel down and waits until it is down.", 0, 0, false, &runDisconnect},
    {"watch", "watch", "one line per state change, until interrupted",
     "Prints the tunnel's state now, then one line each time it changes (with the reason when the\n"
     "tunnel went down on a failure), until Ctrl-C. A lost daemon shows as \"disconnected\" with the\n"
     "reason \"service_disconnected\"; watching goes on when the daemon is back.",
     0, 0, false, &runWatch},
    {"import", "import LINK | import -", "store a vless:// link as the profile",
     "Parses a vless:// share link with the app's parser and stores it as the one profile, replacing\n"
     "any earlier one. With - the link is read from standard input, which keeps it (and the user id in\n"
     "it) out of the shell's history and the process list.",
     1, 1, false, &runImport},
    {"profile", "profile", "show the stored profile",
     "Shows the stored profile; the user id only as its first 8 characters.", 0, 0, false, &runProfile},
    {"forget", "forget", "delete the stored profile",
     "Deletes the stored profile, as the app's settings panel does.", 0, 0, false, &runForget},
    {"install", "install", "install and start the daemon (administrator prompt)",
     "Installs the daemon as a launchd job and starts it, as the app's setup does: one administrator\n"
     "prompt.",
     0, 0, false, &runInstall},
    {"uninstall", "uninstall", "remove the daemon (administrator prompt)",
     "Stops the daemon and removes its launchd job and helper folder, as the app's settings panel\n"
     "does: one administrator prompt.",
     0, 0, false, &runUninstall},
    {"doctor", "doctor", "check the installation, and show the daemon's last log lines",
     "Checks, each ok or FAIL with a reason: the launchd property list, the ownership and permissions of\n"
     "the helper files, that the daemon answers and its socket is root's, who holds ports 23580 and\n"
     "10808, that xray and tun2socks are present; then shows the last lines of the daemon's logs.\n"
     "Exits 1 when a check failed.",
     0, 0, false, &runDoctor},
};

}  // namespace

std::span<const CommandInfo> commandTable() { return kCommands; }

const CommandInfo* findCommand(const QString& name) {
  for (const CommandInfo& command : kCommands) {
    if (name == QLatin1String(command.name)) return &command;
  }
  return nullptr;
}
