#include "files/FolderWalk.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "base/ErrorTrap.h"
#include "base/Failure.h"
#include "base/PathHelpers.h"
#include "base/Yield.h"
#include "files/FileAttributes.h"

namespace {

constexpr QChar separator = u'/';
// Longest folder path the walk scans, in bytes including the terminating NUL:
// the platform's path limit.
constexpr qsizetype maxPathBytes = PATH_MAX;
// Longest subfolder name the walk gathers: the platform's name limit.
constexpr qsizetype maxNameBytes = NAME_MAX;
// Listing failures that drop a folder from the work list; any other leaves it there.
constexpr int errorPermissionDenied = 70;
constexpr int errorPathNotFound = 76;
constexpr int errorDeviceIo = 57;

using DirectoryId = std::pair<dev_t, ino_t>;
using SeenDirectories = std::set<DirectoryId>;

struct ListingFailure {
  int number;
  QString description;
};

struct Entry {
  QString name;
  QByteArray native;
  bool isFolder = false;
  DirectoryId id{};            // of a folder
  bool isRegularFile = false;  // known from the listing itself, without a look at the file
};

ListingFailure listingFailure(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return {errorPermissionDenied, QStringLiteral("Permission denied")};
    case ENOENT:
    case ENOTDIR:
      return {errorPathNotFound, QStringLiteral("Path not found")};
    default:
      return {errorDeviceIo, QString::fromLocal8Bit(std::strerror(error))};
  }
}

// Which entries of a folder a listing gives.
enum class Listed { All, FoldersOnly };

// The entries of a folder ("." and ".." are not entries), in name order.
// Throws ListingFailure when the folder cannot be listed.
std::vector<Entry> readDirectory(const QString& folder, Listed listed = Listed::All) {
  QString base = folder;
  if (!base.endsWith(separator)) base += separator;
  const QByteArray nativeBase = QFile::encodeName(base);
  DIR* dir = ::opendir(nativeBase.constData());
  if (!dir) throw listingFailure(errno);

  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) break;
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    const bool mayBeFolder = d->d_type == DT_DIR || d->d_type == DT_LNK || d->d_type == DT_UNKNOWN;
    // A folder of thousands of files is listed for its subfolders without
    // decoding and sorting every file's name.
    if (listed == Listed::FoldersOnly && !mayBeFolder) continue;
    Entry e;
    e.native = QByteArray(d->d_name);
    e.name = QFile::decodeName(e.native);
    e.isRegularFile = d->d_type == DT_REG;
    if (mayBeFolder) {
      // Links are followed: a link to a folder is a folder (and a reparse point).
      struct stat st {};
      if (::stat((nativeBase + e.native).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        e.isFolder = true;
        e.id = {st.st_dev, st.st_ino};
      }
    }
    if (listed == Listed::FoldersOnly && !e.isFolder) continue;
    entries.push_back(std::move(e));
  }
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) throw listingFailure(readError);

  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int c = a.name.compare(b.name, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.native < b.native;
  });
  return entries;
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
    if (!trap.test(110, [&] { return QFile::encodeName(d).size() < maxPathBytes; })) continue;
    trap.run(112, [&] {
      struct stat st {};
      if (::stat(QFile::encodeName(d).constData(), &st) != 0) throw Failure(QStringLiteral("Path not found"));
      seen.insert({st.st_dev, st.st_ino});
    });
    yieldToEvents();  // 114
    // A folder refused here stays in the list (its own files are listed), but
    // nothing below it is looked at.
    if (!trap.test(116, [&] { return IsRootFolder(d) || !isRefusedFolder(d); })) continue;

    // From here on a failure ends D's subfolder listing without a report.
    try {
      for (const Entry& s : readDirectory(d, Listed::FoldersOnly)) {  // 118
        yieldToEvents();                                              // 120
        if (s.native.size() > maxNameBytes) continue;                 // 124
        if (HasOddCharacters(s.name)) continue;                       // 126
        if (s.name.contains(u'?')) continue;                          // 128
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
  std::vector<Entry> entries;
  try {
    entries = readDirectory(base);
  } catch (const ListingFailure& failure) {
    if (failure.number == errorPathNotFound) return {};
    throw Failure(failure.description);
  }
  QStringList names;
  for (const Entry& e : entries)
    if (!e.isFolder && matchesWildcard(e.name, pattern) && (e.isRegularFile || IsExistingFile(base + e.name)))
      names << e.name;
  return names;
}

bool IsExistingFile(const QString& path) {
  if (path.isEmpty() || path.contains(QChar(u'\0'))) return false;
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasOddCharacters(const QString& name) {
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (u < 32 || (u >= 127 && u <= 159) || u == u'?' || u == QChar::ReplacementCharacter) return true;
  }
  return false;
}

bool matchesWildcard(const QString& name, const QString& pattern) {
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

bool IsRootFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  for (const QChar c : folder)
    if (c != separator) return false;
  return true;
}
