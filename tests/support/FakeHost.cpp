/*
 * Plays a presentation host from a script shared by the factory and the hosts it makes, so one log
 * and one set of failures cover them all. Each host operation first goes through step, then
 * answers from the deck that open picked. Slides and shapes are numbered from 1, and a bad number
 * throws a Failure like the ones the tests expect from a real host.
 */
#include "support/FakeHost.h"

#include "base/Failure.h"
#include "base/TextFind.h"

void FakeHost::step(const QString& op, const QString& args) {
  // Logging comes before the failure check, so a call made to fail still shows in the log.
  // Failures match the bare name: "open" in `failing` stops every open, whatever its path.
  m_script->log << (args.isEmpty() ? op : op + QLatin1Char(':') + args);
  if (m_script->failing.contains(op)) throw Failure(QStringLiteral("%1 failed").arg(op));
}

// Maps numbers from 1 to vector indexes, so slide 1, shape 2 reads slides[0].shapes[1]. With no
// deck open it reports the slide as out of range.
const Shape& FakeHost::shapeAt(int slide, int shape) const {
  if (!m_deck || slide < 1 || slide > static_cast<int>(m_deck->slides.size()))
    throw Failure(QStringLiteral("Slides (unknown member) : Integer out of range"));
  const auto& shapes = m_deck->slides[slide - 1].shapes;
  if (shape < 1 || shape > static_cast<int>(shapes.size()))
    throw Failure(QStringLiteral("Shapes (unknown member) : Integer out of range"));
  return shapes[shape - 1];
}

void FakeHost::attach() {
  step(QStringLiteral("attach"));
}
QString FakeHost::name() {
  step(QStringLiteral("name"));
  return m_script->name;
}
void FakeHost::setVisible(bool visible) {
  step(QStringLiteral("setVisible"), visible ? "true" : "false");
}

void FakeHost::open(const QString& fileName) {
  step(QStringLiteral("open"), fileName);
  auto it = m_script->decks.find(fileName);
  if (it == m_script->decks.end()) throw Failure(QStringLiteral("File not found"));
  // Points into the script's map, so that deck must stay there while it is open. An unknown path
  // throws earlier and leaves the previous deck open.
  m_deck = &it->second;
}

int FakeHost::slideCount() {
  step(QStringLiteral("slideCount"));
  if (!m_deck) throw Failure(QStringLiteral("No active presentation"));
  return static_cast<int>(m_deck->slides.size());
}

int FakeHost::shapeCount(int slide) {
  step(QStringLiteral("shapeCount"), QString::number(slide));
  if (!m_deck || slide < 1 || slide > static_cast<int>(m_deck->slides.size()))
    throw Failure(QStringLiteral("Slides (unknown member) : Integer out of range"));
  return static_cast<int>(m_deck->slides[slide - 1].shapes.size());
}

bool FakeHost::hasTextFrame(int slide, int shape) {
  step(QStringLiteral("hasTextFrame"), QStringLiteral("%1,%2").arg(slide).arg(shape));
  return shapeAt(slide, shape).hasTextFrame;
}

std::optional<QString> FakeHost::textRange(int slide, int shape) {
  step(QStringLiteral("textRange"), QStringLiteral("%1,%2").arg(slide).arg(shape));
  const Shape& s = shapeAt(slide, shape);
  // A shape without a text frame is an error here, so callers need hasTextFrame first; find makes
  // no such check.
  if (!s.hasTextFrame) throw Failure(QStringLiteral("This object does not have a text frame"));
  return s.text;
}

std::optional<PresentationHost::FoundRange> FakeHost::find(int slide, int shape, const TermMatcher& findWhat,
                                                           int after) {
  step(QStringLiteral("find"),
       QStringLiteral("%1,%2,%3,%4").arg(slide).arg(shape).arg(findWhat.term()).arg(after));
  return findWhat.findAfter(shapeAt(slide, shape).text, after);
}

std::vector<PresentationHost::InsideText> FakeHost::textsInside(int slide, int shape) {
  step(QStringLiteral("textsInside"), QStringLiteral("%1,%2").arg(slide).arg(shape));
  if (!m_deck || slide < 1 || slide > static_cast<int>(m_deck->slides.size()))
    throw Failure(QStringLiteral("Slides (unknown member) : Integer out of range"));
  std::vector<InsideText> out;
  // Nested texts carry their shape's number counted from 1, as callers pass it. A shape number
  // that matches none gives an empty list, not a Failure.
  for (const NestedText& n : m_deck->slides[slide - 1].nested)
    if (n.shape == shape) out.push_back({n.where, n.text});
  return out;
}

void FakeHost::selectSlide(int n) {
  step(QStringLiteral("selectSlide"), QString::number(n));
  if (!m_deck || n < 1 || n > static_cast<int>(m_deck->slides.size()))
    throw Failure(QStringLiteral("Slides.Item : Integer out of range"));
}

void FakeHost::quit() {
  step(QStringLiteral("quit"));
  // After this slideCount throws "No active presentation". If quit is scripted to fail, step
  // throws first and the deck stays open.
  m_deck = nullptr;
}

std::unique_ptr<PresentationHost> FakeHostFactory::create() {
  script->log << QStringLiteral("create");
  if (script->failing.contains(QStringLiteral("create")))
    throw Failure(QStringLiteral("ActiveX component can't create object"));
  return std::make_unique<FakeHost>(script);
}

std::unique_ptr<PresentationHost> FakeHostFactory::attachRunning() {
  script->log << QStringLiteral("attachRunning");
  // Success depends on `running` alone; `failing` isn't consulted.
  if (!script->running) throw Failure(QStringLiteral("ActiveX component can't create object"));
  return std::make_unique<FakeHost>(script);
}

// Every shape gets a text frame and no nested texts. {{"a", "b"}, {}} gives two slides, the first
// with two shapes and the second with none.
Deck deckOf(const std::vector<std::vector<QString>>& slides) {
  Deck deck;
  for (const auto& texts : slides) {
    Slide slide;
    for (const QString& t : texts) slide.shapes.push_back(Shape{true, t, false, {}});
    deck.slides.push_back(std::move(slide));
  }
  return deck;
}
