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

// `text` as an entry writes it, so that no text can act on a terminal or an editor that shows the
// log, or forge an entry: line feed and carriage return as \n and \r; the other C0 controls, DEL, the
// C1 controls (U+0080 to U+009F), the line and paragraph separators (U+2028, U+2029) and the
// controls of text direction (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as \u001b
// and the like; a byte that starts no valid UTF-8 sequence as \x9b and the like.
std::string inert(std::string_view text);

// Sends every later entry to `fd` (the log file) instead of standard error.
void setOutput(int fd);
// Adds the source file and line to the prefix of every later entry; before this an entry carries only
// the local date and time.
void enableSourcePrefix();
// Stops writing to the log file: later entries are dropped, so none can land in a descriptor that was
// reused after the file was closed.
void closeOutput();
// Writes one entry, whole, as one line, its message made inert.
void write(const char* sourceFile, int line, std::string_view message);

}  // namespace ostrivel::log

#define OST_LOG(message) ::ostrivel::log::write(__FILE__, __LINE__, (message))
