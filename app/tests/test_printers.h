#pragma once

// Readable GoogleTest failure messages for the app's value types.

#include <QString>
#include <ostream>

#include "models/vless_profile.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline void PrintTo(const VlessProfile& p, std::ostream* os) {
  *os << "VlessProfile{name=" << p.name().toStdString() << " uuid=" << p.uuid().toStdString()
      << " serverAddress=" << p.serverAddress().toStdString() << " port=" << p.port()
      << " publicKey=" << p.publicKey().toStdString() << " shortId=" << p.shortId().toStdString()
      << " sni=" << p.sni().toStdString() << " fingerprint=" << p.fingerprint().toStdString()
      << " flow=" << p.flow().toStdString() << " security=" << p.security().toStdString()
      << " type=" << p.type().toStdString() << "}";
}
