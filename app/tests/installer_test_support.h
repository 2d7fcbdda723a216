#pragma once

// Shared by the installer's tests: a Qt application for the coroutines, the installer's log lines,
// and a temporary root whose every folder name holds characters that quoting must survive.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdio>

#include "services/service_installer.h"

namespace installer_test {

inline void ensureApplication() {
  static int argc = 1;
  static char name[] = "service_installer_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// Collects the "[Installer] …" lines while alive (and still prints everything).
class LogCapture {
 public:
  LogCapture() {
    s_lines.clear();
    m_previous = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() { qInstallMessageHandler(m_previous); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines() const { return s_lines; }
  QStringList linesStartingWith(const QString& prefix) const {
    QStringList out;
    for (const QString& line : s_lines) {
      if (line.startsWith(prefix)) out << line;
    }
    return out;
  }

 private:
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    if (message.startsWith(QLatin1String("[Installer] "))) s_lines << message;
  }

  static inline QStringList s_lines;
  QtMessageHandler m_previous = nullptr;
};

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
  QString executableDir() const { return m_base + QStringLiteral("/Ostrivel.app/Contents/MacOS"); }
  QString daemonBesideApp() const { return executableDir() + QStringLiteral("/ostrivel-daemon"); }

  ServiceInstallerConfig config(quint16 probePort, std::chrono::milliseconds probePause) const {
    return {
        .launchDaemonsDir = launchDaemonsDir(),
        .tempDir = tempDir(),
        .executableDir = executableDir(),
        .probeHost = QHostAddress(QHostAddress::LocalHost),
        .probePort = probePort,
        .probePause = probePause,
    };
  }

  // A property list left by an earlier installation.
  void markInstalled() const {
    QFile file(installedPlist());
    file.open(QIODevice::WriteOnly);
    file.write(ServiceInstaller::buildPlist(daemonBesideApp()).toUtf8());
  }

 private:
  QTemporaryDir m_tmp;
  QString m_base;
};

}  // namespace installer_test
