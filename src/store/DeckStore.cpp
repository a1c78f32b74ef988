#include "store/DeckStore.h"

#include <QStandardPaths>

#include "base/SettingsStore.h"

qint64 DeckStore::maxBytesSetting(const SettingsStore& settings) {
  const QString key = QLatin1String(SettingsKey::DeckStoreMaxMB);
  bool ok = false;
  qint64 mb = settings.read(key).trimmed().toLongLong(&ok);
  if (!ok || mb <= 0) mb = SettingsKey::defaultOf(key).toLongLong();
  return mb * 1024 * 1024;
}

QString DeckStore::defaultFile() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/decks.sqlite");
}

std::optional<QByteArray> DeckStore::bodyOf(const QString& path, qint64 id) {
  std::optional<QByteArray> body;
  useBody(path, id, [&](QByteArrayView b) { body = b.toByteArray(); });
  return body;
}
