#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "cli/FindOptions.h"
#include "search/host/Deck.h"

// deckscour-find: reads each presentation with the built-in host's readers
// and prints what the window would list, or every shape with --dump. A file
// that cannot be read gets one line on the error output and the others are
// still read.
class FindCommand {
 public:
  // Exit statuses.
  static constexpr int foundSomething = 0;
  static constexpr int foundNothing = 1;
  static constexpr int failed = 2;  // a file could not be read, or the command line is wrong

  FindCommand(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}
  int run(const QStringList& arguments);

 private:
  int search(const FindOptions& options);
  int dump(const FindOptions& options);
  // The deck of one input, or nothing after an error line.
  std::optional<Deck> readDeck(const QString& path);
  void write(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_out);
  }
  void error(const QString& line);

  std::FILE* m_out;
  std::FILE* m_err;
  bool m_readFailed = false;
};
