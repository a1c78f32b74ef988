#include "host/BuiltInHost.h"

#include <QFileInfo>

#include "base/Failure.h"
#include "base/TextFind.h"
#include "host/StoredDecks.h"
#include "readers/PresentationReader.h"
#include "store/DeckStore.h"

namespace {
// The name the host answers with, as the running-host check expects it.
const QString hostName = QStringLiteral("Microsoft PowerPoint");

bool sameShapes(const Deck& a, const Deck& b) {
  if (a.slides.size() != b.slides.size()) return false;
  for (size_t i = 0; i < a.slides.size(); ++i) {
    const auto &x = a.slides[i].shapes, &y = b.slides[i].shapes;
    if (x.size() != y.size()) return false;
    for (size_t j = 0; j < x.size(); ++j)
      if (x[j].hasTextFrame != y[j].hasTextFrame || x[j].text != y[j].text) return false;
  }
  return true;
}

// A failure to read a file, said with the file's name first ("deck.pptx: The
// presentation is password-protected"), so that a report in a run over many
// files tells which one it was about.
template <typename Read>
auto namingTheFile(const QString& path, Read read) {
  try {
    return read();
  } catch (const std::exception& e) {
    throw Failure(QFileInfo(path).fileName() + QStringLiteral(": ") + describeFailure(e));
  }
}

// Searching reads the texts only (inside shapes too when asked); the rest is
// read when a slide is shown.
Deck readSearchDeck(const QString& path, FileAccess& files, bool inside = false) {
  return readPresentationFile(path, inside ? ReadDetail::Deep : ReadDetail::TextOnly, files);
}
}  // namespace

BuiltInHost::BuiltInHost(SlideShower* shower, DeckSource source, FileAccess& files, DeckRelease release)
    : m_shower(shower), m_source(std::move(source)), m_release(std::move(release)), m_files(files) {}

BuiltInHost::~BuiltInHost() {
  dropDeck();
}

void BuiltInHost::dropDeck() {
  if (m_release && m_deck) m_release(std::move(m_deck));
  m_deck.reset();
}

void BuiltInHost::attach() {}
QString BuiltInHost::name() {
  return hostName;
}
void BuiltInHost::setVisible(bool) {}

void BuiltInHost::open(const QString& fileName) {
  dropDeck();
  m_partial = false;
  m_deck = namingTheFile(fileName, [&] {
    return m_source ? m_source(fileName, false, &m_partial)
                    : std::make_shared<const Deck>(readSearchDeck(fileName, m_files));
  });
  m_shownDeck.reset();
  m_path = fileName;
}

const Deck& BuiltInHost::activeDeck() const {
  if (!m_deck)
    throw Failure(QStringLiteral(
        "ActivePresentation (unknown member) : Invalid request.  There is no active presentation."));
  return *m_deck;
}

int BuiltInHost::slideCount() {
  return static_cast<int>(activeDeck().slides.size());
}

int BuiltInHost::shapeCount(int slide) {
  const Deck& deck = activeDeck();
  if (slide < 1 || slide > static_cast<int>(deck.slides.size()))
    throw Failure(QStringLiteral("Slides.Item : Integer out of range."));
  return static_cast<int>(deck.slides[slide - 1].shapes.size());
}

const Shape& BuiltInHost::shapeAt(int slide, int shape) const {
  const Deck& deck = activeDeck();
  if (slide < 1 || slide > static_cast<int>(deck.slides.size()))
    throw Failure(QStringLiteral("Slides.Item : Integer out of range."));
  const auto& shapes = deck.slides[slide - 1].shapes;
  if (shape < 1 || shape > static_cast<int>(shapes.size()))
    throw Failure(QStringLiteral("Shapes.Item : Integer out of range."));
  return shapes[shape - 1];
}

bool BuiltInHost::hasTextFrame(int slide, int shape) {
  return shapeAt(slide, shape).hasTextFrame;
}

const Shape& BuiltInHost::textShapeAt(int slide, int shape) const {
  const Shape& s = shapeAt(slide, shape);
  if (!s.hasTextFrame)
    throw Failure(QStringLiteral("TextFrame (unknown member) : This shape does not have a text frame."));
  return s;
}

std::optional<QString> BuiltInHost::textRange(int slide, int shape) {
  return textShapeAt(slide, shape).text;
}

std::optional<PresentationHost::FoundRange> BuiltInHost::find(int slide, int shape,
                                                              const TermMatcher& findWhat, int after) {
  // Find belongs to the text range, which a shape without a text frame does not have.
  return findWhat.findAfter(textShapeAt(slide, shape).text, after);
}

