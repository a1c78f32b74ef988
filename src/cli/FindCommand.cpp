#include "cli/FindCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

#include "base/CommandLineTexts.h"
#include "base/Failure.h"
#include "base/MatchLiterals.h"
#include "base/PathHelpers.h"
#include "base/SettingsStore.h"
#include "base/TextFind.h"
#include "cli/FindInputs.h"
#include "cli/FindOutput.h"
#include "host/StoredDecks.h"
#include "readers/PresentationReader.h"
#include "search/DeckSearch.h"
#include "search/OccurrenceSink.h"
#include "store/DeckStore.h"

namespace {

// The deck of one input, or an error line in `result`.
std::optional<Deck> readDeck(FileAccess& files, const FindCommand::DeckSource& source, const QString& path,
                             OrderedWork::Result& result, ReadDetail detail = ReadDetail::TextOnly) {
  QString description;
  try {
    if (source.stored) {
      const QSet<qint64>* candidates = nullptr;
      if (source.candidates.valid() && source.candidates.get()) candidates = &*source.candidates.get();
      return source.stored->read(path, detail, candidates, source.terms);
    }
    return readPresentationFile(path, detail, files);
  } catch (const std::exception& e) {
    description = describeFailure(e);
  } catch (...) {
    description = QStringLiteral("Unknown error");
  }
  result.err += (QStringLiteral("%1: %2").arg(path, description) + QLatin1Char('\n')).toUtf8();
  result.failed = true;
  return std::nullopt;
}

// The output of a search: each occurrence as a line or a JSON object, or
// only counted.
class OutputSink : public OccurrenceSink {
 public:
  OutputSink(const FindOptions& options, const QString& path, OrderedWork::Result& result,
             const OrderedWork::Flush& flush)
      : m_options(options), m_path(path), m_result(result), m_flush(flush) {}

  void found(const Occurrence& o) override {
    ++m_result.found;
    if (m_options.count) return;
    if (m_options.json) {
      m_result.out += occurrenceJson(m_path, o.slide, o.shape, o.text, o.start, o.length, o.where);
    } else {
      if (m_pathUtf8.isEmpty()) m_pathUtf8 = m_path.toUtf8();  // made once a file has an occurrence
      appendOccurrenceLine(m_result.out, m_pathUtf8, o.slide, o.text);
    }
    m_flush(m_result.out);
  }

 private:
  const FindOptions& m_options;
  const QString& m_path;
  OrderedWork::Result& m_result;
  const OrderedWork::Flush& m_flush;
  QByteArray m_pathUtf8;
};

}  // namespace

void FindCommand::errorBytes(const QByteArray& bytes) {
  std::fflush(m_out);  // keep the two streams in order when both go to one place
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_err);
  std::fflush(m_err);
}

void FindCommand::error(const QString& line) {
  errorBytes(line.toUtf8() + '\n');
}

int FindCommand::run(const QStringList& arguments) {
  QString usageError;
  std::optional<FindOptions> options = parseFindOptions(arguments, usageError);
  if (!options) {
    errorBytes(usageErrorText(QStringLiteral("deckscour-find"), usageError).toUtf8());
    return failed;
  }
  if (options->mode == FindOptions::Mode::Help) {
    write(findUsage().toUtf8());
    return foundSomething;
  }
  if (options->mode == FindOptions::Mode::Version) {
    write(versionText(QStringLiteral("deckscour-find")).toUtf8());
    return foundSomething;
  }
  if (!options->termsFile.isEmpty()) {
    try {
      options->terms = readListLines(options->termsFile);
    } catch (const Failure& f) {
      error(QStringLiteral("%1: %2").arg(options->termsFile, f.description()));
      return failed;
    }
  }
  m_storeUrl = options->storeUrl;
  // A term the options cannot search for (an invalid pattern) is named before anything is read.
  if (const QString wrong = termsError(*options); !wrong.isEmpty()) {
    error(QStringLiteral("deckscour-find: ") + wrong);
    return failed;
  }
  if (options->mode == FindOptions::Mode::StoreStatus) return storeStatus();
  if (options->mode == FindOptions::Mode::Forget) return forget(options->inputs);
  if (options->jobs == 0) options->jobs = std::clamp(QThread::idealThreadCount(), 1, FindOptions::maxJobs);
  const int status = process(*options);
  std::fflush(m_out);
  return status;
}

OrderedWork::Result FindCommand::searchFile(const FindOptions& options, const std::vector<TermMatcher>& terms,
                                            const DeckSource& source, const QString& path,
                                            const OrderedWork::Flush& flush) const {
  OrderedWork::Result result;
  std::optional<Deck> deck =
      readDeck(m_files, source, path, result, options.deep ? ReadDetail::Deep : ReadDetail::TextOnly);
  if (!deck) return result;
  OutputSink sink(options, path, result, flush);
  try {
    searchDeck(*deck, path, terms, options.deep, sink);
  } catch (const Failure& f) {
    // A pattern that ran past its limit on one of the deck's texts: the rows
    // found before it stay, and the file is reported as not searched through.
    result.err += (QStringLiteral("%1: %2").arg(path, f.description()) + QLatin1Char('\n')).toUtf8();
    result.failed = true;
  }
  if (options.count)
    result.out = options.json ? countJson(path, result.found) : countLine(path, result.found);
  return result;
}

