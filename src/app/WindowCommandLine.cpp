/*
 * Sorts the arguments in one pass into paths, a request for help or version, or a mistake. main
 * runs it twice: before QApplication exists, when only help and version count, and again once Qt's
 * own options are gone, when mistakes and paths count.
 */
#include "app/WindowCommandLine.h"

#include <QDir>

WindowCommandLine parseWindowCommandLine(const QStringList& arguments, const QString& currentFolder) {
  WindowCommandLine result;
  QString firstMistake;
  bool optionsEnded = false;
  for (const QString& a : arguments) {
    // A lone "-" counts as a path, and after "--" so does everything: "-- --help" adds a file
    // named --help.
    if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
      // As a file manager hands dropped paths over: absolute and clean.
      result.paths << QDir::cleanPath(QDir(currentFolder).absoluteFilePath(a));
    } else if (a == QLatin1String("--")) {
      optionsEnded = true;
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      // Returning at once drops the paths and any mistake found so far, so "--bad --help" still
      // shows the help.
      return {WindowCommandLine::Mode::Help, {}, {}};
    } else if (a == QLatin1String("--version")) {
      return {WindowCommandLine::Mode::Version, {}, {}};
    } else if (firstMistake.isEmpty()) {
      // Only the first mistake is kept, and the loop goes on because a later --help or --version
      // outranks it.
      firstMistake = QStringLiteral("unknown option %1").arg(a);
    }
  }
  // One unknown option discards all paths.
  if (!firstMistake.isEmpty()) return {WindowCommandLine::Mode::Mistake, {}, firstMistake};
  return result;
}

QString windowUsage() {
  return QStringLiteral(
      "Usage: deckscour [OPTION...] [PATH...]\n"
      "\n"
      "Searches the text of many presentations (.pptx family, .ppt, .odp) at once and\n"
      "lists one row per occurrence: the file, the slide number and the whole text of\n"
      "the shape that holds it. Build the list of presentations on the left, type a\n"
      "term or keep a list of terms, and press \"Start Searching\". \"Load\n"
      "Sample/Example Files\" adds the sample decks that come with the program.\n"
      "\n"
      "Each PATH is added to the list of presentations once the window is open, as if\n"
      "it had been dragged onto the list: a folder stands for every file in it and in\n"
      "the folders below it, anything else is added as given.\n"
      "\n"
      "Settings (search text, term list, options, last folder and extension) are kept\n"
      "per user in ~/.config/Quillmark/Deckscour.conf. deckscour-find searches the\n"
      "same way without a window.\n"
      "\n"
      "Options:\n"
      "  --help, -h          show this text\n"
      "  --version           show the version\n"
      "  --                  what follows is a path, even when it starts with '-'\n");
}
