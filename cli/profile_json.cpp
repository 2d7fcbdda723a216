/*
 * Turns a profile into the JSON objects and text lines the commands print, with keys in the fixed
 * order that ordered_json keeps.
 */
#include "profile_json.h"

using nlohmann::ordered_json;

// left(8) gives the whole id when it is shorter than 8 characters, and empty for an empty id.
QString maskedUserId(const VlessProfile& profile) { return profile.uuid().left(8); }

ordered_json profileJson(const VlessProfile& profile) {
  return {
      {"name", profile.name().toStdString()},
      {"uuid", maskedUserId(profile).toStdString()},
      {"server_address", profile.serverAddress().toStdString()},
      {"port", profile.port()},
      {"public_key", profile.publicKey().toStdString()},
      {"short_id", profile.shortId().toStdString()},
      {"sni", profile.sni().toStdString()},
      {"fingerprint", profile.fingerprint().toStdString()},
      {"flow", profile.flow().toStdString()},
      {"security", profile.security().toStdString()},
      {"type", profile.type().toStdString()},
      {"valid", profile.isValid()},
  };
}

ordered_json profileSummaryJson(const VlessProfile& profile) {
  return {{"server_address", profile.serverAddress().toStdString()},
          {"port", profile.port()},
          {"sni", profile.sni().toStdString()}};
}

QString profileSummaryText(const VlessProfile& profile) {
  return profile.serverAddress() + QLatin1Char(':') + QString::number(profile.port()) +
         QStringLiteral(", SNI ") + (profile.sni().isEmpty() ? QStringLiteral("(none)") : profile.sni());
}
