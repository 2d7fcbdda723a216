#pragma once

#include <QString>
#include <optional>

// One VLESS + XTLS-Reality server. A plain value: every field is set when the profile is made and
// never changes; a new link or a deletion replaces the whole value.
class VlessProfile {
 public:
  VlessProfile(QString name, QString uuid, QString serverAddress, qint64 port, QString publicKey,
               QString shortId, QString sni, QString fingerprint, QString flow, QString security,
               QString type);

  // Takes a "vless://uuid@host:port?params#name" share link apart. Any fault gives nothing: a wrong
  // prefix, a missing "@" or ":", a port that is not a signed decimal integer, a malformed percent
  // escape or escaped bytes that are not UTF-8. Nothing is trimmed or checked for form here.
  static std::optional<VlessProfile> fromVlessUri(const QString& link);

  // Restores the stored form written by toJson(). Absent or null keys take the stored defaults; a
  // value of any other JSON type than expected gives nothing for the whole profile.
  static std::optional<VlessProfile> fromJson(const QString& text);

  // The stored form: one compact JSON object with the eleven keys in field order.
  QString toJson() const;

  // Whether the profile may be saved and used for connecting.
  bool isValid() const;

  const QString& name() const { return m_name; }
  const QString& uuid() const { return m_uuid; }
  const QString& serverAddress() const { return m_serverAddress; }
  qint64 port() const { return m_port; }
  const QString& publicKey() const { return m_publicKey; }
  const QString& shortId() const { return m_shortId; }
  const QString& sni() const { return m_sni; }
  const QString& fingerprint() const { return m_fingerprint; }
  const QString& flow() const { return m_flow; }
  const QString& security() const { return m_security; }
  const QString& type() const { return m_type; }

  friend bool operator==(const VlessProfile&, const VlessProfile&) = default;

 private:
  QString m_name;
  QString m_uuid;
  QString m_serverAddress;
  qint64 m_port;
  QString m_publicKey;
  QString m_shortId;
  QString m_sni;
  QString m_fingerprint;
  QString m_flow;
  QString m_security;
  QString m_type;
};
