#include "models/vless_profile.h"

#include <QByteArray>
#include <QHash>
#include <QStringDecoder>
#include <QStringView>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

// Keys of the stored form, in field order.
namespace key {
constexpr const char* name = "name";
constexpr const char* uuid = "uuid";
constexpr const char* serverAddress = "serverAddress";
constexpr const char* port = "port";
constexpr const char* publicKey = "publicKey";
constexpr const char* shortId = "shortId";
constexpr const char* sni = "sni";
constexpr const char* fingerprint = "fingerprint";
constexpr const char* flow = "flow";
constexpr const char* security = "security";
constexpr const char* type = "type";
}  // namespace key

constexpr qint64 kDefaultPort = 443;
const QString kDefaultFingerprint = QStringLiteral("chrome");
const QString kDefaultFlow = QStringLiteral("xtls-rprx-vision");
const QString kDefaultSecurity = QStringLiteral("reality");
const QString kDefaultType = QStringLiteral("tcp");
const QString kImportedName = QStringLiteral("Imported");

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every byte sequence that is not UTF-8 gives nothing. Unlike QString::fromUtf8, a leading U+FEFF
// stays: it is part of the text, not a signature to drop. Stateless makes a sequence cut off at the
// end an error instead of a pending state.
std::optional<QString> decodeUtf8Exactly(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// Qt's own URL decoding lets a stray "%" through and replaces bad UTF-8 with U+FFFD; a link with
// either is malformed and must not turn into a profile with altered text, so this decoder is strict.
// Unescaped characters stand for their own UTF-8 bytes ("%" and "+" never occur inside a multi-byte
// sequence, so the escapes can be undone on the encoded bytes).
std::optional<QString> percentDecode(QStringView component, bool plusIsBlank) {
  const QByteArray encoded = component.toUtf8();
  QByteArray bytes;
  bytes.reserve(encoded.size());
  for (qsizetype i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '%') {
      if (i + 2 >= encoded.size()) return std::nullopt;
      const int high = hexDigitValue(encoded[i + 1]);
      const int low = hexDigitValue(encoded[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes.append(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      bytes.append(' ');
    } else {
      bytes.append(c);
    }
  }
  return decodeUtf8Exactly(bytes);
}

// An optional "+" or "-" followed by ASCII decimal digits, within the signed 64-bit range. No
// blanks, no other bases: share links write plain decimal ports.
std::optional<qint64> parseSignedDecimal(QStringView text) {
  qsizetype i = 0;
  bool negative = false;
  if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
    negative = text[0] == u'-';
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                 : quint64(std::numeric_limits<qint64>::max());
  quint64 magnitude = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    const quint64 digit = c - u'0';
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return qint64(magnitude);
  return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
}

// Form-encoded parameters: pieces split at "&", each at its first "="; a piece without "=" is a key
// with the empty value, a piece starting with "=" has no key and is dropped, the last duplicate wins.
// A malformed escape anywhere in the query, dropped pieces included, rejects it.
std::optional<QHash<QString, QString>> parseQuery(QStringView query) {
  QHash<QString, QString> params;
  for (QStringView piece : query.split(u'&')) {
    if (piece.isEmpty()) continue;
    const qsizetype equals = piece.indexOf(u'=');
    const QStringView rawKey = equals < 0 ? piece : piece.left(equals);
    const QStringView rawValue = equals < 0 ? QStringView() : piece.mid(equals + 1);
    const auto decodedKey = percentDecode(rawKey, true);
    const auto decodedValue = percentDecode(rawValue, true);
    if (!decodedKey || !decodedValue) return std::nullopt;
    if (equals == 0) continue;
    params.insert(*decodedKey, *decodedValue);
  }
  return params;
}

// Reads the values of the stored form: a value of the expected JSON type as it is, an absent key or
// null as the default; a value of any other type makes the whole object ill-typed.
class StoredObject {
 public:
  explicit StoredObject(const nlohmann::json& object) : m_object(object) {}

  QString text(const char* name, const QString& fallback) {
    const auto it = m_object.find(name);
    if (it == m_object.end() || it->is_null()) return fallback;
    const auto decoded =
        it->is_string() ? decodeUtf8Exactly(it->get_ref<const std::string&>()) : std::nullopt;
    if (!decoded) m_wellTyped = false;
    return decoded.value_or(QString());
  }

  qint64 integer(const char* name, qint64 fallback) {
    const auto it = m_object.find(name);
    if (it == m_object.end() || it->is_null()) return fallback;
    // The parser keeps non-negative integers unsigned; above the signed range they do not fit.
    const bool fits = it->is_number_integer() &&
                      (!it->is_number_unsigned() ||
                       it->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()));
    if (fits) return it->get<std::int64_t>();
    m_wellTyped = false;
    return 0;
  }

  bool wellTyped() const { return m_wellTyped; }

 private:
  const nlohmann::json& m_object;
  bool m_wellTyped = true;
};

}  // namespace

VlessProfile::VlessProfile(QString name, QString uuid, QString serverAddress, qint64 port, QString publicKey,
                           QString shortId, QString sni, QString fingerprint, QString flow, QString security,
                           QString type)
    : m_name(std::move(name)),
      m_uuid(std::move(uuid)),
      m_serverAddress(std::move(serverAddress)),
      m_port(port),
      m_publicKey(std::move(publicKey)),
      m_shortId(std::move(shortId)),
      m_sni(std::move(sni)),
      m_fingerprint(std::move(fingerprint)),
      m_flow(std::move(flow)),
      m_security(std::move(security)),
      m_type(std::move(type)) {}

std::optional<VlessProfile> VlessProfile::fromVlessUri(const QString& link) {
  // Lone surrogates could not be stored and restored unchanged; such text is no link.
  if (!link.isValidUtf16()) return std::nullopt;
  static const QString kScheme = QStringLiteral("vless://");
  if (!link.startsWith(kScheme, Qt::CaseSensitive)) return std::nullopt;
  QStringView rest = QStringView(link).mid(kScheme.size());

  QString name = kImportedName;
  if (const qsizetype hash = rest.lastIndexOf(u'#'); hash >= 0) {
    const auto decoded = percentDecode(rest.mid(hash + 1), false);
    if (!decoded) return std::nullopt;
    name = *decoded;
    rest = rest.left(hash);
  }

  QStringView authority = rest;
  QStringView query;
  if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
    authority = rest.left(question);
    query = rest.mid(question + 1);
  }

  const qsizetype at = authority.indexOf(u'@');
  if (at < 0) return std::nullopt;
  const QStringView uuid = authority.left(at);
  const QStringView hostPort = authority.mid(at + 1);

  const qsizetype colon = hostPort.lastIndexOf(u':');
  if (colon < 0) return std::nullopt;
  const auto port = parseSignedDecimal(hostPort.mid(colon + 1));
  if (!port) return std::nullopt;

  const auto params = parseQuery(query);
  if (!params) return std::nullopt;
  const auto param = [&](const QString& paramKey, const QString& fallback) {
    return params->value(paramKey, fallback);
  };

  return VlessProfile(
      name, uuid.toString(), hostPort.left(colon).toString(), *port, param(QStringLiteral("pbk"), {}),
      param(QStringLiteral("sid"), {}), param(QStringLiteral("sni"), {}),
      param(QStringLiteral("fp"), kDefaultFingerprint), param(QStringLiteral("flow"), kDefaultFlow),
      param(QStringLiteral("security"), kDefaultSecurity), param(QStringLiteral("type"), kDefaultType));
}

