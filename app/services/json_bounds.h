#pragma once

#include <QString>
#include <string>

// The most a line from the daemon may hold: values (every object, array, string, number, true,
// false and null, the outermost one included; keys are not values) and the depth of nesting (the
// outermost object or array is level 1). The daemon applies the same bounds to its requests.
inline constexpr int kMaxJsonValues = 4096;
inline constexpr int kMaxJsonDepth = 64;

// Reads `text` as one JSON text without building it and tells why it cannot be decoded: a syntax
// error, more than kMaxJsonValues values or nesting deeper than kMaxJsonDepth. Empty when it can.
// The scan keeps its own stack, so no input makes it recurse.
QString jsonBoundsProblem(const std::string& text);
