#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class GateServices;
class ServiceReady;

// The first screen's behaviour: checks at creation that the daemon is installed, running and
// connected; otherwise offers the setup whose button installs and starts the daemon and connects
// the client. Once the client is connected it sets the shared ready flag, and the gate shows the
// home screen from then on.
//
// A call that raises instead of answering ends its run like a failure: the setup view shows the
// cause in the error box and the button works again, so nothing stays busy for ever.
class ServiceGateModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the app's scope")
  Q_PROPERTY(View view READ view NOTIFY changed)
  Q_PROPERTY(bool installing READ installing NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool hasError READ hasError NOTIFY changed)

 public:
  enum class View { Checking, Setup, Home };
  Q_ENUM(View)

  static constexpr std::chrono::milliseconds kDefaultPause = std::chrono::seconds(2);

  // Starts the start-up check at once. `pause` is the wait before a second or delayed connect.
  // `services` and `ready` must outlive the model.
  ServiceGateModel(GateServices& services, ServiceReady& ready,
                   std::chrono::milliseconds pause = kDefaultPause, QObject* parent = nullptr);

  View view() const;
  bool checking() const { return m_checking; }
  bool installing() const { return m_installing; }
  // Empty when there is no failure to show.
  QString error() const { return m_error; }
  bool hasError() const { return !m_error.isEmpty(); }

  // The install button's press; ignored while an install runs.
  Q_INVOKABLE void installService();

 signals:
  void changed();

 private:
  QCoro::Task<> checkService();
  QCoro::Task<> runCheck();
  QCoro::Task<> runInstall();
  // The refusal of the failed step when another program holds the daemon's endpoint, else `failure`.
  QString refusalOr(const QString& failure) const;
  // Ends a run that raised: the setup view with the cause, nothing busy.
  void showRaised(const QString& what, const QString& cause);
  void setChecking(bool checking);
  void setInstalling(bool installing, const QString& error = {});

  GateServices& m_services;
  ServiceReady& m_ready;
  const std::chrono::milliseconds m_pause;
  bool m_checking = true;
  bool m_installing = false;
  QString m_error;
};
