#include "server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <vector>

#include "line_reader.h"
#include "log.h"
#include "platform.h"
#include "vpn.h"

namespace ostrivel {
namespace {

std::string loopbackAddress(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// Failures that pass once descriptors or memory are free again; every other one is the listener's.
bool passes(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

}  // namespace

Status Server::Start() {
  if (Status err = listenLoopback(port_, listener_)) {
    return Error::wrap("listen " + loopbackAddress(port_) + ": ", *err);
  }
  port_ = localPort(listener_.get());
  OST_LOG("[Server] Listening on " + loopbackAddress(port_));
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return std::nullopt;
}

void Server::Stop() {
  stopping_.requestStop();
  if (listener_) {
    // Wakes the blocked accept, which then fails and ends the loop; only then is the descriptor
    // closed, so the accept task never touches a reused number.
    platform::stopAccepting(listener_.get());
    if (acceptThread_.joinable()) acceptThread_.join();
    listener_.reset();
  }
  // A request's task ends with the tunnel work it runs; its answer still reaches its client. Requests
  // read from now on run in their reader's task (runTask), so this wait has an end.
  requests_.joinAll();
  clients_.StopReadingAll();
  readers_.joinAll();
  // A task that a reader started just as the stop began.
  requests_.joinAll();
}

void Server::acceptLoop() {
  bool starved = false;  // accepting fails for want of descriptors or memory
  bool full = false;     // clients are refused for want of room
  while (true) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const int fd =
        platform::acceptConnection(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    if (fd < 0) {
      const int err = errno;
      // Not failures of the listener: a signal, or a client that gave up before it was accepted.
      if (err == EINTR || err == ECONNABORTED) continue;
      if (passes(err) && !stopping_.stopRequested()) {
        // Logged once while it lasts; the client waits in the backlog until a descriptor is free.
        if (!starved) OST_LOG("[Server] Accept error: " + Error::fromErrno(err).text());
        starved = true;
        if (stopping_.sleepUntil(std::chrono::steady_clock::now() + kAcceptRetryPause)) return;
        continue;
      }
      OST_LOG("[Server] Accept error: " + Error::fromErrno(err).text());
      return;
    }
    UniqueFd accepted(fd);
    ClientGate::Verdict verdict;
    while ((verdict = gate_.admit(fd, addressText(address))) == ClientGate::Verdict::Wait) {
      // Short of descriptors as when accepting fails for want of them; the client waits meanwhile.
      if (!starved) OST_LOG("[Server] Accept error: " + Error::fromErrno(gate_.shortage()).text());
      starved = true;
      if (stopping_.sleepUntil(std::chrono::steady_clock::now() + kAcceptRetryPause)) return;
    }
    starved = false;
    if (verdict == ClientGate::Verdict::Refuse) continue;
    // Every message goes out in one write; there is nothing to gain from holding small ones back.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto conn = std::make_shared<Connection>(std::move(accepted), addressText(address), &budget_);
    if (!clients_.Add(conn)) {
      if (!full) {
        OST_LOG("[Server] Client refused, " + std::to_string(ClientManager::kMaxClients) +
                " clients connected: " + conn->peer());
      }
      full = true;
      conn->close();
      continue;
    }
    full = false;
    OST_LOG("[Server] Client connected: " + conn->peer());
    serve(conn);
  }
}

void Server::serve(const std::shared_ptr<Connection>& conn) {
  if (readers_.start([this, conn] { handleClient(conn); })) return;
  // Out of threads: this client cannot be served, the others carry on.
  clients_.Remove(conn);
  conn->close();
  OST_LOG("[Server] Client disconnected: " + conn->peer());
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

  // Started here rather than by the accept task, which can then take the next client sooner.
  if (!conn->start()) return;  // out of threads: this client cannot be served

  // Nothing a client sends may end the daemon; what still throws (memory running out) ends this
  // client only.
  try {
    LineReader reader(conn->fd(), &budget_);
    for (std::string_view line; reader.next(line) && !conn->readingStopped();) {
      if (line.empty()) continue;
      if (looksLikeHttp(line)) {
        // A browser sent it for a web page; nothing after it is the user's.
        if (!httpLogged_.exchange(true)) {
          OST_LOG("[Server] HTTP request refused, connection closed: " + conn->peer());
        }
        break;
      }
      httpLogged_ = false;
      Request req;
      if (Status err = decodeRequest(line, req)) {
        answerError(*conn, req.ID, "invalid json: " + err->text());
        continue;
      }
      handleRequest(conn, std::move(req));
    }
    if (reader.outOfMemory()) OST_LOG("[Server] Line memory exhausted, dropped: " + conn->peer());
  } catch (const std::exception& e) {
    OST_LOG("[Server] Client failed, dropped: " + conn->peer() + ": " + e.what());
  }
}

void Server::handleRequest(const std::shared_ptr<Connection>& conn, Request req) {
  if (req.Type == "ping") {
    answerOk(*conn, req.ID);
  } else if (req.Type == "status") {
    const std::string state = vpn_.State();
    const int64_t duration = vpn_.Duration();
    answerState(*conn, req.ID, state, duration);
  } else if (req.Type == "connect") {
    OST_LOG("[Server] Connect request: server_ip=" + log::clip(req.ServerIP) +
            " gateway=" + log::clip(req.Gateway));
    // Keeps the connection and the request until answered, even when the client task has ended.
    runTask([this, conn, req = std::move(req)] {
      if (Status err = vpn_.Connect(req.Config, req.ServerIP, req.Gateway, req.Protect)) {
        answerConnectFailed(*conn, req.ID, err->text());
      } else {
        answerState(*conn, req.ID, kStateConnected, 0);
      }
    });
  } else if (req.Type == "disconnect") {
    OST_LOG("[Server] Disconnect request");
    runTask([this, conn, id = std::move(req.ID)] {
      vpn_.Disconnect();
      answerState(*conn, id, kStateDisconnected, 0);
    });
  } else {
    answerError(*conn, req.ID, "unknown command: " + req.Type);
  }
}

// Runs `task` in a task of its own. When no thread can be had, or the server is stopping, it runs here
// instead: the client's next lines then wait for it, but no request goes unanswered.
void Server::runTask(std::function<void()> task) {
  auto shared = std::make_shared<std::function<void()>>(std::move(task));
  if (stopping_.stopRequested() || !requests_.start([shared] { (*shared)(); })) (*shared)();
}

void Server::answerOk(Connection& conn, const std::string& id) {
  Response r;
  r.ID = id;
  r.Success = true;
  sendResponse(conn, r);
}

void Server::answerState(Connection& conn, const std::string& id, const std::string& vpnState,
                         int64_t duration) {
  Response r;
  r.ID = id;
  r.Success = true;
  r.VpnState = vpnState;
  r.Duration = duration;
  sendResponse(conn, r);
}

void Server::answerError(Connection& conn, const std::string& id, const std::string& error) {
  Response r;
  r.ID = id;
  r.Error = error;
  sendResponse(conn, r);
}

// Every failed connect, a refused one included, answers the state "disconnected".
void Server::answerConnectFailed(Connection& conn, const std::string& id, const std::string& error) {
  Response r;
  r.ID = id;
  r.Error = error;
  r.VpnState = kStateDisconnected;
  sendResponse(conn, r);
}

void Server::sendResponse(Connection& conn, const Response& response) { conn.send(encode(response) + '\n'); }

}  // namespace ostrivel
