#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

#include "models/vless_profile.h"

class StorageService;

// The one server profile, or none: none until the stored profile is loaded. A profile is saved only
// when it was parsed from a link and is valid.
//
// The flat properties show the profile to bindings; they are empty (port 0) without a profile.
class ProfileNotifier : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasValidProfile READ hasValidProfile NOTIFY stateChanged)
  Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY stateChanged)
  Q_PROPERTY(qint64 port READ port NOTIFY stateChanged)
  Q_PROPERTY(QString sni READ sni NOTIFY stateChanged)

 public:
  // Null when there is no profile. Holders tell states apart by identity.
  using State = std::shared_ptr<const VlessProfile>;

  explicit ProfileNotifier(StorageService& storage, QObject* parent = nullptr);

  const State& state() const { return m_state; }
  bool hasValidProfile() const { return m_state && m_state->isValid(); }
  QString serverAddress() const { return m_state ? m_state->serverAddress() : QString(); }
  qint64 port() const { return m_state ? m_state->port() : 0; }
  QString sni() const { return m_state ? m_state->sni() : QString(); }

  // Trims the text, parses it and, when the profile is valid, saves it and makes it the state.
  QCoro::Task<bool> importFromUri(QString text);
  QCoro::Task<> deleteProfile();
  void dispose() { m_disposed = true; }

 signals:
  void stateChanged();

 private:
  QCoro::Task<> load();
  void setState(State state);

  StorageService& m_storage;
  State m_state;
  bool m_disposed = false;
};
