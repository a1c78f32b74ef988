#pragma once

#include <QString>
#include <QStringList>

// What a deckscour command line asks for: files and folders to add to the
// presentation list once the window is open, or only the help or the version.
struct WindowCommandLine {
  enum class Mode { Run, Help, Version, Mistake };
  Mode mode = Mode::Run;
  QStringList paths;    // absolute, in the order given
  QString whatIsWrong;  // one line, for Mode::Mistake
};

// Parses the arguments (without the program name); relative paths are taken
// from `currentFolder`. --help and --version win wherever they stand before
// "--", so they answer even beside options meant for Qt itself (-style, ...),
// which QApplication takes out only later.
WindowCommandLine parseWindowCommandLine(const QStringList& arguments, const QString& currentFolder);

// The text printed for --help (and made into the manual page).
QString windowUsage();
