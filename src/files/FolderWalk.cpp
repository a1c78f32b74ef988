#include "files/FolderWalk.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "base/AsciiBytes.h"
#include "base/ErrorTrap.h"
#include "base/Failure.h"
#include "base/PathHelpers.h"
#include "base/TextFind.h"
#include "base/Yield.h"
#include "files/FileAttributes.h"
#include "files/FolderListing.h"

namespace {

constexpr QChar separator = u'/';

using SeenDirectories = std::set<DirectoryId>;

// The entries of a folder in name order. Throws ListingFailure when the
// folder cannot be listed.
std::vector<FolderEntry> readDirectory(const QString& folder, Listed listed = Listed::All) {
  QString base = folder;
  if (!base.endsWith(separator)) base += separator;
  std::vector<FolderEntry> entries = listFolder(base, listed);
  // Names compared without regard to case as Qt compares them, then by their
  // bytes. For names all in ASCII, as most are, that is comparing strings of
  // the name in lower case, a NUL (which no name holds) and its bytes; the
  // first 16 bytes of each, read as two numbers once per name, settle most
  // comparisons without looking further.
  struct Key {
    bool ascii = false;
    quint64 head[2] = {0, 0};
  };
  const auto lower = [](char16_t c) { return static_cast<unsigned char>(asciiLower(c)); };
  std::vector<Key> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const QString& name = entries[i].name;
    const QByteArray& native = entries[i].native;
    Key& key = keys[i];
    key.ascii = isAsciiText(name);
    if (!key.ascii) continue;
    const auto n = static_cast<std::size_t>(name.size());
    for (std::size_t k = 0; k < 16; ++k) {
      const unsigned char byte = k < n    ? lower(name[static_cast<qsizetype>(k)].unicode())
                                 : k == n ? 0
                                 : k - n - 1 < static_cast<std::size_t>(native.size())
                                     ? static_cast<unsigned char>(native[static_cast<qsizetype>(k - n - 1)])
                                     : 0;
      key.head[k / 8] |= quint64(byte) << (8 * (7 - k % 8));
    }
  }
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Key& ka = keys[a];
    const Key& kb = keys[b];
    const QString& na = entries[a].name;
    const QString& nb = entries[b].name;
    if (ka.ascii && kb.ascii) {
      if (ka.head[0] != kb.head[0]) return ka.head[0] < kb.head[0];
      if (ka.head[1] != kb.head[1]) return ka.head[1] < kb.head[1];
      for (qsizetype k = 0; k < na.size() && k < nb.size(); ++k) {
        const unsigned char ca = lower(na[k].unicode());
        const unsigned char cb = lower(nb[k].unicode());
        if (ca != cb) return ca < cb;
      }
      if (na.size() != nb.size()) return na.size() < nb.size();
      return entries[a].native < entries[b].native;
    }
    const int c = na.compare(nb, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : entries[a].native < entries[b].native;
  });
  std::vector<FolderEntry> sorted;
  sorted.reserve(entries.size());
  for (const std::size_t i : order) sorted.push_back(std::move(entries[i]));
  return sorted;
}

bool isRefusedFolder(const QString& folder) {
  const int attributes = fileAttributes(folder);
  return attributes == FileAttribute::HiddenSystemFolder ||
         attributes == FileAttribute::HiddenSystemReparseFolder;
}

bool matchFrom(QStringView name, QStringView pattern) {
  // Greedy match with backtracking to the last '*'.
  qsizetype n = 0, p = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
      ++p;
      ++n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

void walkLevel(QStringList& folders, bool recurse, Prompts& prompts, SeenDirectories& seen) {
  ErrorTrap trap(prompts, ProcedureTag::of("AddFolder", "GetSubDirectories2016", "VelmarTitle"));
  QStringList found;
  const QStringList level = folders;  // the folders held when this level began
  for (const QString& d : level) {
    if (!trap.test(108, [&] { return IsFolder(d); })) continue;
    if (!trap.test(110, [&] { return fitsPathLimit(d); })) continue;
    trap.run(112, [&] { seen.insert(directoryIdOf(d)); });
    yieldToEvents();  // 114
    // A folder refused here stays in the list (its own files are listed), but
    // nothing below it is looked at.
    if (!trap.test(116, [&] { return IsRootFolder(d) || !isRefusedFolder(d); })) continue;

    // From here on a failure ends D's subfolder listing without a report.
    try {
      for (const FolderEntry& s : readDirectory(d, Listed::FoldersOnly)) {  // 118
        yieldToEvents();                                                    // 120
        if (!fitsNameLimit(s)) continue;                                    // 124
        if (HasOddCharacters(s.name)) continue;                             // 126
        if (s.name.contains(u'?')) continue;                                // 128
        // Each directory is entered once, whatever path leads to it: this is
        // what ends symbolic-link loops.
        if (!seen.insert(s.id).second) continue;
        found.append(d + s.name + separator);  // 132, 134
      }
    } catch (const ListingFailure& failure) {  // 138
      if (failure.number == errorPermissionDenied || failure.number == errorPathNotFound) {
        const qsizetype at = folders.indexOf(d);  // 142 to 146
        if (at >= 0) folders.removeAt(at);        // 148
      }
    }
  }

  if (!found.isEmpty() && recurse) trap.run(150, [&] { walkLevel(found, true, prompts, seen); });
  for (const QString& e : found) {  // 152
    if (!trap.test(154, [&] { return IsFolder(e); })) continue;
    yieldToEvents();  // 156
    if (!trap.test(158, [&] { return IsRootFolder(e) || !isRefusedFolder(e); })) continue;
    trap.run(160, [&] { folders.append(e); });
  }
}

}  // namespace

void GetSubDirectories2016(QStringList& folders, bool recurse, Prompts& prompts) {
  SeenDirectories seen;
  walkLevel(folders, recurse, prompts, seen);
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern) {
  QString base = folder;
  if (!base.endsWith(separator)) base += separator;
  std::vector<FolderEntry> entries;
  try {
    entries = readDirectory(base);
  } catch (const ListingFailure& failure) {
    if (failure.number == errorPathNotFound) return {};
    throw Failure(failure.description);
  }
  QStringList names;
  for (const FolderEntry& e : entries)
    if (!e.isFolder && matchesWildcard(e.name, pattern) && (e.isRegularFile || IsExistingFile(base + e.name)))
      names << e.name;
  return names;
}

bool HasOddCharacters(const QString& name) {
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (u < 32 || (u >= 127 && u <= 159) || u == u'?' || u == QChar::ReplacementCharacter) return true;
  }
  return false;
}

bool matchesWildcard(const QString& name, const QString& pattern) {
  // Every name, without comparing a character: what listing a folder's files asks.
  if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
  if (matchFrom(name, pattern)) return true;
  // "x.*" also matches "x": an extension of ".*" may be missing.
  if (pattern.endsWith(QLatin1String(".*")) && matchFrom(name, QStringView(pattern).chopped(2))) return true;
  // A literal three-character extension also matches longer extensions that
  // start with it, as the short (8.3) names do: compare with the name's last
  // extension cut to three characters.
  const qsizetype patternDot = pattern.lastIndexOf(u'.');
  const QStringView patternExtension = QStringView(pattern).mid(patternDot + 1);
  if (patternDot >= 0 && patternExtension.size() == 3 && !patternExtension.contains(u'*') &&
      !patternExtension.contains(u'?')) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0 && name.size() - dot - 1 > 3 && matchFrom(QStringView(name).left(dot + 4), pattern))
      return true;
  }
  return false;
}
