#include "client_manager.h"

#include <string>
#include <vector>

namespace ostrivel {

bool ClientManager::Add(std::shared_ptr<Connection> conn) {
  std::lock_guard lock(mu_);
  if (clients_.size() >= kMaxClients) return false;
  clients_.insert(std::move(conn));
  return true;
}

void ClientManager::Remove(const std::shared_ptr<Connection>& conn) {
  std::lock_guard lock(mu_);
  clients_.erase(conn);
}

void ClientManager::Broadcast(const StateEvent& event) {
  const std::string line = encode(event) + '\n';
  std::lock_guard one(broadcastMu_);
  std::vector<std::shared_ptr<Connection>> clients;
  {
    std::lock_guard lock(mu_);
    clients.assign(clients_.begin(), clients_.end());
  }
  for (const auto& conn : clients) conn->send(line);
}

void ClientManager::StopReadingAll() {
  std::lock_guard lock(mu_);
  for (const auto& conn : clients_) conn->stopReading();
}

}  // namespace ostrivel
