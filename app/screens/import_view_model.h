#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>

class LocaleNotifier;
class ProfileNotifier;

// The import dialog's behaviour: the link field, the one-line outcome message and the two import
// actions. The dialog tells the model when it opens and closes; the model asks it to close one
// second after a successful import, and only if that same opening is still on screen.
//
// The buttons have no busy state: a second press while an import waits starts another, and each
// sets the message when it ends. A store failure while saving shows a red message with its cause
// and leaves the link in the field.
class ImportViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the app's scope")
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
  Q_PROPERTY(QString message READ message NOTIFY messageChanged)
  Q_PROPERTY(bool isSuccess READ isSuccess NOTIFY messageChanged)
  Q_PROPERTY(QColor messageColor READ messageColor NOTIFY messageChanged)

 public:
  // The system clipboard's plain text; nothing when it holds no text.
  using ClipboardReader = std::function<std::optional<QString>()>;

  static constexpr std::chrono::milliseconds kCloseDelay{1000};

  // The holders must outlive the model.
  ImportViewModel(ProfileNotifier& profile, LocaleNotifier& locale, ClipboardReader clipboard,
                  std::chrono::milliseconds closeDelay = kCloseDelay, QObject* parent = nullptr);

  QString text() const { return m_text; }
  void setText(const QString& text);
  bool hasMessage() const { return m_message.has_value(); }
  QString message() const { return m_message.value_or(QString()); }
  bool isSuccess() const { return m_isSuccess; }
  QColor messageColor() const;
  bool isOpen() const { return m_open; }

  // Each opening starts with an empty field and no message.
  Q_INVOKABLE void opened();
  Q_INVOKABLE void closed();

  // The import button and the clipboard button.
  Q_INVOKABLE void importFromText();
  Q_INVOKABLE void importFromClipboard();

  // The same actions, awaitable.
  QCoro::Task<> importText();
  QCoro::Task<> importClipboard();

 signals:
  void textChanged();
  void messageChanged();
  // Asks the dialog to close itself.
  void closeRequested();

 private:
  void setMessage(bool success, const QString& message);

  ProfileNotifier& m_profile;
  LocaleNotifier& m_locale;
  ClipboardReader m_clipboard;
  const std::chrono::milliseconds m_closeDelay;
  QString m_text;
  std::optional<QString> m_message;
  bool m_isSuccess = false;
  bool m_open = false;
  // Counts the openings, so an import finishing after its dialog closed touches no later one.
  quint64 m_opening = 0;
};
