#include "files/FolderFiles.h"

#include <QStringList>

#include "base/PathHelpers.h"
#include "base/PlatformPaths.h"
#include "files/FileAttributes.h"
#include "files/FolderWalk.h"

namespace {
constexpr QChar separator = u'/';

// A hidden file as the walk skips it: exactly hidden and archive (on Linux a
// writable regular dot-file). Only names that can be hidden are looked at,
// which on Linux saves a look at every other file.
bool isHiddenFile(const QString& path, const QString& name) {
  return nameCanBeHidden(name) && fileAttributes(path) == FileAttribute::HiddenArchiveFile;
}
}  // namespace

void walkFolderFiles(const QString& folder, const std::function<bool(const QString& name)>& matches,
                     Prompts& prompts, WalkSteps& steps,
                     const std::function<void(const QString& path)>& take) {
  // A folder from the root of the current drive (Windows' "\Decks") is walked
  // on that drive: its files' normalised paths would name a network share.
  const QString top = withCurrentDrive(folder);
  QStringList work;
  steps.run(114, top, [&] { work = {top + separator}; });
  steps.run(116, top, [&] { GetSubDirectories2016(work, true, prompts); });
  for (QString f : work) {  // 118
    steps.run(120, f, [&] { f.chop(1); });
    QStringList names;
    steps.run(122, f.isEmpty() ? QString(separator) : f,
              [&] { names = ListFolderFiles(f, QStringLiteral("*.*")); });
    for (const QString& name : names) {                       // 124
      if (name.startsWith(u'~') || !matches(name)) continue;  // 126: lock files of open documents
      QString path;
      steps.run(128, name, [&] {
        path.reserve(f.size() + 1 + name.size());  // made at once, not grown twice
        path.append(f).append(separator).append(name);
      });
      // The listing gave only existing files, a moment ago: looking again
      // would cost a look-up per file and change nothing.
      if (steps.test(132, path, [&] { return !isHiddenFile(path, name); }))
        steps.run(132, path, [&] { take(NormalizePath(path)); });
    }
  }
}
