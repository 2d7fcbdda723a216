#include <arpa/inet.h>
#include <libproc.h>
#include <netinet/in.h>
#include <sys/proc_info.h>

#include <vector>

#include "socket_owner.h"

namespace ostrivel::socket_owner {

bool listensOn(pid_t pid, uint16_t port) {
  // With no buffer the call returns the bytes the descriptor list needs, not a count of entries.
  const int needed = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, nullptr, 0);
  if (needed <= 0) return false;
  // Room for descriptors opened between the two calls.
  std::vector<proc_fdinfo> fds(static_cast<size_t>(needed) / sizeof(proc_fdinfo) + 16);
  const int got = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, fds.data(),
                                 static_cast<int>(fds.size() * sizeof(proc_fdinfo)));
  if (got <= 0) return false;
  // The second call also returns bytes written, so only the first `count` entries are filled.
  const size_t count = static_cast<size_t>(got) / sizeof(proc_fdinfo);
  for (size_t i = 0; i < count; ++i) {
    if (fds[i].proc_fdtype != PROX_FDTYPE_SOCKET) continue;
    socket_fdinfo info{};
    if (::proc_pidfdinfo(pid, fds[i].proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info) !=
        static_cast<int>(sizeof info)) {
      continue;
    }
    if (info.psi.soi_kind != SOCKINFO_TCP) continue;
    const tcp_sockinfo& tcp = info.psi.soi_proto.pri_tcp;
    const in_sockinfo& inet = tcp.tcpsi_ini;
    if (tcp.tcpsi_state != TSI_S_LISTEN || (inet.insi_vflag & INI_IPV4) == 0) continue;
    // insi_lport holds the port in network order, hence ntohs before comparing with the host-order
    // `port`.
    if (ntohs(static_cast<uint16_t>(inet.insi_lport)) != port) continue;
    const in_addr_t address = inet.insi_laddr.ina_46.i46a_addr4.s_addr;
    if (address == htonl(INADDR_LOOPBACK) || address == htonl(INADDR_ANY)) return true;
  }
  return false;
}

}  // namespace ostrivel::socket_owner
