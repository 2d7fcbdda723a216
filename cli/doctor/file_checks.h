#pragma once

#include <QString>
#include <optional>

// Why `path` is not safe for root to run or read: missing, a symbolic link, not owned by root, or
// writable by its group or by others. Nothing when it is fine.
std::optional<QString> rootOnlyProblem(const QString& path);