OrderedWork::Result FindCommand::dumpFile(const DeckSource& source, const QString& path, bool deep,
                                          const OrderedWork::Flush& flush) const {
  OrderedWork::Result result;
  const std::optional<Deck> deck =
      readDeck(m_files, source, path, result, deep ? ReadDetail::Deep : ReadDetail::TextOnly);
  if (!deck) return result;
  for (size_t i = 0; i < deck->slides.size(); ++i) {
    const int slide = static_cast<int>(i) + 1;
    const Slide& s = deck->slides[i];
    // In the order a deep search looks at them: each shape, the texts inside
    // it, and after the last shape the notes.
    auto inside = [&](int shape) {
      for (const NestedText& n : s.nested)
        if (n.shape == shape) result.out += dumpInsideLine(path, slide, n);
    };
    for (size_t j = 0; j < s.shapes.size(); ++j) {
      const int shape = static_cast<int>(j) + 1;
      result.out += dumpLine(path, slide, shape, s.shapes[j]);
      inside(shape);
      flush(result.out);
    }
    inside(0);
  }
  return result;
}

void FindCommand::deliver(OrderedWork::Result& result) {
  if (!result.out.isEmpty()) write(result.out);
  if (!result.err.isEmpty()) errorBytes(result.err);
  m_found += result.found;
  m_anyFailed = m_anyFailed || result.failed;
}

std::unique_ptr<DeckStore> FindCommand::openStore() {
  SettingsStore settings;
  return StoredDecks::openStore(m_storeUrl, settings, [this](const QString& text) {
    error(QStringLiteral("deckscour-find: warning: ") + text);
  });
}

int FindCommand::storeStatus() {
  const std::unique_ptr<DeckStore> store = openStore();
  if (!store) return failed;
  const DeckStore::Status s = store->status();
  write(QStringLiteral("store: %1\ndecks: %2\nbytes: %3\ntext bytes: %4\n")
            .arg(s.file)
            .arg(s.decks)
            .arg(s.bytes)
            .arg(s.textBytes)
            .toUtf8());
  return foundSomething;
}

int FindCommand::forget(const QStringList& paths) {
  const std::unique_ptr<DeckStore> store = openStore();
  if (!store) return failed;
  QStringList kept;
  for (const QString& path : paths) {
    // As the store names them; a file gone since is named by its absolute path.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    kept << (canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical);
  }
  const int dropped = store->forget(kept);
  if (!store->writing()) return failed;
  write(QStringLiteral("%1 decks forgotten\n").arg(dropped).toUtf8());
  return foundSomething;
}

int FindCommand::process(const FindOptions& options) {
  const bool dump = options.mode == FindOptions::Mode::Dump;
  std::unique_ptr<DeckStore> store = options.store ? openStore() : nullptr;
  std::unique_ptr<StoredDeckReader> stored =
      store ? std::make_unique<StoredDeckReader>(*store, m_files, StoredDecks::Leaving::Out) : nullptr;
  // Under the matching options the index and the quick look go by what every
  // occurrence must hold; when nothing can be said, every deck is a candidate.
  const std::optional<QStringList> literals = requiredLiterals(options.terms, options.matching);
  // A deck served for one search is made only of what that search can find in it.
  const TermPrefilter prefilter(literals.value_or(QStringList()), options.matching.matchCase);
  DeckSource source{stored.get(), {}, dump || !literals ? nullptr : &prefilter};
  const std::vector<TermMatcher> terms = termMatchers(options.terms, options.matching);
  OrderedWork work(
      options.jobs,
      [&](const QString& path, const OrderedWork::Flush& flush) {
        return dump ? dumpFile(source, path, options.deep, flush)
                    : searchFile(options, terms, source, path, flush);
      },
      [this](OrderedWork::Result& result) { deliver(result); });
  // The index is asked once for the whole run which kept decks may hold the
  // terms, on a thread of its own while the first folder is listed: a deck is
  // looked up only once the answer is in. The thread is made after the
  // work's: Linux leaves a thread made beside one that runs alone on that
  // one's processor, the two taking turns there while another processor may
  // idle, and puts one made beside two that can run on another.
  if (store && !dump && literals)
    source.candidates =
        std::async(std::launch::async, [&store, &literals] { return store->candidates(*literals); });
  const auto queueReport = [&](const QString& line) {
    OrderedWork::Result report;
    report.err = line.toUtf8() + '\n';
    report.failed = true;
    work.addDone(std::move(report));
  };
  // Where the store is a round trip away, the files are told to the reader a
  // batch at a time, one batch before they are queued, so that it asks about
  // each batch at once, the next while this one is searched. A failure of
  // the walk keeps its place among them.
  struct Held {
    QStringList files;
    std::vector<std::pair<qsizetype, QString>> failures;  // each before the file at its index
  };
  const int ahead = stored ? stored->filesAhead() : 0;
  Held filling, told;
  const auto queue = [&](Held& held) {
    auto failure = held.failures.begin();
    for (qsizetype i = 0; i <= held.files.size(); ++i) {
      for (; failure != held.failures.end() && failure->first == i; ++failure) queueReport(failure->second);
      if (i < held.files.size()) work.add(held.files[i]);
    }
    held = Held{};
  };
  const auto tell = [&] {
    stored->expect(filling.files);
    queue(told);
    told = std::move(filling);
    filling = Held{};
  };
  const FindInputs inputs(options.extensions);
  for (const QString& input : options.inputs) {
    inputs.expand(
        input,
        [&](const QString& path) {
          if (ahead == 0) return work.add(path);
          filling.files << path;
          if (filling.files.size() >= ahead) tell();
        },
        [&](const QString& line) {
          if (ahead == 0) return queueReport(line);
          filling.failures.emplace_back(filling.files.size(), line);
        });
  }
  if (ahead > 0) {
    tell();
    queue(told);
  }
  work.finish();
  if (m_anyFailed) return failed;
  if (dump) return foundSomething;
  return m_found > 0 ? foundSomething : foundNothing;
}
