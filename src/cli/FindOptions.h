#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What a deckscour-find command line asks for.
struct FindOptions {
  enum class Mode { Search, Dump, Help };
  Mode mode = Mode::Search;
  QStringList terms;  // searched in this order; from TERM or the terms file
  QString termsFile;  // --terms-file LIST, read after parsing
  bool matchCase = false;
  QStringList inputs;  // presentation files, in the order given
};

// Parses the arguments (without the program name). On a usage error returns
// nothing and sets `error` to a one-line description.
std::optional<FindOptions> parseFindOptions(const QStringList& arguments, QString& error);

// The usage text printed for --help and after a usage error.
QString findUsage();
