#include "cli/FindCommand.h"

#include <algorithm>

#include "app/Failure.h"
#include "app/PathHelpers.h"
#include "cli/FindOutput.h"
#include "search/DeckSearch.h"
#include "search/host/PresentationReader.h"

namespace {

// The terms of a list file as the window's list loader takes them: one per
// line, exactly as written; lines that are empty or hold only blanks skipped.
QStringList readTermsFile(const QString& path) {
  QStringList terms;
  for (const QString& line : ReadTextLines(path)) {
    const bool blank = std::all_of(line.begin(), line.end(), [](QChar c) { return c == QLatin1Char(' '); });
    if (!blank) terms << line;
  }
  return terms;
}

}  // namespace

void FindCommand::error(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fflush(m_out);  // keep the two streams in order when both go to one place
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_err);
}

int FindCommand::run(const QStringList& arguments) {
  QString usageError;
  std::optional<FindOptions> options = parseFindOptions(arguments, usageError);
  if (!options) {
    error(QStringLiteral("deckscour-find: ") + usageError);
    error(findUsage().trimmed());
    return failed;
  }
  if (options->mode == FindOptions::Mode::Help) {
    write(findUsage().toUtf8());
    return foundSomething;
  }
  if (!options->termsFile.isEmpty()) {
    try {
      options->terms = readTermsFile(options->termsFile);
    } catch (const Failure& f) {
      error(QStringLiteral("%1: %2").arg(options->termsFile, f.description()));
      return failed;
    }
  }
  const int status = options->mode == FindOptions::Mode::Dump ? dump(*options) : search(*options);
  std::fflush(m_out);
  return status;
}

std::optional<Deck> FindCommand::readDeck(const QString& path) {
  try {
    return readPresentationFile(path);
  } catch (const std::exception& e) {
    error(QStringLiteral("%1: %2").arg(path, describeFailure(e)));
  } catch (...) {
    error(QStringLiteral("%1: %2").arg(path, QStringLiteral("Unknown error")));
  }
  m_readFailed = true;
  return std::nullopt;
}

int FindCommand::search(const FindOptions& options) {
  qint64 found = 0;
  for (const QString& path : options.inputs) {
    const std::optional<Deck> deck = readDeck(path);
    if (!deck) continue;
    found += searchDeck(*deck, options.terms, options.matchCase,
                        [&](const DeckOccurrence& o) { write(occurrenceLine(path, o.slide, *o.text)); });
  }
  if (m_readFailed) return failed;
  return found > 0 ? foundSomething : foundNothing;
}

int FindCommand::dump(const FindOptions& options) {
  for (const QString& path : options.inputs) {
    const std::optional<Deck> deck = readDeck(path);
    if (!deck) continue;
    for (size_t i = 0; i < deck->slides.size(); ++i) {
      const auto& shapes = deck->slides[i].shapes;
      for (size_t j = 0; j < shapes.size(); ++j)
        write(dumpLine(path, static_cast<int>(i) + 1, static_cast<int>(j) + 1, shapes[j]));
    }
  }
  return m_readFailed ? failed : foundSomething;
}
