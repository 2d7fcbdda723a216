#pragma once

#include <QString>
#include <exception>
#include <string>

// A failure handed to callers of the app's services: a kind and a message. Its text, which may
// reach the user as a connection state's error message, is the kind's prefix followed by the
// message.
class Failure : public std::exception {
 public:
  enum class Kind {
    Exception,  // the app's own failures: "Exception: "
    BadState,   // the daemon client in the wrong state: "Bad state: "
    Timeout,    // an unanswered command: "TimeoutException: "
    System,     // a socket, lookup or process failure: the system's description alone
  };

  Failure(Kind kind, QString message);

  static Failure exception(QString message) { return {Kind::Exception, std::move(message)}; }
  static Failure badState(QString message) { return {Kind::BadState, std::move(message)}; }
  static Failure timeout(QString message) { return {Kind::Timeout, std::move(message)}; }
  static Failure system(QString message) { return {Kind::System, std::move(message)}; }

  Kind kind() const { return m_kind; }
  const QString& message() const { return m_message; }
  QString text() const;
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  Kind m_kind;
  QString m_message;
  std::string m_what;
};
