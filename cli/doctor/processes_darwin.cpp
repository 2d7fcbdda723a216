#include <libproc.h>
#include <sys/proc_info.h>

#include <cstring>

#include "doctor/processes.h"
#include "socket_owner.h"

namespace {

ProcessInfo describe(pid_t pid) {
  ProcessInfo info;
  info.pid = pid;
  proc_bsdinfo bsd{};
  if (::proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &bsd, sizeof bsd) == static_cast<int>(sizeof bsd)) {
    info.parent = static_cast<pid_t>(bsd.pbi_ppid);
    info.uid = bsd.pbi_uid;
    // Neither name is sure to end in a zero byte when it fills its array.
    info.name.assign(bsd.pbi_name, ::strnlen(bsd.pbi_name, sizeof bsd.pbi_name));
    if (info.name.empty()) info.name.assign(bsd.pbi_comm, ::strnlen(bsd.pbi_comm, sizeof bsd.pbi_comm));
  }
  char path[PROC_PIDPATHINFO_MAXSIZE];
  if (::proc_pidpath(pid, path, sizeof path) > 0) info.program = path;
  return info;
}

}  // namespace

std::vector<ProcessInfo> listenersOf(uint16_t port) {
  std::vector<ProcessInfo> found;
  const int count = ::proc_listallpids(nullptr, 0);
  if (count <= 0) return found;
  // Room for processes started between the two calls.
  std::vector<pid_t> pids(static_cast<size_t>(count) + 64);
  const int listed = ::proc_listallpids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
  for (int i = 0; i < listed; ++i) {
    if (ostrivel::socket_owner::listensOn(pids[i], port)) found.push_back(describe(pids[i]));
  }
  return found;
}
