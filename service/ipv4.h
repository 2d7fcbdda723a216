#pragma once

#include <string_view>

namespace ostrivel {

// True for four decimal numbers from 0 to 255 joined by dots, nothing else: no blanks, signs, leading
// zeros (which some tools read as octal), hexadecimal or shortened forms.
bool isDottedDecimalIPv4(std::string_view text);

}  // namespace ostrivel
