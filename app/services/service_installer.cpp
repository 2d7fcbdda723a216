#include "services/service_installer.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QtDebug>

#include "services/admin_command.h"
#include "services/precise_sleep.h"

using namespace std::chrono_literals;

namespace {

const QString kLabel = QStringLiteral("com.ostrivel.daemon");
const QString kPlistFileName = QStringLiteral("com.ostrivel.daemon.plist");
const QString kDaemonFileName = QStringLiteral("ostrivel-daemon");
// The programs the daemon starts from its own folder; the tunnel cannot work without them.
const QStringList kOutsidePrograms = {QStringLiteral("xray"), QStringLiteral("tun2socks")};
constexpr auto kProbeTimeout = 2s;
constexpr int kStartProbes = 10;
// The executable's directory and its next nine ancestors.
constexpr int kSearchDepth = 10;

// Text for a plist <string>. Besides the markup characters, a carriage return is written as a
// reference because XML readers turn a literal one into a line feed.
QString xmlEscaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&':
        out += QLatin1String("&amp;");
        break;
      case '<':
        out += QLatin1String("&lt;");
        break;
      case '>':
        out += QLatin1String("&gt;");
        break;
      case '\r':
        out += QLatin1String("&#13;");
        break;
      default:
        out += c;
    }
  }
  return out;
}

// XML 1.0 has no way at all to carry the other control characters, not even as references.
bool fitsInXml(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
      return false;
  }
  return true;
}

QString parentDir(const QString& dir) { return QFileInfo(dir).absolutePath(); }

// Shell steps that give root a fresh `folder` (mode 0755, root:wheel) in place of whatever was
// there: an older install, or a link, which rm removes itself rather than following. mkdir
// without -p fails on anything that appears at the name in between.
QString freshFolderSteps(const QString& folder) {
  const QString quoted = shellQuote(folder);
  return QStringLiteral("rm -rf ") + quoted + QStringLiteral(" && mkdir -p ") +
         shellQuote(parentDir(folder)) + QStringLiteral(" && mkdir -m 755 ") + quoted +
         QStringLiteral(" && chown root:wheel ") + quoted;
}

// Shell steps that copy `source` into `folder` as `name` (mode 0755, root:wheel). The copy is
// made under a hidden name and renamed when whole and owned, so the final name never holds a
// half-written program that launchd or the daemon could start.
QString copySteps(const QString& source, const QString& folder, const QString& name) {
  const QString partial =
      shellQuote(QDir(folder).filePath(QLatin1Char('.') + name + QStringLiteral(".partial")));
  return QStringLiteral("cp ") + shellQuote(source) + QLatin1Char(' ') + partial +
         QStringLiteral(" && chown root:wheel ") + partial + QStringLiteral(" && chmod 755 ") + partial +
         QStringLiteral(" && mv -f ") + partial + QLatin1Char(' ') + shellQuote(QDir(folder).filePath(name));
}

// Shell steps that put the daemon and its outside programs, all taken from the daemon's folder,
// into a fresh `helperDir`.
QString helperToolsSteps(const QString& daemon, const QString& helperDir) {
  const QDir sourceDir = QFileInfo(daemon).absoluteDir();
  QStringList steps{freshFolderSteps(helperDir), copySteps(daemon, helperDir, kDaemonFileName)};
  for (const QString& program : kOutsidePrograms) {
    steps << copySteps(sourceDir.filePath(program), helperDir, program);
  }
  return steps.join(QStringLiteral(" && "));
}

// The outside programs that are not beside `daemon`.
QStringList missingOutsidePrograms(const QString& daemon) {
  const QDir sourceDir = QFileInfo(daemon).absoluteDir();
  QStringList missing;
  for (const QString& program : kOutsidePrograms) {
    if (!QFileInfo::exists(sourceDir.filePath(program))) missing << sourceDir.filePath(program);
  }
  return missing;
}

}  // namespace

QString ServiceInstallerConfig::runningExecutableDir() {
  return QFileInfo(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()).absolutePath();
}

ServiceInstaller::ServiceInstaller(ServiceInstallerConfig config) : m_config(std::move(config)) {}

