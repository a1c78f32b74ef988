#pragma once

#include <QString>
#include <QStringList>

// Every modal question the program asks goes through this interface, so that
// handlers can be driven by tests with scripted answers.
class Prompts {
 public:
  enum class Buttons { Ok, YesNo };
  enum class Icon { None, Warning, Information, Question, Critical };
  enum class Answer { Ok, Yes, No };

  virtual ~Prompts() = default;

  // A message box. An empty title is shown as given (callers pass the short
  // application title where a box has no title of its own).
  virtual Answer message(const QString& text, const QString& title, Buttons buttons = Buttons::Ok,
                         Icon icon = Icon::None) = 0;
  // An input box; returns the empty text when cancelled.
  virtual QString input(const QString& prompt, const QString& title, const QString& defaultText) = 0;
  // A multi-select open dialog; returns full paths in the dialog's order, none when cancelled.
  virtual QStringList openFiles(const QString& title, const QString& filter) = 0;
  // A save dialog without overwrite prompt; returns the empty text when cancelled.
  virtual QString saveFile(const QString& title, const QString& filter) = 0;
  // The folder browser, opening on initialFolder when it exists; empty when cancelled.
  virtual QString browseForFolder(const QString& prompt, const QString& initialFolder) = 0;
};
