#pragma once

#include <QString>
#include <functional>

class Prompts;

// How the numbered steps of a folder-tree walk run: under the folder button's
// error trap, skipped quietly for a dropped folder, or reported as lines by
// the command line. `subject` is the folder or file the step is about.
class WalkSteps {
 public:
  virtual ~WalkSteps() = default;
  // Runs one statement; false when it failed (the failure has been dealt with).
  virtual bool run(int line, const QString& subject, const std::function<void()>& statement) = 0;
  // The test of a conditional; what a failing test counts as is the runner's to say.
  virtual bool test(int line, const QString& subject, const std::function<bool()>& condition) = 0;
};

// The files "Add All File(s) In Folder" takes from a folder tree, in the order
// it takes them: `folder` and every folder below it, level by level as
// GetSubDirectories2016 walks them; in each, in name order, the existing files
// whose names `matches` accepts, less the lock files of open documents (names
// starting with '~') and hidden files. `take` gets each normalised path.
void walkFolderFiles(const QString& folder, const std::function<bool(const QString& name)>& matches,
                     Prompts& prompts, WalkSteps& steps,
                     const std::function<void(const QString& path)>& take);
