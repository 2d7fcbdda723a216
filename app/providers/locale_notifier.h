#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

class StorageService;

// The interface language: "ja" until the stored code is loaded. Codes are kept as stored, unchecked.
class LocaleNotifier : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString languageCode READ languageCode NOTIFY stateChanged)

 public:
  explicit LocaleNotifier(StorageService& storage, QObject* parent = nullptr);

  QString languageCode() const { return m_languageCode; }

  // Switches at once, then saves.
  QCoro::Task<> setLocale(QString code);
  void dispose() { m_disposed = true; }

 signals:
  // Every new locale notifies, even with the same code: each is a new value.
  void stateChanged();

 private:
  QCoro::Task<> load();
  void setState(QString code);

  StorageService& m_storage;
  QString m_languageCode = QStringLiteral("ja");
  bool m_disposed = false;
};
