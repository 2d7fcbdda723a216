#pragma once

// Who holds a socket on this machine, read from the kernel's tables of TCP sockets. Both programs
// use it on loopback connections: the daemon to learn which user is at the other end of a client
// connection, the app to make sure the control port's listener is root's, and the daemon to make
// sure that the proxy port is held by the proxy it started.
//
// CMake builds socket_owner_linux.cpp on Linux, the two socket_owner_*_darwin.cpp on macOS.

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace ostrivel::socket_owner {

// The uid that owns the socket at the other end of the connected loopback TCP socket `fd`: the one
// whose local address is `fd`'s peer address and whose remote address is `fd`'s own. Nothing when
// `fd` is not a connected IPv4 TCP socket, no such socket is listed (the peer has closed, or is
// outside this machine), or the table cannot be read: callers treat that as unknown and refuse.
std::optional<uid_t> peerOwner(int fd);

// Whether process `pid` holds a TCP socket listening on `port` of 127.0.0.1 or of every address.
// False when it holds none, or when that cannot be told.
bool listensOn(pid_t pid, uint16_t port);

}  // namespace ostrivel::socket_owner
