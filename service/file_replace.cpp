#include "file_replace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ostrivel {
namespace {

Error fileError(const std::string& op, const std::string& path, int err) {
  return Error::wrap(op + " " + path + ": ", Error::fromErrno(err));
}

Status writeAll(int fd, const std::string& text, const std::string& path) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fileError("write", path, errno);
    }
    done += static_cast<size_t>(n);
  }
  return std::nullopt;
}

}  // namespace

Status replaceFile(const std::string& path, const std::string& text) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // mkostemp creates the file with O_EXCL, so it is always a new regular file, never a link.
  std::string temp = dir + "." + base + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fileError("open", path, errno);

  // 0600 whatever the umask; before any content goes in.
  Status result;
  if (::fchmod(fd, 0600) != 0) result = fileError("chmod", path, errno);
  if (!result) result = writeAll(fd, text, path);
  if (::close(fd) != 0 && !result) result = fileError("close", path, errno);
  if (!result && ::rename(temp.c_str(), path.c_str()) != 0) result = fileError("replace", path, errno);
  if (result) ::unlink(temp.c_str());
  return result;
}

}  // namespace ostrivel