std::vector<PresentationHost::InsideText> BuiltInHost::textsInside(int slide, int shape) {
  const Deck& deck = activeDeck();
  if (slide < 1 || slide > static_cast<int>(deck.slides.size()))
    throw Failure(QStringLiteral("Slides.Item : Integer out of range."));
  std::vector<InsideText> texts;
  for (const NestedText& n : deck.slides[slide - 1].nested)
    if (n.shape == shape) texts.push_back({n.where, n.text});
  return texts;
}

void BuiltInHost::selectSlide(int n) {
  if (n < 1 || n > static_cast<int>(activeDeck().slides.size()))
    throw Failure(QStringLiteral("Slides.Item : Integer out of range."));
  if (!m_shower) return;
  if (m_partial && m_source) {
    // Opened for a search with only the texts it needed: shown from all of them.
    auto whole = namingTheFile(m_path, [&] { return m_source(m_path, true, nullptr); });
    dropDeck();
    m_deck = std::move(whole);
    m_partial = false;
  }
  const Deck& deck = *m_deck;
  if (!deck.looksRead && !m_shownDeck) {
    // Searching read the texts only; showing needs where the shapes sit and how they look.
    try {
      auto full = std::make_shared<const Deck>(readPresentationFile(m_path, ReadDetail::Display, m_files));
      // Only the file as it was searched: one changed since is shown as it was read.
      if (sameShapes(*full, deck)) m_shownDeck = std::move(full);
    } catch (const std::exception&) {
      // Gone or changed since it was searched: shown from what was read.
    }
  }
  m_shower->show(m_path, m_shownDeck ? *m_shownDeck : deck, n);
}

void BuiltInHost::quit() {
  if (m_shower && m_shower->isShowing()) m_shower->close();
  dropDeck();
  m_shownDeck.reset();
}

BuiltInHostFactory::BuiltInHostFactory(SlideShower* shower, FileAccess& files,
                                       std::shared_ptr<DeckStore> store)
    : m_shower(shower), m_files(files), m_store(std::move(store)) {
  DeckCache::Reader reader = [&files](const QString& path, bool inside, const QStringList&) {
    return DeckCache::ReadDeck{readSearchDeck(path, files, inside), {}};
  };
  if (m_store)
    reader = [stored = std::make_shared<StoredDeckReader>(*m_store, files), keep = m_store](
                 const QString& path, bool inside, const QStringList& terms) {
      const ReadDetail detail = inside ? ReadDetail::Deep : ReadDetail::TextOnly;
      DeckCache::ReadDeck read;
      if (terms.isEmpty()) {
        read.deck = stored->read(path, detail, nullptr, nullptr, &read.origin.fromStore);
        return read;
      }
      // Whatever the case the search will ask for.
      const TermPrefilter filter(terms, false);
      read.deck = stored->read(path, detail, nullptr, &filter, &read.origin.fromStore);
      if (read.origin.fromStore) read.origin.onlyTextsHolding = terms;
      return read;
    };
  m_cache = std::make_shared<DeckCache>(std::move(reader));
}

BuiltInHost::DeckSource BuiltInHostFactory::cacheSource() const {
  return [cache = m_cache, inside = m_inside](const QString& path, bool whole, bool* partial) {
    return cache->open(path, inside, whole, partial);
  };
}

BuiltInHost::DeckRelease BuiltInHostFactory::cacheRelease() const {
  return [cache = m_cache](std::shared_ptr<const Deck> deck) { cache->release(std::move(deck)); };
}

std::unique_ptr<PresentationHost> BuiltInHostFactory::create() {
  return std::make_unique<BuiltInHost>(m_shower, cacheSource(), m_files, cacheRelease());
}

void BuiltInHostFactory::expectFiles(const QStringList& paths) {
  try {
    m_cache->readAhead(paths, m_inside);
  } catch (const std::exception&) {
    // Reading ahead is only a head start: without it each file is read when opened.
  }
}

void BuiltInHostFactory::endRun() {
  m_cache->endPass();
  m_inside = false;
  m_cache->setSearchTerms({});
  // What the run read is written to the store now.
  if (m_store) m_store->flush();
}

std::unique_ptr<PresentationHost> BuiltInHostFactory::attachRunning() {
  if (!m_shower || !m_shower->isShowing())
    throw Failure(QStringLiteral("ActiveX component can't create object"));
  return std::make_unique<BuiltInHost>(m_shower, cacheSource(), m_files, cacheRelease());
}
