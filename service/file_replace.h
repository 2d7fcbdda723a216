#pragma once

#include <string>

#include "error.h"

namespace ostrivel {

// Puts `text` at `path` as a fresh file readable and writable by its owner alone: the text goes into a
// new file made beside it, which is then renamed over whatever is at `path`. So a symbolic link, a
// hard link or a FIFO found there is replaced, never written through or waited on, and a reader sees
// the old content or the new one, never a part. Errors name `path` ("open <path>: ...").
//
// Not synced to disk: that would cost every bring-up a disk flush per write and buy nothing. Both
// files describe only what lasts until the machine stops (the configuration that the xray started
// next reads, the routes and programs that the state file lists), and a file the machine lost or tore
// at a power cut is rewritten before the next use, or ignored as damaged.
Status replaceFile(const std::string& path, const std::string& text);

}  // namespace ostrivel
