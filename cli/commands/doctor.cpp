#include <QDir>
#include <QFileInfo>
#include <optional>
#include <vector>

#include "arguments.h"
#include "cli.h"
#include "commands/commands.h"
#include "doctor/daemon_logs.h"
#include "doctor/file_checks.h"
#include "doctor/loopback.h"
#include "doctor/processes.h"
#include "platform/installer_paths.h"
#include "services/failure.h"
#include "services/service_ipc.h"
#include "socket_owner.h"

using nlohmann::ordered_json;

namespace {

constexpr quint16 kControlPort = 23580;
constexpr quint16 kProxyPort = 10808;
constexpr int kLogLines = 10;
const QString kAsRoot = QStringLiteral("run sudo ostrivelctl doctor to see which program");

// One finding: ok, FAIL, or (nothing) not checkable by this user.
struct Check {
  const char* name;
  std::optional<bool> ok;
  QString detail;
};

QString describe(const ProcessInfo& p) {
  return QString::fromStdString(p.name) + QStringLiteral(" (pid ") + QString::number(p.pid) +
         (p.uid == 0 ? QStringLiteral(", root") : QStringLiteral(", uid ") + QString::number(p.uid)) +
         (p.program.empty() ? QString() : QStringLiteral(", ") + QString::fromStdString(p.program)) + QLatin1Char(')');
}

Check filesCheck(const ServiceInstallerConfig& paths, const QString& plist) {
  if (!QFileInfo::exists(paths.helperToolsDir)) {
    return {"helper_files", false, paths.helperToolsDir + QStringLiteral(" is missing: the daemon is not installed")};
  }
  QStringList checked;
  if (QFileInfo::exists(plist)) checked << plist;
  const QDir helper(paths.helperToolsDir);
  checked << paths.helperToolsDir;
  for (const char* name : {"ostrivel-daemon", "xray", "tun2socks"}) checked << helper.filePath(QString::fromUtf8(name));
  QStringList problems;
  for (const QString& path : checked) {
    if (auto problem = rootOnlyProblem(path)) problems << *problem;
  }
  if (problems.isEmpty()) return {"helper_files", true, QStringLiteral("root's and not writable by others: ") + checked.join(QStringLiteral(", "))};
  return {"helper_files", false, problems.join(QStringLiteral("; "))};
}

Check programCheck(const char* name, const ServiceInstallerConfig& paths) {
  const QString path = QDir(paths.helperToolsDir).filePath(QString::fromUtf8(name));
  const QFileInfo file(path);
  if (!file.exists()) return {name, false, path + QStringLiteral(" is missing (was the app built without it?)")};
  if (!file.isExecutable()) return {name, false, path + QStringLiteral(" cannot be run")};
  return {name, true, path};
}

// Who holds the control port: the installed daemon, as root.
Check controlPortCheck(const std::vector<ProcessInfo>& holders, bool inUse, const QString& daemonPath) {
  if (holders.empty()) {
    if (inUse) return {"port_23580", std::nullopt, QStringLiteral("in use, by a process this user cannot inspect: ") + kAsRoot};
    return {"port_23580", false, QStringLiteral("nothing listens on 127.0.0.1:23580")};
  }
  const QString expected = QFileInfo(daemonPath).canonicalFilePath();
  QStringList wrong;
  for (const ProcessInfo& p : holders) {
    if (p.uid != 0 || expected.isEmpty() || QString::fromStdString(p.program) != expected) wrong << describe(p);
  }
  if (!wrong.isEmpty()) {
    return {"port_23580", false, QStringLiteral("held by ") + wrong.join(QStringLiteral(", ")) +
                                     QStringLiteral(", not the installed daemon ") + daemonPath + QStringLiteral(" as root")};
  }
  return {"port_23580", true, QStringLiteral("held by ") + describe(holders.front())};
}

// Who holds the proxy port: xray started by the daemon while the tunnel is up; nobody while it is down.
Check proxyPortCheck(const std::vector<ProcessInfo>& holders, bool inUse, const std::optional<QString>& state,
                     std::optional<pid_t> daemonPid) {
  const bool tunnelUp = state == QStringLiteral("connected") || state == QStringLiteral("connecting");
  if (holders.empty()) {
    if (inUse) return {"port_10808", std::nullopt, QStringLiteral("in use, by a process this user cannot inspect: ") + kAsRoot};
    if (state == QStringLiteral("connected")) return {"port_10808", false, QStringLiteral("nothing listens, although the tunnel is connected: xray is not running")};
    return {"port_10808", true, QStringLiteral("free (the tunnel is down)")};
  }
  QStringList wrong;
  for (const ProcessInfo& p : holders) {
    const bool daemonsXray = tunnelUp && p.name == "xray" && daemonPid && p.parent == *daemonPid;
    if (!daemonsXray) wrong << describe(p);
  }
  if (wrong.isEmpty()) return {"port_10808", true, QStringLiteral("held by ") + describe(holders.front()) + QStringLiteral(", started by the daemon")};
  return {"port_10808", false,
          QStringLiteral("held by ") + wrong.join(QStringLiteral(", ")) +
              (tunnelUp ? QStringLiteral(", not by the daemon's xray") : QStringLiteral(" while the tunnel is down: xray cannot start"))};
}

QString mark(const Check& check) {
  if (!check.ok) return QStringLiteral("--  ");
  return *check.ok ? QStringLiteral("ok  ") : QStringLiteral("FAIL");
}

}  // namespace

