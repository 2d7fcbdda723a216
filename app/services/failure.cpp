#include "services/failure.h"

namespace {

QString prefix(Failure::Kind kind) {
  switch (kind) {
    case Failure::Kind::Exception:
      return QStringLiteral("Exception: ");
    case Failure::Kind::BadState:
      return QStringLiteral("Bad state: ");
    case Failure::Kind::Timeout:
      return QStringLiteral("TimeoutException: ");
    case Failure::Kind::System:
      break;
  }
  return {};
}

}  // namespace

Failure::Failure(Kind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_what(text().toStdString()) {}

QString Failure::text() const { return prefix(m_kind) + m_message; }