QString ServiceInstaller::installedPlistPath() const {
  return QDir(m_config.launchDaemonsDir).filePath(kPlistFileName);
}

QString ServiceInstaller::installedDaemonPath() const {
  return QDir(m_config.helperToolsDir).filePath(kDaemonFileName);
}

QString ServiceInstaller::tempPlistPath() const { return QDir(m_config.tempDir).filePath(kPlistFileName); }

QString ServiceInstaller::logPath(const QString& suffix) const {
  return QDir(m_config.logDir).filePath(kDaemonFileName + suffix);
}

QCoro::Task<bool> ServiceInstaller::isInstalled() const { co_return QFileInfo::exists(installedPlistPath()); }

QCoro::Task<bool> ServiceInstaller::isRunning() const {
  QTcpSocket socket;
  const QDeadlineTimer deadline(kProbeTimeout);
  socket.connectToHost(m_config.probeHost, m_config.probePort);
  // Waiting for the state rather than for "connected" lets a refusal answer at once.
  while (socket.state() != QAbstractSocket::ConnectedState &&
         socket.state() != QAbstractSocket::UnconnectedState) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
    if (remaining <= 0ms) break;
    const auto changed = co_await qCoro(&socket, &QAbstractSocket::stateChanged, remaining);
    if (!changed) break;
  }
  const bool connected = socket.state() == QAbstractSocket::ConnectedState;
  bool daemon = false;
  if (connected) daemon = co_await isDaemonPeer(socket.socketDescriptor(), m_config.daemonOwner, deadline);
  socket.abort();
  m_refusal = connected && !daemon ? notTheDaemonText(m_config.probeHost, m_config.probePort) : QString();
  co_return daemon;
}

QCoro::Task<bool> ServiceInstaller::ensureReady() {
  // g++ 12 miscompiles a co_await inside an if condition; every result gets a name first.
  const bool running = co_await isRunning();
  if (running) co_return true;
  const bool installed = co_await isInstalled();
  if (!installed) co_return false;
  co_return co_await start();
}

QCoro::Task<bool> ServiceInstaller::install() {
  const QString daemon = daemonPath();
  if (!QFileInfo::exists(daemon)) {
    qDebug().noquote() << QStringLiteral("[Installer] Daemon binary not found: ") + daemon;
    co_return false;
  }
  qDebug().noquote() << QStringLiteral("[Installer] Installing daemon from: ") + daemon;
  const QStringList missing = missingOutsidePrograms(daemon);
  if (!missing.isEmpty()) {
    qDebug().noquote() << QStringLiteral("[Installer] Install error: missing beside the daemon: ") +
                              missing.join(QStringLiteral(", "));
    co_return false;
  }
  const QString installedDaemon = installedDaemonPath();
  if (!fitsInXml(installedDaemon) || !fitsInXml(m_config.logDir)) {
    qDebug().noquote() << QStringLiteral(
                              "[Installer] Install error: the daemon's path cannot be written to a "
                              "property list: ") +
                              installedDaemon;
    co_return false;
  }

  const QString tempPlist = tempPlistPath();
  // Root copies this file into place, so it is always created afresh by us: an older file (or a
  // link planted under this name in a shared temporary folder) is removed, never written through.
  QFile::remove(tempPlist);
  QFile file(tempPlist);
  const QByteArray plist = buildPlist(installedDaemon, m_config.logDir).toUtf8();
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(plist) != plist.size() ||
      !file.flush()) {
    qDebug().noquote() << QStringLiteral("[Installer] Install error: ") + file.errorString();
    if (file.isOpen()) file.remove();
    co_return false;
  }
  file.close();

  const QString installed = shellQuote(installedPlistPath());
  const QString command = QStringLiteral("cp ") + shellQuote(tempPlist) + QLatin1Char(' ') + installed +
                          QStringLiteral(" && chmod 644 ") + installed +
                          QStringLiteral(" && chown root:wheel ") + installed + QStringLiteral(" && ") +
                          helperToolsSteps(daemon, m_config.helperToolsDir) +
                          QStringLiteral(" && launchctl load -w ") + installed;
  const AdminCommandResult result = co_await runAdminCommand(command);
  qDebug().noquote() << QStringLiteral("[Installer] Install exit: ") + QString::number(result.exitCode);
  QFile::remove(tempPlist);
  if (result.exitCode != 0) {
    qDebug().noquote() << QStringLiteral("[Installer] Install error: ") + result.errorOutput;
    co_return false;
  }

  const bool running = co_await waitUntilRunning();
  if (running) co_return true;
  // Installed but not answering yet: the caller's start() probes again.
  co_return co_await isInstalled();
}

