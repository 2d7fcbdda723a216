#pragma once

#include <QCoroTask>
#include <QString>

// One shell command run as root through the system's administrator-password prompt
// (`osascript -e 'do shell script "…" with administrator privileges'`).

struct AdminCommandResult {
  // osascript's exit code; -1 when it could not be started or did not exit normally.
  int exitCode = -1;
  // What osascript wrote on standard error (the reason for a refusal or a cancelled prompt),
  // or why it could not be run at all.
  QString errorOutput;
};

// `text` as one single-quoted shell word: every ' becomes '\'' so nothing in it can end the word.
QString shellQuote(const QString& text);

// Shows the prompt and waits, without a time-out, until the user has answered and the command ended.
QCoro::Task<AdminCommandResult> runAdminCommand(QString shellCommand);
