#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrivel::log {

// How much of a client's text an entry quotes.
inline constexpr size_t kMaxClientText = 64;

// `text` as an entry quotes a client's text: whole up to kMaxClientText bytes, otherwise cut there (never
// inside a UTF-8 sequence) with its full length noted, as in "aaaa... (1048576 bytes)". A client
// cannot grow the log by more than this per entry.
std::string clip(std::string_view text);

// Sends every later entry to `fd` (the log file) instead of standard error.
void setOutput(int fd);
// Adds the source file and line to the prefix of every later entry; before this an entry carries only
// the local date and time.
void enableSourcePrefix();
// Stops writing to the log file: later entries are dropped, so none can land in a descriptor that was
// reused after the file was closed.
void closeOutput();
// Writes one entry, whole, as one line.
void write(const char* sourceFile, int line, std::string_view message);

}  // namespace ostrivel::log

#define OST_LOG(message) ::ostrivel::log::write(__FILE__, __LINE__, (message))