QCoro::Task<bool> ServiceInstaller::start() {
  const bool running = co_await isRunning();
  if (running) co_return true;
  // launchd's own answer says nothing about whether the daemon came up; the probes decide.
  co_await runAdminCommand(QStringLiteral("launchctl kickstart -k system/") + kLabel);
  co_return co_await waitUntilRunning();
}

QCoro::Task<bool> ServiceInstaller::uninstall() {
  const AdminCommandResult result = co_await runAdminCommand(
      QStringLiteral("launchctl bootout system/") + kLabel + QStringLiteral(" 2>/dev/null; rm -f ") +
      shellQuote(installedPlistPath()) + QLatin1Char(' ') + shellQuote(logPath(QStringLiteral(".log"))) +
      QLatin1Char(' ') + shellQuote(logPath(QStringLiteral(".err"))) + QStringLiteral(" && rm -rf ") +
      shellQuote(m_config.helperToolsDir));
  qDebug().noquote() << QStringLiteral("[Installer] Uninstall exit: ") + QString::number(result.exitCode);
  const bool installed = co_await isInstalled();
  co_return !installed;
}

QCoro::Task<bool> ServiceInstaller::waitUntilRunning() const {
  for (int probe = 0; probe < kStartProbes; ++probe) {
    co_await preciseSleep(m_config.probePause);
    const bool running = co_await isRunning();
    if (running) co_return true;
  }
  co_return false;
}

QString ServiceInstaller::daemonPath() const {
  const QDir dir(m_config.executableDir);
  QStringList candidates{
      dir.filePath(kDaemonFileName),
      dir.filePath(QStringLiteral("bin/") + kDaemonFileName),
      QDir::cleanPath(dir.filePath(QStringLiteral("../Resources/bin/") + kDaemonFileName)),
  };
  QString ancestor = m_config.executableDir;
  for (int level = 0; level < kSearchDepth; ++level) {
    candidates << QDir(ancestor).filePath(QStringLiteral("bin/") + kDaemonFileName);
    ancestor = parentDir(ancestor);
  }

  for (const QString& candidate : candidates) {
    if (QFileInfo::exists(candidate)) {
      qDebug().noquote() << QStringLiteral("[Installer] Found daemon at: ") + candidate;
      return candidate;
    }
  }
  qDebug().noquote() << QStringLiteral("[Installer] Daemon not found. Searched: [") +
                            candidates.join(QStringLiteral(", ")) + QLatin1Char(']');
  return candidates.first();
}

QString ServiceInstaller::buildPlist(const QString& daemonPath, const QString& logDir) {
  const QString program = xmlEscaped(daemonPath);
  const QString workingDir = xmlEscaped(QFileInfo(daemonPath).absolutePath());
  const QString logBase = xmlEscaped(QDir(logDir).filePath(kDaemonFileName));
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\">\n"
             "<dict>\n"
             "  <key>Label</key>\n"
             "  <string>%1</string>\n"
             "  <key>ProgramArguments</key>\n"
             "  <array>\n"
             "    <string>%2</string>\n"
             "    <string>run</string>\n"
             "  </array>\n"
             "  <key>WorkingDirectory</key>\n"
             "  <string>%3</string>\n"
             "  <key>RunAtLoad</key>\n"
             "  <true/>\n"
             "  <key>KeepAlive</key>\n"
             "  <true/>\n"
             "  <key>StandardOutPath</key>\n"
             "  <string>%4.log</string>\n"
             "  <key>StandardErrorPath</key>\n"
             "  <string>%4.err</string>\n"
             "</dict>\n"
             "</plist>")
      .arg(kLabel, program, workingDir, logBase);
}
