/*
 * Checks one path with lstat and returns the first reason it fails the root-only test. The checks
 * come in a fixed order: the lstat error, a symbolic link, an owner other than uid 0, then group
 * or world write bits.
 */
#include "doctor/file_checks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

std::optional<QString> rootOnlyProblem(const QString& path) {
  struct stat info {};
  // lstat: a link is refused for itself, whatever it points at (someone could repoint it).
  if (::lstat(path.toLocal8Bit().constData(), &info) != 0) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
  }
  if (S_ISLNK(info.st_mode)) return path + QStringLiteral(" is a symbolic link");
  if (info.st_uid != 0) return path + QStringLiteral(" is owned by uid ") + QString::number(info.st_uid) + QStringLiteral(", not root");
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return path + QStringLiteral(" is writable by ") +
           ((info.st_mode & S_IWOTH) ? QStringLiteral("everyone") : QStringLiteral("its group")) +
           QStringLiteral(" (mode ") + QString::number(info.st_mode & 07777, 8) + QLatin1Char(')');
  }
  return std::nullopt;
}
