#pragma once

#include <QString>

class Prompts;
class SettingsStore;

// The window's setting of a team's deck store (DeckStoreUrl): empty for the
// user's own store. A URL's password is never kept, since the settings file
// holds it in the clear, nor shown; libpq takes passwords from its own
// places (the password file, a service file, PGPASSWORD). The window opens
// its store at start-up, so a change counts from the next start.
class DeckStoreUrlSetting {
 public:
  DeckStoreUrlSetting(SettingsStore& settings, Prompts& prompts) : m_settings(settings), m_prompts(prompts) {}

  // What is kept of a typed URL: trimmed, without a password.
  static QString kept(const QString& typed);
  // The URL the settings hold, as it may be shown.
  QString shown() const;
  // Writes what is kept of `typed`, and tells the user (under `title`) when
  // a password was left out. Throws Failure when the settings cannot be written.
  void save(const QString& typed, const QString& title);

 private:
  SettingsStore& m_settings;
  Prompts& m_prompts;
};
