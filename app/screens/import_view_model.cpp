#include "screens/import_view_model.h"

#include <QPointer>

#include "core/l10n.h"
#include "core/theme/app_theme.h"
#include "providers/locale_notifier.h"
#include "providers/profile_notifier.h"
#include "services/detached_task.h"
#include "services/precise_sleep.h"

ImportViewModel::ImportViewModel(ProfileNotifier& profile, LocaleNotifier& locale, ClipboardReader clipboard,
                                 std::chrono::milliseconds closeDelay, QObject* parent)
    : QObject(parent),
      m_profile(profile),
      m_locale(locale),
      m_clipboard(std::move(clipboard)),
      m_closeDelay(closeDelay) {}

QColor ImportViewModel::messageColor() const {
  // The message colours are the same in both themes.
  const ThemeColors& colors = AppTheme::light().colors;
  return m_isSuccess ? colors.messageSuccess : colors.messageError;
}

void ImportViewModel::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  emit textChanged();
}

void ImportViewModel::opened() {
  ++m_opening;
  m_open = true;
  setText({});
  if (m_message || m_isSuccess) {
    m_message.reset();
    m_isSuccess = false;
    emit messageChanged();
  }
}

void ImportViewModel::closed() {
  m_open = false;
  ++m_opening;
}

void ImportViewModel::importFromText() { runDetached(importText(), QStringLiteral("Importing a link")); }

void ImportViewModel::importFromClipboard() {
  runDetached(importClipboard(), QStringLiteral("Importing from the clipboard"));
}

QCoro::Task<> ImportViewModel::importText() {
  const QString link = m_text.trimmed();
  if (link.isEmpty()) co_return;
  // The message speaks the language of the moment of the press.
  const QString language = m_locale.languageCode();
  const quint64 opening = m_opening;
  QPointer self(this);

  std::optional<bool> imported;
  QString storeFailure;
  try {
    imported = co_await m_profile.importFromUri(link);
  } catch (const std::exception& e) {
    storeFailure = QString::fromUtf8(e.what());
  }
  // Nothing to show once the dialog that asked has gone.
  if (!self || opening != m_opening) co_return;

  if (!imported) {
    // The field keeps the link, so the user can try again.
    setMessage(false, QStringLiteral("Could not save the profile: ") + storeFailure);
    co_return;
  }
  setMessage(*imported, t(*imported ? QStringLiteral("importSuccess") : QStringLiteral("invalidLink"), language));
  if (!*imported) co_return;

  // The message stays readable for the whole second.
  co_await preciseSleep(m_closeDelay);
  if (self && opening == m_opening) emit closeRequested();
}

QCoro::Task<> ImportViewModel::importClipboard() {
  const QString language = m_locale.languageCode();
  const std::optional<QString> content = m_clipboard();
  if (!content || content->isEmpty()) {
    setMessage(false, t(QStringLiteral("noClipboard"), language));
    co_return;
  }
  // The user sees the pasted link in the field; white space alone goes no further than that.
  setText(*content);
  co_await importText();
}

void ImportViewModel::setMessage(bool success, const QString& message) {
  m_isSuccess = success;
  m_message = message;
  emit messageChanged();
}
