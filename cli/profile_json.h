#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include "models/vless_profile.h"

// How ostrivelctl shows a profile. The user id is the profile's secret: only its first 8 characters
// are ever printed.
QString maskedUserId(const VlessProfile& profile);
// Every field, the user id masked, and whether the profile is usable ("valid").
nlohmann::ordered_json profileJson(const VlessProfile& profile);
// What status shows: server address, port and SNI.
nlohmann::ordered_json profileSummaryJson(const VlessProfile& profile);
// "192.0.2.10:443, SNI www.example.com"
QString profileSummaryText(const VlessProfile& profile);
