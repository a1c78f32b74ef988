#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "base/Prompts.h"

// Prompts for a program without a window: every message becomes one line for
// the error output (failure reports lose the request for a screenshot);
// questions are never asked and read as cancelled.
class LinePrompts : public Prompts {
 public:
  explicit LinePrompts(std::function<void(const QString&)> line) : m_line(std::move(line)) {}

  Answer message(const QString& text, const QString& title, Buttons buttons, Icon icon) override;
  QString input(const QString&, const QString&, const QString&) override { return QString(); }
  QStringList openFiles(const QString&, const QString&) override { return {}; }
  QString saveFile(const QString&, const QString&) override { return QString(); }
  QString browseForFolder(const QString&, const QString&) override { return QString(); }

  // A message as one line: up to the blank line before the screenshot
  // request, line breaks as spaces.
  static QString oneLine(const QString& text);

 private:
  std::function<void(const QString&)> m_line;
};

// The files a deckscour-find path stands for. A folder is walked as "Add All
// File(s) In Folder" walks it (the folder's own files, then each level of
// subfolders, with the same refusals); anything else is taken as given.
class FindInputs {
 public:
  // The extensions of every presentation type the readers know.
  static const QStringList& presentationExtensions();

  // `extensions` as typed after "*." (patterns like the window's prompt
  // answer); empty: exactly the presentation extensions.
  explicit FindInputs(QStringList extensions);

  // Calls `file` for each file of `path` in order. Failures of the walk go to
  // `report` as lines, in their place in the order.
  void expand(const QString& path, const std::function<void(const QString&)>& file,
              const std::function<void(const QString&)>& report) const;

  // Whether a file name found in a folder is taken.
  bool matches(const QString& name) const;

 private:
  QStringList m_patterns;  // "*.EXT" wildcards; empty: the presentation extensions
};
