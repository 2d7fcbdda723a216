#pragma once

// Shared by the installer's tests: a temporary root whose every folder name holds characters that
// quoting must survive.

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include "services/service_installer.h"
#include "test_owner.h"

namespace installer_test {

// A folder name a user could give: quotes of both kinds, a backslash, XML markup and shell syntax.
inline const QString kAwkwardName = QStringLiteral("Ostrivel it's \"new\" \\ & <b> ; $(id) `id`");

// A loopback port on which nothing listens (the kernel just handed it out and it was closed again).
inline quint16 refusedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// <temp>/<awkward name>/ with LaunchDaemons/, tmp/ and an application bundle inside.
class InstallRoot {
 public:
  InstallRoot() : m_base(m_tmp.path() + QLatin1Char('/') + kAwkwardName) {
    QDir().mkpath(launchDaemonsDir());
    QDir().mkpath(tempDir());
    QDir().mkpath(executableDir());
  }

  QString base() const { return m_base; }
  QString launchDaemonsDir() const { return m_base + QStringLiteral("/LaunchDaemons"); }
  QString installedPlist() const { return launchDaemonsDir() + QStringLiteral("/com.ostrivel.daemon.plist"); }
  QString tempDir() const { return m_base + QStringLiteral("/tmp"); }
  QString tempPlist() const { return tempDir() + QStringLiteral("/com.ostrivel.daemon.plist"); }
  // Stands for /var/log.
  QString logDir() const { return m_base + QStringLiteral("/var/log"); }
  QString executableDir() const { return m_base + QStringLiteral("/Ostrivel.app/Contents/MacOS"); }
  QString daemonBesideApp() const { return executableDir() + QStringLiteral("/ostrivel-daemon"); }
  // Where the installed copies go (created by the installer, parent folder included).
  QString helperToolsDir() const {
    return m_base + QStringLiteral("/PrivilegedHelperTools/com.ostrivel.daemon");
  }
  QString installedDaemon() const { return helperToolsDir() + QStringLiteral("/ostrivel-daemon"); }

  ServiceInstallerConfig config(quint16 probePort, std::chrono::milliseconds probePause) const {
    return {
        .launchDaemonsDir = launchDaemonsDir(),
        .helperToolsDir = helperToolsDir(),
        .tempDir = tempDir(),
        .logDir = logDir(),
        .executableDir = executableDir(),
        .probeHost = QHostAddress(QHostAddress::LocalHost),
        .probePort = probePort,
        .daemonOwner = ownedByThisUser(),
        .probePause = probePause,
    };
  }

  // What an earlier installation left: the property list and the helper tools folder with its
  // three programs (which do nothing).
  void markInstalled() const {
    QFile plist(installedPlist());
    plist.open(QIODevice::WriteOnly);
    plist.write(ServiceInstaller::buildPlist(installedDaemon(), logDir()).toUtf8());
    QDir().mkpath(helperToolsDir());
    for (const char* name : {"ostrivel-daemon", "xray", "tun2socks"}) {
      QFile program(helperToolsDir() + QLatin1Char('/') + QLatin1String(name));
      program.open(QIODevice::WriteOnly);
      program.write("#!/bin/sh\nexit 0\n");
    }
  }

 private:
  QTemporaryDir m_tmp;
  QString m_base;
};

// Lays out `dir` as the app's own folder: the daemon this build made, with the simulated outside
// programs beside it, as the installer expects to find them. Links: the installer copies what they
// point at.
inline void layOutAppFolder(const QString& dir) {
  QDir().mkpath(dir);
  const QString buildBin = qEnvironmentVariable("OSTRIVEL_BIN_DIR");
  const QString simBin = qEnvironmentVariable("OSTRIVEL_SIM_DIR") + QStringLiteral("/bin");
  QFile::link(buildBin + QStringLiteral("/ostrivel-daemon"), dir + QStringLiteral("/ostrivel-daemon"));
  QFile::link(simBin + QStringLiteral("/xray"), dir + QStringLiteral("/xray"));
  QFile::link(simBin + QStringLiteral("/tun2socks"), dir + QStringLiteral("/tun2socks"));
}

}  // namespace installer_test
