#pragma once

#include <QString>

// Why the app's import refuses `text` (already trimmed), in words for the user: "Invalid VLESS link",
// the app's own message, followed by what the link lacks when it parses but cannot be used.
QString linkProblem(const QString& text);
