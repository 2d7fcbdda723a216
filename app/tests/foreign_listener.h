#pragma once

#include <sys/types.h>

#include <QtGlobal>
#include <optional>

// A listener on 127.0.0.1 that belongs to another user: a child process that takes on the uid
// `uid` (nobody by default) before it makes its socket. It accepts connections one after the other
// and reports how many bytes each one brought before it closed. Only root can make one.
class ForeignListener {
 public:
  static constexpr uid_t kNobody = 65534;

  // Also the port `port` when given, else a free one.
  explicit ForeignListener(quint16 port = 0, uid_t uid = kNobody);
  ~ForeignListener();
  ForeignListener(const ForeignListener&) = delete;
  ForeignListener& operator=(const ForeignListener&) = delete;

  // False when the child could not take on the uid or listen (not root, port taken).
  bool listening() const { return m_port != 0; }
  quint16 port() const { return m_port; }
  // The bytes the next connection brought, once it has closed; nothing after `timeoutMs`. Runs the
  // event loop while it waits.
  std::optional<qint64> nextConnectionBytes(int timeoutMs = 5000);

 private:
  pid_t m_child = -1;
  int m_reports = -1;  // the child's reports: the port first, then one count per connection
  quint16 m_port = 0;
};
