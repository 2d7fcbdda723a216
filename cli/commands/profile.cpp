/*
 * Implements the import, profile and forget commands on top of the app's profile holder and
 * storage service. Import takes the link from its argument, or from standard input when the
 * argument is "-", and hands it to the profile holder. On success it reads the holder's state back
 * to print the saved profile. Profile only reads storage. Forget loads the stored profile before
 * deleting through the holder, so it can say whether anything was there. Store failures arrive as
 * Failure exceptions and end in exit code Failed with their text.
 */
#include "arguments.h"
#include "cli.h"
#include "commands/commands.h"
#include "link_problem.h"
#include "profile_json.h"
#include "providers/profile_notifier.h"
#include "services/failure.h"
#include "services/storage_service.h"

#include <cstdio>

using nlohmann::ordered_json;

namespace {

// Shown by the profile command when storage holds no profile.
const QString kNoProfile = QStringLiteral("no profile: import a vless:// link first");

QString profileText(const VlessProfile& p) {
  QString text;
  const auto row = [&](const char* label, const QString& value) {
    // Each label is padded to 13 columns so the values line up; "fingerprint:" is the longest at
    // 12 characters, which leaves one space.
    text += QString::fromUtf8(label).leftJustified(13) + value + QLatin1Char('\n');
  };
  row("name:", p.name());
  // Only the first 8 characters of the user id are printed, and the dots mark that it is cut.
  row("user id:", maskedUserId(p) + QStringLiteral("..."));
  row("server:", p.serverAddress());
  row("port:", QString::number(p.port()));
  row("public key:", p.publicKey());
  row("short id:", p.shortId());
  row("sni:", p.sni());
  row("fingerprint:", p.fingerprint());
  row("flow:", p.flow());
  row("security:", p.security());
  row("type:", p.type());
  // An empty label still pads to 13 spaces, so the warning sits under the values.
  if (!p.isValid()) row("", QStringLiteral("(not usable: import a vless:// link again)"));
  return text;
}

QString readStandardInput() {
  QByteArray bytes;
  char buffer[4096];
  // Reads 4096-byte chunks until fread gives 0, at end of file or on error. The bytes are decoded
  // as UTF-8 only once all are in, so a character split across two chunks stays whole.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) bytes.append(buffer, static_cast<qsizetype>(n));
  return QString::fromUtf8(bytes);
}

}  // namespace

QCoro::Task<ExitCode> runImport(Cli& cli, const Invocation& invocation) {
  const Output& out = cli.out();
  const QString argument = invocation.arguments.first();
  // The argument "-" means the link is piped in; any other argument is the link itself.
  const QString text = argument == QStringLiteral("-") ? readStandardInput() : argument;
  bool imported = false;
  std::optional<QString> storeError;
  try {
    // The app's import: trimmed, parsed, saved only when usable.
    imported = co_await cli.profile().importFromUri(text);
  } catch (const Failure& failure) {
    // The text is kept and reported after the try block; a store failure is reported instead of
    // the parse result.
    storeError = failure.text();
  }
  if (storeError) co_return out.fail(ExitCode::Failed, *storeError);
  // The link was refused without a store error: linkProblem parses the trimmed text again to say
  // what it lacks.
  if (!imported) co_return out.fail(ExitCode::Failed, linkProblem(text.trimmed()));
  // After a successful import the holder's state is the saved profile, and this dereference relies
  // on that.
  const VlessProfile& profile = *cli.profile().state();
  out.result({{"ok", true}, {"profile", profileJson(profile)}},
             QStringLiteral("imported: ") + profileSummaryText(profile));
  co_return ExitCode::Success;
}

QCoro::Task<ExitCode> runProfile(Cli& cli, const Invocation&) {
  const std::optional<VlessProfile> profile = co_await cli.storage().loadProfile();
  if (!profile) co_return cli.out().fail(ExitCode::Failed, kNoProfile);
  cli.out().result({{"ok", true}, {"profile", profileJson(*profile)}}, profileText(*profile));
  co_return ExitCode::Success;
}

QCoro::Task<ExitCode> runForget(Cli& cli, const Invocation&) {
  // Loaded before the delete so the result can say whether a profile existed; with none stored,
  // the delete still runs and the command succeeds.
  const std::optional<VlessProfile> stored = co_await cli.storage().loadProfile();
  std::optional<QString> storeError;
  try {
    // As the settings panel does: through the profile holder.
    co_await cli.profile().deleteProfile();
  } catch (const Failure& failure) {
    storeError = failure.text();
  }
  if (storeError) co_return cli.out().fail(ExitCode::Failed, *storeError);
  // "forgotten" is false when nothing was stored, yet the exit code is Success either way.
  cli.out().result({{"ok", true}, {"forgotten", stored.has_value()}},
                   stored ? QStringLiteral("profile forgotten") : QStringLiteral("no profile was stored"));
  co_return ExitCode::Success;
}
