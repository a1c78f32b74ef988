#include "files/SampleFiles.h"

#include <QDir>
#include <array>

#include "base/Failure.h"
#include "base/SettingsStore.h"
#include "base/Yield.h"
#include "files/FolderWalk.h"

namespace {
// Unicode for the Windows-1252 codes 0x80..0x9F; unassigned codes keep their own value.
constexpr std::array<char16_t, 32> highControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr int questionMark = 63;

QString walk(const QString& text, const QString& key, int sign) {
  if (text.size() > maxScrambleLength) throw Failure(QStringLiteral("Overflow"));
  // An empty key has no character to index; empty text still passes, since the loop never runs.
  if (key.isEmpty() && !text.isEmpty()) throw Failure(QStringLiteral("Invalid procedure call or argument"));
  QString out;
  out.reserve(text.size());
  qsizetype j = 0;
  for (const QChar c : text) {
    yieldToEvents();
    const int k = windows1252Code(key[j]);
    if (++j >= key.size()) j = 0;
    int v = windows1252Code(c) + sign * k;
    // Wrapping by 255 steps over 0: 200 + 100 = 300 becomes 45, and back, 45 - 100 = -55 becomes
    // 200.
    if (sign > 0 && v >= 256) v -= 255;
    if (sign < 0 && v <= 0) v += 255;
    out += fromWindows1252Code(v);
  }
  return out;
}
}  // namespace

int windows1252Code(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  // The euro sign, first in the table, gives 128; U+0080 is not in the table and becomes '?'.
  for (std::size_t i = 0; i < highControls.size(); ++i)
    if (highControls[i] == u) return static_cast<int>(0x80 + i);
  return questionMark;
}

QChar fromWindows1252Code(int code) {
  if (code >= 0x80 && code <= 0x9F) return QChar(highControls[static_cast<std::size_t>(code - 0x80)]);
  return QChar(static_cast<char16_t>(code));
}

QString samplesFolderOf(const QString& programFolder) {
  // In the system's form, as the program's folder is shown.
  return QDir::toNativeSeparators(programFolder + QStringLiteral("/Samples"));
}

QString sampleRecordKey(const SettingsStore& settings) {
  const QString key = settings.read(QLatin1String(SettingsKey::ScrambleKey));
  // With an empty key, walk would throw for any text that is not empty.
  return key.isEmpty() ? SettingsKey::defaultOf(QLatin1String(SettingsKey::ScrambleKey)) : key;
}

QString ScrambleText(const QString& text, const QString& key) {
  return walk(text, key, +1);
}
QString UnscrambleText(const QString& text, const QString& key) {
  return walk(text, key, -1);
}

void RecordSampleFiles(SettingsStore& settings, const QString& programFolder) {
  const QString folder = samplesFolderOf(programFolder);
  QStringList paths;
  for (const QString& name : ListFolderFiles(folder, QStringLiteral("*.*")))
    paths << folder + QDir::separator() + name;
  settings.write(QLatin1String(SettingsKey::Snapshot),
                 ScrambleText(paths.join(u'|'), sampleRecordKey(settings)));
}