std::optional<VlessProfile> VlessProfile::fromJson(const QString& text) {
  if (!text.isValidUtf16()) return std::nullopt;
  const QByteArray utf8 = text.toUtf8();
  const auto document = nlohmann::json::parse(utf8.cbegin(), utf8.cend(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;

  StoredObject stored(document);
  VlessProfile profile(stored.text(key::name, {}), stored.text(key::uuid, {}),
                       stored.text(key::serverAddress, {}), stored.integer(key::port, kDefaultPort),
                       stored.text(key::publicKey, {}), stored.text(key::shortId, {}),
                       stored.text(key::sni, {}), stored.text(key::fingerprint, kDefaultFingerprint),
                       stored.text(key::flow, kDefaultFlow), stored.text(key::security, kDefaultSecurity),
                       stored.text(key::type, kDefaultType));
  if (!stored.wellTyped()) return std::nullopt;
  return profile;
}

QString VlessProfile::toJson() const {
  const nlohmann::ordered_json object = {
      {key::name, m_name.toStdString()},
      {key::uuid, m_uuid.toStdString()},
      {key::serverAddress, m_serverAddress.toStdString()},
      {key::port, m_port},
      {key::publicKey, m_publicKey.toStdString()},
      {key::shortId, m_shortId.toStdString()},
      {key::sni, m_sni.toStdString()},
      {key::fingerprint, m_fingerprint.toStdString()},
      {key::flow, m_flow.toStdString()},
      {key::security, m_security.toStdString()},
      {key::type, m_type.toStdString()},
  };
  return QString::fromStdString(object.dump());
}

bool VlessProfile::isValid() const {
  return !m_uuid.isEmpty() && !m_serverAddress.isEmpty() && m_port > 0 && !m_publicKey.isEmpty();
}
