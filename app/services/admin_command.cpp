#include "services/admin_command.h"

#include <QCoroSignal>
#include <QProcess>

namespace {

// An AppleScript string literal: only backslash and double quote are special inside it.
QString appleScriptString(QString text) {
  text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  text.replace(QLatin1Char('"'), QLatin1String("\\\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// The two ways a run ends, as one signal: it finished (normally or by a crash), or it never
// started, which emits neither `started` nor `finished`.
class ProcessEnd : public QObject {
  Q_OBJECT

 public:
  explicit ProcessEnd(QProcess* process) {
    connect(process, &QProcess::finished, this, &ProcessEnd::ended);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
      if (error == QProcess::FailedToStart) emit ended();
    });
  }

 signals:
  void ended();
};

}  // namespace

QString shellQuote(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QCoro::Task<AdminCommandResult> runAdminCommand(QString shellCommand) {
  const QStringList arguments{
      QStringLiteral("-e"),
      QStringLiteral("do shell script ") + appleScriptString(shellCommand) +
          QStringLiteral(" with administrator privileges\n"),
  };
  QProcess process;
  // Only the error output tells anything (why the command failed or the prompt was cancelled).
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  ProcessEnd end(&process);
  process.start(QStringLiteral("osascript"), arguments);
  // No time-out: the user may take as long as they like over the password.
  if (process.state() != QProcess::NotRunning) co_await qCoro(&end, &ProcessEnd::ended);

  AdminCommandResult result;
  result.errorOutput = QString::fromUtf8(process.readAllStandardError()).trimmed();
  if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit) {
    // A process that never ran reports exit code 0; that must not read as success.
    if (result.errorOutput.isEmpty()) result.errorOutput = process.errorString();
    co_return result;
  }
  result.exitCode = process.exitCode();
  co_return result;
}

#include "admin_command.moc"
