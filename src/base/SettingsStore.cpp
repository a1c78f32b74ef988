/*
 * Keeps settings as text in a QSettings store: a read falls back to the key's table default when
 * nothing is stored, and a write is flushed and checked at once.
 */
#include "base/SettingsStore.h"

#include <QSettings>

#include "base/Failure.h"

namespace SettingsKey {
QString defaultOf(const QString& key) {
  for (const Entry& e : table)
    if (key == QLatin1String(e.key)) return QString::fromLatin1(e.defaultValue);
  // A key outside the table gives a null string.
  return QString();
}
}  // namespace SettingsKey

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Quillmark"), QStringLiteral("Deckscour"))) {}

SettingsStore::SettingsStore(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::read(const QString& key) const {
  return read(key, SettingsKey::defaultOf(key));
}

QString SettingsStore::read(const QString& key, const QString& defaultValue) const {
  // Asked without a default, so an invalid value means absent; a stored empty text is returned as
  // it is.
  const QVariant v = m_settings->value(key);
  return v.isValid() ? v.toString() : defaultValue;
}

bool SettingsStore::contains(const QString& key) const {
  return m_settings->contains(key);
}

void SettingsStore::write(const QString& key, const QString& value) {
  m_settings->setValue(key, value);
  // Flushed first, so that status() can report a failed write.
  m_settings->sync();
  if (m_settings->status() != QSettings::NoError)
    throw Failure(QStringLiteral("Cannot write the setting %1").arg(key));
}

bool SettingsStore::toBool(const QString& text) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  // "-1" and "0.5" give true, "0" false; empty text is no number and throws.
  const double number = t.toDouble(&ok);
  if (ok) return number != 0.0;
  throw Failure(QStringLiteral("Type mismatch"));
}
