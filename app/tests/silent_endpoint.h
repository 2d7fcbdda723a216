#pragma once

#include <QtGlobal>

// A listening socket on 127.0.0.1 whose accept queue is full: the system drops further connection
// requests, so a client's attempt neither succeeds nor is refused.
class SilentEndpoint {
 public:
  SilentEndpoint();
  ~SilentEndpoint();
  SilentEndpoint(const SilentEndpoint&) = delete;
  SilentEndpoint& operator=(const SilentEndpoint&) = delete;

  quint16 port() const { return m_port; }

 private:
  int m_listener;
  int m_fillers[3];
  quint16 m_port;
};
