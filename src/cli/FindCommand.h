#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "base/FileAccess.h"
#include "base/TermMatcher.h"
#include "cli/FindOptions.h"
#include "cli/OrderedWork.h"

class DeckStore;
class StoredDeckReader;
class TermPrefilter;

// deckscour-find: reads each presentation with the built-in host's readers
// and prints what the window would list, or every shape with --dump. Folders
// are walked as the window's folder scan walks them. Files are read on
// several threads, but everything is printed in the order of the inputs, so
// the output does not depend on the number of threads. A file that cannot be
// read gets one line on the error output and the others are still read.
class FindCommand {
 public:
  // Exit statuses.
  static constexpr int foundSomething = 0;
  static constexpr int foundNothing = 1;
  static constexpr int failed = 2;  // a file could not be read, or the command line is wrong

  // `files` reads the presentations (the system's unless a test passes its own).
  FindCommand(std::FILE* out, std::FILE* err, FileAccess& files = systemFiles())
      : m_out(out), m_err(err), m_files(files) {}
  int run(const QStringList& arguments);

  // Where decks come from: the files, or with --store the deck store first.
  // `candidates`: the kept decks the store's index picks for the terms, as
  // the index is asked while folders are walked (not valid, or none: every
  // deck may hold them). `terms`: a kept deck is given with only the
  // texts that may hold them (none: with all of its texts).
  struct DeckSource {
    StoredDeckReader* stored = nullptr;
    std::shared_future<std::optional<QSet<qint64>>> candidates;
    const TermPrefilter* terms = nullptr;
  };

  // What one file gives: its lines for the output, or an error line. The
  // output so far is handed to `flush` after each line, which sends it on
  // once it is large. Safe to call from several threads at once.
  // `terms`: the options' terms made ready under their matching options.
  OrderedWork::Result searchFile(const FindOptions& options, const std::vector<TermMatcher>& terms,
                                 const DeckSource& source, const QString& path,
                                 const OrderedWork::Flush& flush) const;
  // With `deep`, also the texts inside each shape and the notes.
  OrderedWork::Result dumpFile(const DeckSource& source, const QString& path, bool deep,
                               const OrderedWork::Flush& flush) const;

 private:
  int process(const FindOptions& options);
  int storeStatus();
  int forget(const QStringList& paths);
  std::unique_ptr<DeckStore> openStore();
  void deliver(OrderedWork::Result& result);
  void write(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_out);
  }
  void error(const QString& line);
  void errorBytes(const QByteArray& bytes);

  std::FILE* m_out;
  std::FILE* m_err;
  FileAccess& m_files;
  QString m_storeUrl;  // --store-url: a team's store in place of the user's own
  bool m_anyFailed = false;
  qint64 m_found = 0;
};
