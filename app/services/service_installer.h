#pragma once

#include <QCoroTask>
#include <QDir>
#include <QHostAddress>
#include <QString>
#include <chrono>

#include "platform/daemon_owner.h"
#include "services/daemon_peer.h"

// Where the installer looks and what it talks to. The defaults are the product's fixed values;
// tests point them at temporary folders and a short pause.
struct ServiceInstallerConfig {
  QString launchDaemonsDir = QStringLiteral("/Library/LaunchDaemons");
  // The root-owned folder the daemon and its outside programs are copied into and run from.
  QString helperToolsDir = QStringLiteral("/Library/PrivilegedHelperTools/com.ostrivel.daemon");
  QString tempDir = QDir::tempPath();
  // Where launchd writes the daemon's standard output and error: a folder only root can write, as
  // launchd opens those files as root and follows links.
  QString logDir = QStringLiteral("/var/log");
  // The running executable's directory with symbolic links resolved (in a bundle: Contents/MacOS).
  QString executableDir = runningExecutableDir();
  // The daemon's control endpoint.
  QHostAddress probeHost = QHostAddress(QHostAddress::LocalHost);
  quint16 probePort = 23580;
  // Whom the control endpoint's listener must belong to for the probe to count it as the daemon.
  DaemonOwner daemonOwner = platformDaemonOwner;
  // Pause before each of the probes that wait for a started daemon to answer.
  std::chrono::milliseconds probePause = std::chrono::seconds(1);

  static QString runningExecutableDir();
};

// Makes the daemon a system launchd job, starts it, tells whether it is installed and answering,
// and removes the job again. Every step that needs root costs the user one administrator prompt.
// Every operation answers true or false and logs its failures; none throws.
//
// launchd runs the daemon as root, and the daemon runs its outside programs as root, so none of
// them may run from the application's bundle, which the user can rewrite without a password:
// install copies all three into a folder only root can write and the job runs them from there.
//
// The operations read the installer's settings after they have resumed, so the installer must
// outlive them (it is owned by the application's state container).
class ServiceInstaller {
 public:
  explicit ServiceInstaller(ServiceInstallerConfig config = {});

  // The property list is in the LaunchDaemons folder (whether launchd loaded it is not checked).
  QCoro::Task<bool> isInstalled() const;
  // The daemon accepts a connection on its control endpoint within 2 seconds: something does, and
  // its socket belongs to the daemon's owner. Nothing is sent either way.
  QCoro::Task<bool> isRunning() const;
  // Running; or installed and started now (one prompt). False means: offer installation.
  QCoro::Task<bool> ensureReady();
  // Copies the daemon and its outside programs into the helper tools folder, writes and loads the
  // launchd job (one prompt); true when the daemon answers, or at least the job is installed,
  // afterwards.
  QCoro::Task<bool> install();
  // Asks launchd to restart the daemon (one prompt) unless it already answers; true when it
  // answers within about 10 seconds.
  QCoro::Task<bool> start();
  // Unloads the job and deletes its property list, the helper tools folder and the daemon's two
  // output files (one prompt); true when the list is gone.
  QCoro::Task<bool> uninstall();

  // The text to show when the latest probe found another program on the daemon's endpoint; empty
  // when it did not.
  QString refusal() const { return m_refusal; }

  // The launchd property list that runs `daemonPath run` from the daemon's own folder, its output
  // going to ostrivel-daemon.log and .err in `logDir`.
  static QString buildPlist(const QString& daemonPath, const QString& logDir = QStringLiteral("/var/log"));

 private:
  // Where the daemon file is, searched beside and above the executable; logged.
  QString daemonPath() const;
  // Up to 10 probes, each after a pause; true on the first that answers.
  QCoro::Task<bool> waitUntilRunning() const;
  QString installedPlistPath() const;
  QString installedDaemonPath() const;
  QString tempPlistPath() const;
  QString logPath(const QString& suffix) const;

  ServiceInstallerConfig m_config;
  // Set by every probe.
  mutable QString m_refusal;
};
