/*
 * Parses the link again with the profile model and names the required fields that are missing.
 */
#include "link_problem.h"

#include <QStringList>

#include "models/vless_profile.h"

QString linkProblem(const QString& text) {
  const QString invalid = QStringLiteral("Invalid VLESS link");
  const std::optional<VlessProfile> profile = VlessProfile::fromVlessUri(text);
  if (!profile) {
    // A parse failure gets a reason only when the scheme is wrong; otherwise the bare message is
    // given.
    if (!text.startsWith(QStringLiteral("vless://"))) return invalid + QStringLiteral(": it does not begin with vless://");
    return invalid;
  }
  QStringList lacks;
  if (profile->uuid().isEmpty()) lacks << QStringLiteral("the user id before \"@\"");
  if (profile->serverAddress().isEmpty()) lacks << QStringLiteral("the server address");
  if (profile->port() <= 0) lacks << QStringLiteral("a port above 0");
  if (profile->publicKey().isEmpty()) lacks << QStringLiteral("the server's public key (pbk)");
  // The missing fields are listed in a fixed order, joined by commas; a link that parses with all
  // four present gets the bare message.
  return lacks.isEmpty() ? invalid : invalid + QStringLiteral(": it lacks ") + lacks.join(QStringLiteral(", "));
}
