#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "base/FileAccess.h"
#include "host/DeckCache.h"
#include "host/PresentationHost.h"
#include "host/SlideShower.h"
#include "readers/Deck.h"

class DeckStore;

// The host that reads presentation files itself. Hosts of one factory share
// its cache of parsed decks.
class BuiltInHost : public PresentationHost {
 public:
  // Where an open presentation comes from: a deck cache, or a deck read
  // before. Unless `whole` is asked for, a source may give a search's deck
  // without the texts that cannot hold its terms, and then sets `partial`
  // when it is given.
  using DeckSource =
      std::function<std::shared_ptr<const Deck>(const QString& path, bool whole, bool* partial)>;
  // Takes back a deck the source gave once the host is done with it.
  using DeckRelease = std::function<void(std::shared_ptr<const Deck> deck)>;
  // Without a source every open reads the file (its texts only). `files`
  // (the system's unless a test passes its own) reads the files, and must
  // outlive the host.
  explicit BuiltInHost(SlideShower* shower, DeckSource source = nullptr, FileAccess& files = systemFiles(),
                       DeckRelease release = nullptr);
  ~BuiltInHost() override;

  void attach() override;
  QString name() override;
  void setVisible(bool visible) override;
  void open(const QString& fileName) override;
  int slideCount() override;
  int shapeCount(int slide) override;
  bool hasTextFrame(int slide, int shape) override;
  std::optional<QString> textRange(int slide, int shape) override;
  std::optional<FoundRange> find(int slide, int shape, const TermMatcher& findWhat, int after) override;
  std::vector<InsideText> textsInside(int slide, int shape) override;
  void selectSlide(int n) override;
  void quit() override;

 private:
  const Shape& shapeAt(int slide, int shape) const;
  const Shape& textShapeAt(int slide, int shape) const;  // throws when it has no text frame
  const Deck& activeDeck() const;
  // Lets go of the open deck, through the release when there is one.
  void dropDeck();

  SlideShower* m_shower;
  DeckSource m_source;
  DeckRelease m_release;
  FileAccess& m_files;
  QString m_path;
  std::shared_ptr<const Deck> m_deck;
  bool m_partial = false;                   // m_deck holds only the texts that may hold a search's terms
  std::shared_ptr<const Deck> m_shownDeck;  // m_deck read again for showing, once a slide is shown
};

// Makes built-in hosts that share one cache of parsed decks, so a second
// search over the same files reads only those that changed, and reads the
// files a search run is about to open ahead on worker threads.
class BuiltInHostFactory : public HostFactory {
 public:
  // `files` reads the files (the system's unless a test passes its own), and
  // must outlive the factory. With a store, decks kept there are served from
  // it and decks read are kept in it; the in-memory cache and its read-ahead
  // stay in front.
  explicit BuiltInHostFactory(SlideShower* shower = nullptr, FileAccess& files = systemFiles(),
                              std::shared_ptr<DeckStore> store = nullptr);
  void setShower(SlideShower* shower) { m_shower = shower; }
  std::unique_ptr<PresentationHost> create() override;
  std::unique_ptr<PresentationHost> attachRunning() override;
  int filesAhead() const override { return DeckCache::maxAhead; }
  void expectFiles(const QStringList& paths) override;
  void setSearchingInside(bool inside) override { m_inside = inside; }
  void setSearchTerms(const QStringList& terms) override { m_cache->setSearchTerms(terms); }
  void endRun() override;

  DeckCache& cache() { return *m_cache; }

 private:
  BuiltInHost::DeckSource cacheSource() const;
  BuiltInHost::DeckRelease cacheRelease() const;

  SlideShower* m_shower;
  FileAccess& m_files;
  std::shared_ptr<DeckStore> m_store;
  std::shared_ptr<DeckCache> m_cache;
  bool m_inside = false;  // hosts made now read the texts inside shapes too
};
