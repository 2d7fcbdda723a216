#include "server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <functional>
#include <system_error>

#include "line_reader.h"
#include "log.h"
#include "platform.h"
#include "vpn.h"

namespace ostrivel {
namespace {

// Runs `task` in a task of its own. When no thread can be had, it runs here instead: the client's
// next lines then wait for it, but no request goes unanswered.
void runTask(std::function<void()> task) {
  auto shared = std::make_shared<std::function<void()>>(std::move(task));
  try {
    std::thread([shared] { (*shared)(); }).detach();
  } catch (const std::system_error&) {
    (*shared)();
  }
}

}  // namespace

void ClientManager::Add(std::shared_ptr<Connection> conn) {
  std::lock_guard lock(mu_);
  clients_.insert(std::move(conn));
}

void ClientManager::Remove(const std::shared_ptr<Connection>& conn) {
  std::lock_guard lock(mu_);
  clients_.erase(conn);
}

void ClientManager::Broadcast(const StateEvent& event) {
  const std::string line = encode(event) + '\n';
  std::lock_guard lock(mu_);
  for (const auto& conn : clients_) conn->writeMessage(line);
}

Status Server::Start() {
  if (Status err = listenLoopback(kControlPort, listener_)) {
    return Error::wrap(std::string("listen ") + kControlAddress + ": ", *err);
  }
  OST_LOG(std::string("[Server] Listening on ") + kControlAddress);
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return std::nullopt;
}

void Server::Stop() {
  if (!listener_) return;
  // Wakes the blocked accept, which then fails and ends the loop; only then is the descriptor closed,
  // so the accept task never touches a reused number.
  platform::stopAccepting(listener_.get());
  if (acceptThread_.joinable()) acceptThread_.join();
  listener_.reset();
}

void Server::acceptLoop() {
  while (true) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const int fd =
        platform::acceptConnection(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    if (fd < 0) {
      // Not failures of the listener: a signal, or a client that gave up before it was accepted.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      OST_LOG("[Server] Accept error: " + Error::fromErrno(errno).text());
      return;
    }
    // Every message goes out in one write; there is nothing to gain from holding small ones back.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto conn = std::make_shared<Connection>(UniqueFd(fd), addressText(address));
    OST_LOG("[Server] Client connected: " + conn->peer());
    clients_.Add(conn);
    try {
      std::thread([this, conn] { handleClient(conn); }).detach();
    } catch (const std::system_error&) {
      // Out of threads: this client cannot be served, the others carry on.
      clients_.Remove(conn);
      conn->close();
      OST_LOG("[Server] Client disconnected: " + conn->peer());
    }
  }
}

void Server::handleClient(const std::shared_ptr<Connection>& conn) {
  struct EndOfClient {
    ClientManager& clients;
    const std::shared_ptr<Connection>& conn;
    ~EndOfClient() {
      clients.Remove(conn);
      conn->close();
      OST_LOG("[Server] Client disconnected: " + conn->peer());
    }
  } end{clients_, conn};

  LineReader reader(conn->fd());
  std::string line;
  while (reader.next(line)) {
    if (line.empty()) continue;
    Request req;
    if (Status err = decodeRequest(line, req)) {
      sendResponse(*conn, req.ID, false, "invalid json: " + err->text(), "", 0);
      continue;
    }
    handleRequest(conn, std::move(req));
  }
}

void Server::handleRequest(const std::shared_ptr<Connection>& conn, Request req) {
  if (req.Type == "ping") {
    sendResponse(*conn, req.ID, true, "", "", 0);
  } else if (req.Type == "status") {
    const std::string state = vpn_.State();
    const int64_t duration = vpn_.Duration();
    sendResponse(*conn, req.ID, true, "", state, duration);
  } else if (req.Type == "connect") {
    OST_LOG("[Server] Connect request: server_ip=" + req.ServerIP + " gateway=" + req.Gateway);
    // Keeps the connection and the request until answered, even when the client task has ended.
    runTask([this, conn, req = std::move(req)] {
      if (Status err = vpn_.Connect(req.Config, req.ServerIP, req.Gateway)) {
        sendResponse(*conn, req.ID, false, err->text(), kStateDisconnected, 0);
      } else {
        sendResponse(*conn, req.ID, true, "", kStateConnected, 0);
      }
    });
  } else if (req.Type == "disconnect") {
    OST_LOG("[Server] Disconnect request");
    runTask([this, conn, id = std::move(req.ID)] {
      vpn_.Disconnect();
      sendResponse(*conn, id, true, "", kStateDisconnected, 0);
    });
  } else {
    sendResponse(*conn, req.ID, false, "unknown command: " + req.Type, "", 0);
  }
}

void Server::sendResponse(Connection& conn, const std::string& id, bool success, const std::string& errMsg,
                          const std::string& vpnState, int64_t duration) {
  Response r;
  r.ID = id;
  r.Success = success;
  r.Error = errMsg;
  r.VpnState = vpnState;
  r.Duration = duration;
  conn.writeMessage(encode(r) + '\n');
}

}  // namespace ostrivel
