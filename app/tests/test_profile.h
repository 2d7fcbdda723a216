#pragma once

#include <QString>

#include "models/vless_profile.h"

// A valid profile of the kind users import, pointing at a documentation address by default.
inline VlessProfile testProfile(const QString& serverAddress = QStringLiteral("192.0.2.10")) {
  return VlessProfile(QStringLiteral("Test"), QStringLiteral("b831381d-6324-4d53-ad4f-8cda48b30811"),
                      serverAddress, 443, QStringLiteral("pubkey"), QStringLiteral("6ba85179e30d4fc2"),
                      QStringLiteral("www.example.com"), QStringLiteral("chrome"),
                      QStringLiteral("xtls-rprx-vision"), QStringLiteral("reality"), QStringLiteral("tcp"));
}
