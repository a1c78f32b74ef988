#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "host/PresentationHost.h"
#include "readers/Deck.h"

// A scripted presentation host. Decks are served by path; any operation can be
// made to fail by naming it in `failing` ("create", "attach", "name", "setVisible",
// "open", "slideCount", "shapeCount", "hasTextFrame", "textRange", "find",
// "textsInside", "selectSlide", "quit"). Every call is logged as "op" or
// "op:args". The texts inside shapes are the decks' nested texts.
struct FakeHostScript {
  std::map<QString, Deck> decks;
  QSet<QString> failing;
  bool running = false;  // what attachRunning sees
  QString name = QStringLiteral("Microsoft PowerPoint");
  QStringList log;
};

class FakeHost : public PresentationHost {
 public:
  explicit FakeHost(std::shared_ptr<FakeHostScript> script) : m_script(std::move(script)) {}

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
  void step(const QString& op, const QString& args = QString());
  const Shape& shapeAt(int slide, int shape) const;
  std::shared_ptr<FakeHostScript> m_script;
  const Deck* m_deck = nullptr;
};

class FakeHostFactory : public HostFactory {
 public:
  std::shared_ptr<FakeHostScript> script = std::make_shared<FakeHostScript>();
  std::unique_ptr<PresentationHost> create() override;
  std::unique_ptr<PresentationHost> attachRunning() override;
  void setSearchingInside(bool inside) override { searchingInside.push_back(inside); }
  void endRun() override { searchingInside.push_back(false); }  // back to the top level
  std::vector<bool> searchingInside;                            // what the factory was told, in order
};

// A deck built from shape texts: slides[i][j] is the text of shape j+1 on slide i+1.
Deck deckOf(const std::vector<std::vector<QString>>& slides);
