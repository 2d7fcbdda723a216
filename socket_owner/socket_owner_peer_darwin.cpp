// The sysctl net.inet.tcp.pcblist64 lists every TCP socket of the machine: a struct xinpgen, then one
// struct xtcpcb64 per socket, then a closing struct xinpgen, each starting with its own length (a
// 32-bit count of bytes). The socket's addresses and ports are in xt_inpcb (ports and IPv4 addresses
// in network order; an IPv6 socket's mapped IPv4 address in the same place as an IPv4 one's), its
// state in t_state, and its socket in xt_inpcb.xi_socket: whether a descriptor still refers to it
// (SS_NOFDREF in so_state) and its owner (so_uid); a record without a socket has that part zeroed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/socketvar.h>
#include <sys/sysctl.h>
#include <sys/types.h>
// After the socket headers: in_pcb.h and tcp_var.h declare the exported records only when struct
// xsocket is known.
#include <netinet/in_pcb.h>
#include <netinet/tcp_fsm.h>
#include <netinet/tcp_var.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "socket_owner.h"

namespace ostrivel::socket_owner {
namespace {

// The table as the sysctl gives it; empty when it cannot be read. The size it asks for leaves room
// for an eighth more sockets than there are; when even more came meanwhile, it is asked again.
std::vector<char> tcpTable() {
  for (int attempt = 0; attempt < 3; ++attempt) {
    size_t size = 0;
    if (::sysctlbyname("net.inet.tcp.pcblist64", nullptr, &size, nullptr, 0) != 0) return {};
    std::vector<char> table(size);
    if (::sysctlbyname("net.inet.tcp.pcblist64", table.data(), &size, nullptr, 0) == 0) {
      table.resize(size);
      return table;
    }
    if (errno != ENOMEM) return {};
  }
  return {};
}

// The IPv4 address of an xinpcb64's address field, for an IPv4 socket or an IPv6 one bound to a
// mapped IPv4 address; false for any other.
bool ipv4Of(const xinpcb64& inp, const in_addr_4in6& field, in_addr_t* address) {
  const bool ipv4 = (inp.inp_vflag & INP_IPV4) != 0;
  const bool mapped = (inp.inp_vflag & INP_IPV6) != 0 && field.ia46_pad32[0] == 0 &&
                      field.ia46_pad32[1] == 0 && field.ia46_pad32[2] == htonl(0x0000FFFF);
  if (!ipv4 && !mapped) return false;
  *address = field.ia46_addr4.s_addr;
  return true;
}

}  // namespace

std::optional<uid_t> peerOwner(int fd) {
  sockaddr_in mine{};
  sockaddr_in peer{};
  socklen_t mineLength = sizeof mine;
  socklen_t peerLength = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineLength) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || mine.sin_family != AF_INET ||
      peer.sin_family != AF_INET) {
    return std::nullopt;
  }
  const std::vector<char> table = tcpTable();
  if (table.size() < sizeof(xinpgen)) return std::nullopt;

  uint32_t length = 0;
  std::memcpy(&length, table.data(), sizeof length);  // the opening xinpgen
  size_t at = length;
  // Every record is copied out before it is read: the table packs them at 4-byte boundaries.
  while (at + sizeof length <= table.size()) {
    std::memcpy(&length, table.data() + at, sizeof length);
    // The closing xinpgen, or a record too short to be an xtcpcb64 or running past the end.
    if (length <= sizeof(xinpgen) || length < sizeof(xtcpcb64) || length > table.size() - at) break;
    xtcpcb64 record;
    std::memcpy(&record, table.data() + at, sizeof record);
    at += length;

    const xinpcb64& inp = record.xt_inpcb;
    in_addr_t local = 0;
    in_addr_t foreign = 0;
    // The client's socket: its local end is our peer, its foreign end is us.
    if (inp.inp_lport != peer.sin_port || inp.inp_fport != mine.sin_port ||
        !ipv4Of(inp, inp.inp_dependladdr.inp46_local, &local) ||
        !ipv4Of(inp, inp.inp_dependfaddr.inp46_foreign, &foreign) || local != peer.sin_addr.s_addr ||
        foreign != mine.sin_addr.s_addr) {
      continue;
    }
    // Only a socket that a process still holds counts: a closed connection of the same addresses and
    // ports may linger (TIME_WAIT) without its owner. A held one may have shut its sending side down
    // after its last request (FIN_WAIT_1, FIN_WAIT_2) and is still its owner's.
    const xsocket64& socket = inp.xi_socket;
    if (socket.xso_len != 0 && (socket.so_state & SS_NOFDREF) == 0 && record.t_state >= TCPS_ESTABLISHED &&
        record.t_state != TCPS_TIME_WAIT) {
      return socket.so_uid;
    }
  }
  return std::nullopt;
}

}  // namespace ostrivel::socket_owner
