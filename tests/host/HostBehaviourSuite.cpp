// The behaviour of the built-in host over a file, the same for every format:
// each reader is instantiated below with a builder for its format.
#include "HostBehaviourSuite.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QTemporaryDir>

#include "BinaryPresentationBuilder.h"
#include "OdfPresentationBuilder.h"
#include "base/Failure.h"
#include "host/BuiltInHost.h"
#include "writer/PresentationWriter.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

// Builds a described deck in the given format, writes it to a temporary directory and opens it in
// a host of its own. The host is declared after the directory, so it is destroyed first and the
// file is still there while the host goes away.
class OpenedDeck {
 public:
  OpenedDeck(const HostFormat& format, const DeckDescription& deck) : m_host(nullptr) {
    EXPECT_TRUE(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("deck.") + QString::fromLatin1(format.suffix));
    QFile file(m_path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(format.build(deck));
    // Closing flushes the bytes to disk; the host opens the file by its path and would otherwise
    // risk seeing only part of it.
    file.close();
    m_host.open(m_path);
  }
  PresentationHost& host() { return m_host; }

  // Every shape's (has text frame, text) as the host reports them, slide by slide.
  std::vector<std::vector<std::pair<bool, QString>>> walk() {
    // Slides and shapes count from 1 in the host. The text is asked for only where there is a
    // frame, because textRange throws on the other shapes. A range without a value is recorded as
    // an empty string, so tests that care about that difference call textRange themselves.
    std::vector<std::vector<std::pair<bool, QString>>> slides;
    for (int i = 1; i <= m_host.slideCount(); ++i) {
      slides.emplace_back();
      for (int j = 1; j <= m_host.shapeCount(i); ++j) {
        const bool frame = m_host.hasTextFrame(i, j);
        slides.back().emplace_back(frame, frame ? m_host.textRange(i, j).value_or(QString()) : QString());
      }
    }
    return slides;
  }

 private:
  QTemporaryDir m_dir;
  QString m_path;
  BuiltInHost m_host;
};

// The counterpart of walk(), taken from the description alone: same nesting, same order, and an
// empty text for each shape without a frame, so the two can be compared whole.
std::vector<std::vector<std::pair<bool, QString>>> expected(const DeckDescription& deck) {
  std::vector<std::vector<std::pair<bool, QString>>> slides;
  for (const DescribedSlide& s : deck.slides) {
    slides.emplace_back();
    for (const DescribedShape& shape : s.shapes)
      slides.back().emplace_back(shape.hasTextFrame(), shape.text());
  }
  return slides;
}

const QString cr = QStringLiteral("\r");
const QString vt = QStringLiteral("\v");

TEST_P(HostBehaviourSuite, SlidesAndShapesComeInDocumentOrder) {
  DeckDescription deck;
  // The texts of the first slide are out of alphabetical order when case is ignored, and the
  // slides hold three, one and two shapes, so sorted or misplaced shapes would show.
  deck.slides = {{{textBox({"Zebra title"}), textBox({"alpha body"}), textBox({"middle"})}},
                 {{textBox({"second slide"})}},
                 {{textBox({"third"}), textBox({"3b"})}}};
  OpenedDeck opened(GetParam(), deck);
  EXPECT_EQ(opened.walk(), expected(deck));
}

TEST_P(HostBehaviourSuite, ParagraphsJoinWithCrAndLineBreaksAreVt) {
  // The empty third paragraph must survive as two CRs in a row. Repeated spaces and the tab matter
  // most for ODF, where plain white space in the XML is collapsed and has to be written with
  // elements of its own.
  const QStringList paragraphs{"First paragraph", "Second" + vt + "after a break", "",
                               "last  with   spaces\tand tab"};
  DeckDescription deck;
  deck.slides = {{{textBox(paragraphs)}}};
  OpenedDeck opened(GetParam(), deck);
  EXPECT_THAT(
      opened.host().textRange(1, 1),
      Optional(QStringLiteral("First paragraph\rSecond\vafter a break\r\rlast  with   spaces\tand tab")));
}

TEST_P(HostBehaviourSuite, ShapesWithoutTextAndEmptyFrames) {
  DeckDescription deck;
  deck.slides = {{{shapeOf(DescribedShape::Picture), textBox({""}), textBox({"after"}),
                   shapeOf(DescribedShape::Table, {"cell one", "cell two"}),
                   shapeOf(DescribedShape::Group, {"member one", "member two"})}}};
  OpenedDeck opened(GetParam(), deck);
  PresentationHost& host = opened.host();
  // The group counts as one shape, whatever it holds. An assertion, because the calls below index
  // all five shapes.
  ASSERT_EQ(host.shapeCount(1), 5);
  EXPECT_FALSE(host.hasTextFrame(1, 1));
  EXPECT_THROW(host.textRange(1, 1), Failure);
  EXPECT_TRUE(host.hasTextFrame(1, 2));
  // An empty frame still has a text range: the result is an empty string, not a missing value, and
  // a search in it finds nothing instead of throwing.
  EXPECT_THAT(host.textRange(1, 2), Optional(QString()));
  EXPECT_FALSE(host.find(1, 2, TermMatcher(QStringLiteral("a"), MatchOptions{.matchCase = false}), 0));
  EXPECT_THAT(host.textRange(1, 3), Optional(QStringLiteral("after")));
  // Tables and groups carry no text frame of their own; their members are not searched.
  EXPECT_FALSE(host.hasTextFrame(1, 4));
  EXPECT_FALSE(host.hasTextFrame(1, 5));
  // Find belongs to the text range, which they do not have.
  EXPECT_THROW(host.find(1, 4, TermMatcher(QStringLiteral("cell"), MatchOptions{.matchCase = false}), 0),
               Failure);
  EXPECT_THROW(host.find(1, 5, TermMatcher(QStringLiteral("member"), MatchOptions{.matchCase = false}), 0),
               Failure);
}

TEST_P(HostBehaviourSuite, DeckWithoutSlidesAndSlideWithoutShapes) {
  {
    OpenedDeck opened(GetParam(), DeckDescription{});
    EXPECT_EQ(opened.host().slideCount(), 0);
    // With no slides even index 1 is out of range, and asking for its shapes fails rather than
    // giving 0.
    EXPECT_THROW(opened.host().shapeCount(1), Failure);
  }
  DeckDescription deck;
  // The empty first slide must keep its place, or the text of slide 2 would be reported on slide
  // 1.
  deck.slides = {{}, {{textBox({"only on two"})}}};
  OpenedDeck opened(GetParam(), deck);
  EXPECT_EQ(opened.walk(), expected(deck));
}

TEST_P(HostBehaviourSuite, NonAsciiTextKeepsUtf16Positions) {
  const QString text = QStringLiteral(u"Grüße – 日本語 😀 Привет عربي café");
  DeckDescription deck;
  deck.slides = {{{textBox({text})}}};
  OpenedDeck opened(GetParam(), deck);
  PresentationHost& host = opened.host();
  EXPECT_THAT(host.textRange(1, 1), Optional(text));
  // The emoji is two UTF-16 code units, so what follows it moves by two.
  const auto found =
      host.find(1, 1, TermMatcher(QStringLiteral(u"привет"), MatchOptions{.matchCase = false}), 0);
  ASSERT_TRUE(found);
  // Found positions count from 1 and indexOf counts from 0, hence the + 1.
  EXPECT_EQ(found->start, text.indexOf(QStringLiteral(u"Привет")) + 1);
  EXPECT_EQ(found->length, 6);
  // The text has the word only with a capital letter, so matching case finds nothing; the next
  // line checks that case folding also reaches accented Latin letters.
  EXPECT_FALSE(host.find(1, 1, TermMatcher(QStringLiteral(u"привет"), MatchOptions{.matchCase = true}), 0));
  EXPECT_TRUE(host.find(1, 1, TermMatcher(QStringLiteral(u"CAFÉ"), MatchOptions{.matchCase = false}), 0));
}

TEST_P(HostBehaviourSuite, FindWalksOccurrencesAfterPosition) {
  DeckDescription deck;
  deck.slides = {{{textBox({"abab", "Term term TERM"})}}};
  OpenedDeck opened(GetParam(), deck);
  PresentationHost& host = opened.host();
  std::vector<int> starts;
  // The last argument is the number of code units to pass over. The text is "abab", a CR at 5,
  // then the terms at 6, 11 and 16. After the first match it is 6 + 4 - 1 = 9, the position of
  // that match's last letter, so the search goes on right behind it.
  for (auto r = host.find(1, 1, TermMatcher(QStringLiteral("term"), MatchOptions{.matchCase = false}), 0); r;
       r = host.find(1, 1, TermMatcher(QStringLiteral("term"), MatchOptions{.matchCase = false}),
                     r->start + r->length - 1))
    starts.push_back(r->start);
  EXPECT_THAT(starts, ElementsAre(6, 11, 16));
  EXPECT_THAT(host.find(1, 1, TermMatcher(QStringLiteral("TERM"), MatchOptions{.matchCase = true}), 0),
              Optional(::testing::Field(&PresentationHost::FoundRange::start, 16)));
  // An empty term matches nowhere, while a shape or slide that does not exist is a failure, not an
  // empty result.
  EXPECT_FALSE(host.find(1, 1, TermMatcher(QString(), MatchOptions{.matchCase = false}), 0));
  EXPECT_THROW(host.find(1, 2, TermMatcher(QStringLiteral("a"), MatchOptions{.matchCase = false}), 0),
               Failure);
  EXPECT_THROW(host.find(2, 1, TermMatcher(QStringLiteral("a"), MatchOptions{.matchCase = false}), 0),
               Failure);
}

// The described deck through the project's .pptx writer.
QByteArray buildPptx(const DeckDescription& d) {
  // Turns each described shape into one writer item, in order, so that the shape indexes of the
  // host match those of the description.
  PresentationWriter::Description description;
  for (const DescribedSlide& slide : d.slides) {
    PresentationWriter::Slide out;
    for (const DescribedShape& s : slide.shapes) {
      PresentationWriter::Item item;
      switch (s.kind) {
        case DescribedShape::TextBox:
          // The writer takes all paragraphs as one string separated by CR; line breaks stay in it
          // as VT.
          item = PresentationWriter::Item::textBox(s.paragraphs.join(QChar(0x0D)), s.box);
          break;
        case DescribedShape::Picture:
          item = PresentationWriter::Item::picture();
          item.box = s.box;
          break;
        case DescribedShape::Table:
          // All paragraphs become cells of a single inner list. The described box is not passed on
          // for a table, nor for a group itself.
          item = PresentationWriter::Item::table(
              {std::vector<QString>(s.paragraphs.begin(), s.paragraphs.end())});
          break;
        case DescribedShape::Group: {
          std::vector<PresentationWriter::Item> members;
          // Each paragraph becomes a text box of its own inside the group, all with the same box,
          // so none of them is a top-level shape.
          for (const QString& p : s.paragraphs)
            members.push_back(PresentationWriter::Item::textBox(p, s.box));
          item = PresentationWriter::Item::group(std::move(members));
          break;
        }
      }
      out.items.push_back(std::move(item));
    }
    description.slides.push_back(std::move(out));
  }
  return PresentationWriter::write(description);
}

// The first string names the test and may hold only letters and digits; the second is the file
// suffix, which three of the variants share. The builders with options are wrapped in lambdas
// because a HostFormat's builder takes the deck alone.
INSTANTIATE_TEST_SUITE_P(
    Readers, HostBehaviourSuite,
    ::testing::Values(
        HostFormat{"pptx", "pptx", buildPptx},
        HostFormat{"ppt", "ppt", [](const DeckDescription& d) { return buildBinaryPresentation(d); }},
        HostFormat{"pptSlideListText", "ppt",
                   [](const DeckDescription& d) {
                     // The same cases run again over a binary file that stores its text in another
                     // way, so the expected results must not depend on where the text is kept.
                     BinaryPresentationOptions o;
                     o.textInSlideList = true;
                     o.byteText = true;
                     return buildBinaryPresentation(d, o);
                   }},
        HostFormat{"pptWordArt", "ppt",
                   [](const DeckDescription& d) {
                     // Only this option differs from the plain binary variant.
                     BinaryPresentationOptions o;
                     o.wordArt = true;
                     return buildBinaryPresentation(d, o);
                   }},
        HostFormat{"odp", "odp", [](const DeckDescription& d) { return buildOdfPresentation(d); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
