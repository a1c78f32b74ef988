#pragma once

#include <QString>
#include <memory>

class QSettings;

// The per-user settings: text values under the organisation "Quillmark" and
// the application "Deckscour". Every value is written when it changes.
class SettingsStore {
 public:
  // The user's own store (native format).
  SettingsStore();
  // A store kept in one file, for tests and for a portable set-up.
  explicit SettingsStore(const QString& iniFile);
  ~SettingsStore();

  // The stored text, or the key's default from the table when absent.
  QString read(const QString& key) const;
  // The stored text, or the given default when absent.
  QString read(const QString& key, const QString& defaultValue) const;
  bool contains(const QString& key) const;
  // Throws Failure when the store cannot be written.
  void write(const QString& key, const QString& value);

  static QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
  // "True"/"False" (any letter case) or a number (zero is false); anything else throws Failure.
  static bool toBool(const QString& text);

 private:
  std::unique_ptr<QSettings> m_settings;
};

// The keys the program stores, with the default each reads as when absent.
namespace SettingsKey {
inline constexpr const char* Text1 = "Text1";
inline constexpr const char* FindSets = "FindSets";
inline constexpr const char* Option1 = "Option1";
inline constexpr const char* Option2 = "Option2";
inline constexpr const char* Option3 = "Option3";
inline constexpr const char* Option4 = "Option4";
inline constexpr const char* Snapshot = "Snapshot";
inline constexpr const char* Extension = "Extension";
inline constexpr const char* LastFolder = "LastFolder";
inline constexpr const char* ScrambleKey = "ScrambleKey";
// Whether searches also look inside groups, tables, diagrams, charts and the notes.
inline constexpr const char* SearchInside = "SearchInside";
// How terms match: whole words, loosely (accents and typography), as regular expressions.
inline constexpr const char* WholeWords = "WholeWords";
inline constexpr const char* LooseMatch = "LooseMatch";
inline constexpr const char* UseRegex = "UseRegex";
// The deck store: whether the window uses it, and its size bound in MB.
inline constexpr const char* UseDeckStore = "UseDeckStore";
inline constexpr const char* DeckStoreMaxMB = "DeckStoreMaxMB";
// A team's store on a PostgreSQL server (postgresql://..., never with a
// password); empty: the user's own.
inline constexpr const char* DeckStoreUrl = "DeckStoreUrl";

struct Entry {
  const char* key;
  const char* defaultValue;
};
// One table of every key and its default.
inline constexpr Entry table[] = {
    {Text1, ""},
    {FindSets, ""},
    {Option1, "0"},
    {Option2, "1"},
    {Option3, "1"},
    {Option4, "0"},
    {Snapshot, ""},
    {Extension, "ppt"},
    {LastFolder, ""},
    {ScrambleKey, "marigold"},
    {SearchInside, "False"},
    {WholeWords, "False"},
    {LooseMatch, "False"},
    {UseRegex, "False"},
    {UseDeckStore, "True"},
    {DeckStoreMaxMB, "1024"},
    {DeckStoreUrl, ""},
};
QString defaultOf(const QString& key);
}  // namespace SettingsKey
