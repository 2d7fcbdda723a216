#pragma once

// Runs ostrivelctl as a user would: the program from an installed bundle, its own process, with the
// app's preferences and the simulated system root in private folders.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace cli_test {

// What one run printed and how it ended.
struct CtlRun {
  int code = -1;
  QString out;
  QString err;

  // The first line of standard output as JSON (--json runs).
  nlohmann::ordered_json json() const {
    return nlohmann::ordered_json::parse(out.section(QLatin1Char('\n'), 0, 0).toStdString());
  }
};

// The bundle of this build, laid out by `cmake --install` into a temporary folder, with the
// simulated xray and tun2socks where a Mac's bundle carries the real ones.
class Bundle {
 public:
  Bundle() {
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(OSTRIVEL_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(OSTRIVEL_BUILD_DIR), QStringLiteral("--prefix"),
                 m_prefix.path(), QStringLiteral("--component"), QStringLiteral("bundle")});
    if (!cmake.waitForFinished(60'000) || cmake.exitCode() != 0) {
      throw std::runtime_error("cmake --install failed: " + cmake.readAll().toStdString());
    }
    const QString simBin = qEnvironmentVariable("OSTRIVEL_SIM_DIR") + QStringLiteral("/bin/");
    for (const QString& tool : {QStringLiteral("xray"), QStringLiteral("tun2socks")}) {
      QFile::link(simBin + tool, contents() + QStringLiteral("/Resources/bin/") + tool);
    }
  }

  QString contents() const { return m_prefix.filePath(QStringLiteral("Ostrivel.app/Contents")); }
  QString ctl() const { return contents() + QStringLiteral("/MacOS/ostrivelctl"); }

 private:
  QTemporaryDir m_prefix;
};

// A private Mac: the system root the installer writes into and the user's preferences.
class Machine {
 public:
  Machine() {
    for (const char* dir : {"root/Library/LaunchDaemons", "root/Library/PrivilegedHelperTools", "root/tmp", "config"}) {
      QDir(m_dir.path()).mkpath(QString::fromUtf8(dir));
    }
  }

  QString root() const { return m_dir.filePath(QStringLiteral("root")); }
  QString config() const { return m_dir.filePath(QStringLiteral("config")); }
  QString helperTools() const { return root() + QStringLiteral("/Library/PrivilegedHelperTools/com.ostrivel.daemon"); }

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTRIVEL_SYSTEM_ROOT"), root());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
    return env;
  }

  // Starts `program` with `arguments`; the caller waits.
  void start(QProcess& process, const QString& program, const QStringList& arguments) const {
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
  }

  CtlRun run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
          int timeoutMs = 60'000) const {
    QProcess process;
    start(process, program, arguments);
    process.write(input);
    process.closeWriteChannel();
    CtlRun result;
    if (!process.waitForFinished(timeoutMs)) {
      process.kill();
      process.waitForFinished();
      result.err = QStringLiteral("(did not finish)");
      return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err += QString::fromUtf8(process.readAllStandardError());
    return result;
  }

 private:
  QTemporaryDir m_dir;
};

}  // namespace cli_test
