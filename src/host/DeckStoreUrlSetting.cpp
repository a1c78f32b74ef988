/*
 * Passes URLs through kept() both on writing and on showing, so a password already in the settings
 * file is not shown either.
 */
#include "host/DeckStoreUrlSetting.h"

#include "base/Prompts.h"
#include "base/SettingsStore.h"
#include "store/TeamDeckStore.h"

QString DeckStoreUrlSetting::kept(const QString& typed) {
  return TeamDeckStore::withoutPassword(typed.trimmed());
}

QString DeckStoreUrlSetting::shown() const {
  return kept(m_settings.read(QLatin1String(SettingsKey::DeckStoreUrl)));
}

void DeckStoreUrlSetting::save(const QString& typed, const QString& title) {
  const QString url = kept(typed);
  m_settings.write(QLatin1String(SettingsKey::DeckStoreUrl), url);
  // Compared with the trimmed text, so spaces around the URL are not taken for a removed password;
  // a write that throws skips this.
  if (url != typed.trimmed())
    m_prompts.message(QStringLiteral("The team deck store's password is not kept. The store takes it from "
                                     "the password file (~/.pgpass), a service file or PGPASSWORD."),
                      title, Prompts::Buttons::Ok, Prompts::Icon::Information);
}
