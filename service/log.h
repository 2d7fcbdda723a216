#pragma once

#include <string_view>

namespace ostrivel::log {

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
