#pragma once

#include <QCoroTask>
#include <QObject>

class StorageService;

// Whether connects ask the daemon for leak protection: on until the stored choice says otherwise;
// a change applies at once to the next connect and is saved.
class LeakProtectionNotifier : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled NOTIFY stateChanged)

 public:
  explicit LeakProtectionNotifier(StorageService& storage, QObject* parent = nullptr);

  bool enabled() const { return m_enabled; }

  QCoro::Task<> setEnabled(bool on);
  // Stops notifying for good.
  void dispose() { m_disposed = true; }

 signals:
  void stateChanged();

 private:
  QCoro::Task<> load();
  void setState(bool on);

  StorageService& m_storage;
  bool m_enabled = true;
  bool m_disposed = false;
};
