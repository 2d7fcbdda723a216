#include "silent_endpoint.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SilentEndpoint::SilentEndpoint() {
  m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(m_listener, 0);
  socklen_t length = sizeof address;
  ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  // Never accepted: they fill the queue.
  for (int& filler : m_fillers) {
    filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
}

SilentEndpoint::~SilentEndpoint() {
  for (int filler : m_fillers) ::close(filler);
  ::close(m_listener);
}
