#pragma once

#include <QString>
#include <QStringList>

// The stored form of the term list (the setting FindSets): "::" before every
// entry, no escaping. Reading splits at every "::" and drops empty pieces, so
// an entry holding "::" comes back as several entries and an empty entry never
// comes back.
namespace FindSets {
// Most entries the term list holds: its entries are counted with 16-bit signed
// numbers, and a longer list could not be stored and read back the same way.
inline constexpr int maxEntries = 32767;
// The separator written before every entry.
inline constexpr char separator[] = "::";

QString encode(const QStringList& entries);
QStringList decode(const QString& stored);
}  // namespace FindSets
