#pragma once

#include <QString>

class SettingsStore;

// The sample presentations in Samples/ beside the program and the sample
// record: their full paths joined by '|', scrambled, in the setting Snapshot.

// The samples folder of a program folder, without a final separator.
QString samplesFolderOf(const QString& programFolder);

// Records the files of the samples folder in Snapshot (the empty text when
// there are none, so the record is tried again at the next start). Start-up
// calls it while Snapshot is empty. Throws Failure (nothing written) when the
// record cannot be made.
void RecordSampleFiles(SettingsStore& settings, const QString& programFolder);

// The key the sample record is scrambled with: the setting ScrambleKey
// ("marigold" unless changed; an empty value counts as that default).
QString sampleRecordKey(const SettingsStore& settings);

// Adds each character's Windows-1252 code to the code of the key character
// at the same place (the key repeats), wrapping past 255 to 1..255. Characters
// Windows-1252 cannot hold become '?'. Yields to the event loop once per
// character. Texts longer than maxScrambleLength throw Failure ("Overflow").
QString ScrambleText(const QString& text, const QString& key);
// The inverse: restores every text whose codes lie in 1..255.
QString UnscrambleText(const QString& text, const QString& key);

// Character positions are counted in 16 bits, so the sample record holds at
// most this many characters (several hundred sample paths).
inline constexpr qsizetype maxScrambleLength = 32767;

// Windows-1252 single-byte codes and back. The five codes Windows-1252 leaves
// unassigned map to the C1 controls of the same number, as Windows does, so
// every code 0..255 survives a round trip.
int windows1252Code(QChar c);  // '?' (63) for a character outside the code page
QChar fromWindows1252Code(int code);