QCoro::Task<ExitCode> runDoctor(Cli& cli, const Invocation&) {
  const ServiceInstallerConfig paths = platformInstallerConfig();
  const QString plist = QDir(paths.launchDaemonsDir).filePath(QStringLiteral("com.ostrivel.daemon.plist"));
  const QString daemonPath = QDir(paths.helperToolsDir).filePath(QStringLiteral("ostrivel-daemon"));
  std::vector<Check> checks;

  checks.push_back(QFileInfo::exists(plist) ? Check{"plist", true, plist}
                                            : Check{"plist", false, plist + QStringLiteral(" is missing: the daemon is not installed (ostrivelctl install)")});
  checks.push_back(filesCheck(paths, plist));

  // The daemon, through the app's own client: it answers, and in which state the tunnel is.
  std::optional<QString> state;
  std::optional<QString> unreachable = co_await cli.reachDaemon();
  if (!unreachable) {
    try {
      ordered_json request = {{"type", "status"}};
      const ordered_json response = co_await cli.ipc().sendCommand(std::move(request));
      const auto vpnState = response.find("vpn_state");
      if (response.find("success") != response.end() && response["success"] == true && vpnState != response.end() &&
          vpnState->is_string()) {
        state = QString::fromStdString(vpnState->get<std::string>());
      } else {
        unreachable = QStringLiteral("the daemon's answer to status is not usable: ") + QString::fromStdString(response.dump());
      }
    } catch (const Failure& failure) {
      unreachable = failure.text();
    }
  }
  checks.push_back(state ? Check{"daemon_answers", true, QStringLiteral("answers on 127.0.0.1:23580; the tunnel is ") + *state}
                         : Check{"daemon_answers", false, *unreachable});

  // A connection of our own, to ask the system who owns the socket at its other end.
  const std::unique_ptr<QTcpSocket> probe = co_await openLoopback(kControlPort);
  if (!probe) {
    checks.push_back({"daemon_socket_owner", false, QStringLiteral("nothing accepts connections on 127.0.0.1:23580")});
  } else {
    const bool answered = co_await answersPing(*probe);
    const auto owner = answered ? ostrivel::socket_owner::peerOwner(static_cast<int>(probe->socketDescriptor()))
                                : std::nullopt;
    if (!answered) {
      checks.push_back({"daemon_socket_owner", false, QStringLiteral("the program on 127.0.0.1:23580 does not answer a ping")});
    } else if (!owner) {
      checks.push_back({"daemon_socket_owner", false, QStringLiteral("the owner of the daemon's socket cannot be told")});
    } else if (*owner != 0) {
      checks.push_back({"daemon_socket_owner", false,
                        QStringLiteral("the socket on 127.0.0.1:23580 belongs to uid ") + QString::number(*owner) +
                            QStringLiteral(", not root: some other program poses as the daemon")});
    } else {
      checks.push_back({"daemon_socket_owner", true, QStringLiteral("root's")});
    }
  }

  const std::vector<ProcessInfo> controlHolders = listenersOf(kControlPort);
  checks.push_back(controlPortCheck(controlHolders, probe != nullptr, daemonPath));
  const std::vector<ProcessInfo> proxyHolders = listenersOf(kProxyPort);
  bool proxyInUse = false;
  if (proxyHolders.empty()) {
    const std::unique_ptr<QTcpSocket> proxyProbe = co_await openLoopback(kProxyPort);
    proxyInUse = proxyProbe != nullptr;
  }
  const std::optional<pid_t> daemonPid =
      controlHolders.size() == 1 ? std::optional<pid_t>(controlHolders.front().pid) : std::nullopt;
  checks.push_back(proxyPortCheck(proxyHolders, proxyInUse, state, daemonPid));
  checks.push_back(programCheck("xray", paths));
  checks.push_back(programCheck("tun2socks", paths));

  const QList<LogTail> logs = daemonLogs(paths.helperToolsDir, plist, kLogLines);

  bool allOk = true;
  ordered_json checkList = ordered_json::array();
  QString text;
  for (const Check& check : checks) {
    if (check.ok == false) allOk = false;
    checkList.push_back({{"name", check.name},
                         {"ok", check.ok ? ordered_json(*check.ok) : ordered_json(nullptr)},
                         {"detail", check.detail.toStdString()}});
    text += mark(check) + QStringLiteral("  ") + QString::fromUtf8(check.name).leftJustified(20) + check.detail + QLatin1Char('\n');
  }
  ordered_json logList = ordered_json::array();
  for (const LogTail& log : logs) {
    ordered_json lines = ordered_json::array();
    for (const QString& line : log.lines) lines.push_back(line.toStdString());
    logList.push_back({{"path", log.path.toStdString()},
                       {"lines", lines},
                       {"error", log.error.isEmpty() ? ordered_json(nullptr) : ordered_json(log.error.toStdString())}});
    text += QLatin1Char('\n') + log.path + QStringLiteral(": ");
    if (!log.error.isEmpty()) {
      text += QStringLiteral("cannot read: ") + log.error + QLatin1Char('\n');
    } else if (log.lines.isEmpty()) {
      text += QStringLiteral("empty\n");
    } else {
      text += QStringLiteral("last ") + QString::number(log.lines.size()) + QStringLiteral(" lines\n");
      for (const QString& line : log.lines) text += QStringLiteral("  ") + line + QLatin1Char('\n');
    }
  }
  cli.out().result({{"ok", allOk}, {"checks", checkList}, {"logs", logList}}, text);
  co_return allOk ? ExitCode::Success : ExitCode::Failed;
}
