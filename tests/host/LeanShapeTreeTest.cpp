// The lean pass over shape trees reads exactly what the full scanner reads:
// the same decks from real files, written decks and damaged slides, and the
// same failures (it hands every problem to the full scanner).
#include <gtest/gtest.h>

#include <QDir>
#include <cctype>
#include <random>
#include <regex>

#include "base/Failure.h"
#include "host/PresentationReader.h"
#include "host/ooxml/LeanShapeTree.h"
#include "host/ooxml/OoxmlReader.h"
#include "host/zip/ZipArchive.h"
#include "support/CorpusDir.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

// Everything a read gives, as text: the deck with boxes and placeholder kinds, or the failure.
std::string outcomeOf(const std::function<OoxmlDeck()>& read) {
  // A failure becomes part of the text, message included, so two reads that fail must also fail
  // for the same stated reason to compare equal.
  try {
    const OoxmlDeck d = read();
    std::string out = "size " + std::to_string(d.deck.slideWidth) + "x" + std::to_string(d.deck.slideHeight);
    for (size_t i = 0; i < d.deck.slides.size(); ++i) {
      out += "\nslide " + std::to_string(i + 1);
      const auto& shapes = d.deck.slides[i].shapes;
      for (size_t j = 0; j < shapes.size(); ++j) {
        const Shape& s = shapes[j];
        // The placeholder kinds lie beside the deck, not in its shapes, and are indexed by the
        // same slide and shape numbers.
        out += "\n  [" + d.placeholders[i][j].toStdString() + "] frame=" + std::to_string(s.hasTextFrame) +
               " text=\"" + s.text.toStdString() + "\"";
        // The box is written only where there is one, so a shape without a box differs from a
        // shape whose box is all zeros.
        if (s.hasBox)
          out += " box=" + std::to_string(s.box.x) + "," + std::to_string(s.box.y) + "," +
                 std::to_string(s.box.cx) + "," + std::to_string(s.box.cy);
      }
    }
    return out;
  } catch (const Failure& f) {
    return "failure: " + f.description().toStdString();
  }
}

// Cuts each box from an outcome and leaves the rest: ` text="Title" box=1,2,3,4` becomes `
// text="Title"`. The pattern depends on the format outcomeOf writes, with numbers, signs and
// commas and no spaces, so the two must change together.
std::string withoutBoxes(const std::string& outcome) {
  static const std::regex box(" box=[-0-9,]+");
  return std::regex_replace(outcome, box, "");
}

// Reading the texts only gives the same shapes, texts and failures, less the boxes.
void expectSameTextsAlone(const QByteArray& package, const std::string& withBoxes, const std::string& what) {
  // After bothWays the lean pass is switched on, so this compares a lean read of the texts with an
  // outcome that was read with boxes. Boxes are stripped from both sides, which makes only the
  // shapes, kinds, texts and failures count.
  const std::string textOnly = outcomeOf([&] { return readOoxmlDeck(package, ReadDetail::TextOnly); });
  EXPECT_EQ(withoutBoxes(textOnly), withoutBoxes(withBoxes)) << what;
}

// The outcome with the lean pass and without it.
std::pair<std::string, std::string> bothWays(const std::function<OoxmlDeck()>& read) {
  // The switch stays as it was last set, beyond this call, so it is set before each read and
  // turned on again at the end for the tests that follow. Since outcomeOf turns a Failure into
  // text, a failing read does not skip that last step.
  setLeanPassesEnabled(true);
  std::string fast = outcomeOf(read);
  setLeanPassesEnabled(false);
  std::string full = outcomeOf(read);
  setLeanPassesEnabled(true);
  return {fast, full};
}

// A deck with a bit of everything the reader meets. Slide 1 holds eight top-level shapes that the
// lean pass can read, slide 2 has alternate content, which it leaves to the full scanner, and
// slide 3 is empty. Tests rely on this split and on the count of eight.
W::Description richDeck() {
  W::Description d;
  W::Item fields = W::Item::textBox({});
  // The first paragraph mixes a field and a line break with characters that need escaping in XML
  // and others that take two, three and four bytes in UTF-8. An empty paragraph follows, which
  // must still count as one.
  fields.paragraphs = {{W::Run::plain(QStringLiteral("Slide ")),
                        W::Run::field(QStringLiteral("slidenum"), QStringLiteral("7")), W::Run::lineBreak(),
                        W::Run::plain(QStringLiteral("a & b <c> \"d\" 'e' \u00e4\u65e5\U0001F600"))},
                       {},
                       {W::Run::plain(QStringLiteral("after an empty paragraph"))}};
  d.slides.push_back(
      {{W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("Title")),
        W::Item::placeholderShape(W::PlaceholderType::Body, QStringLiteral("one\rtwo\x0Bthree")), fields,
        W::Item::table({{QStringLiteral("cell")}}), W::Item::picture(), W::Item::connector(),
        W::Item::rectangle(ShapeBox{1, 2, 3, 4}),
        W::Item::group({W::Item::textBox(QStringLiteral("in a group"))})},
       QStringLiteral("notes")});
  // An item with a fallback is written as alternate content, with one shape as the choice and
  // another as the fallback.
  W::Item alternate = W::Item::textBox(QStringLiteral("choice"));
  alternate.fallback = {W::Item::textBox(QStringLiteral("fallback"))};
  d.slides.push_back(
      {{alternate, W::Item::placeholderShape(W::PlaceholderType::Date, QStringLiteral("today")),
        W::Item::rawXml("<p:sp><p:nvSpPr><p:cNvPr id=\"9\" name=\"raw\"/><p:cNvSpPr/><p:nvPr/>"
                        "</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>x<a:t>y</a:t>z"
                        "</a:t></a:r></a:p></p:txBody></p:sp>")},
       {}});
  d.slides.push_back({{}, {}});
  return d;
}

TEST(LeanShapeTree, PlainSlidesTakeItAndAlternateContentDoesNot) {
  W::Description d = richDeck();
  const QByteArray package = W::write(d);
  ZipArchive zip(package);
  std::vector<TreeShape> shapes;
  EXPECT_TRUE(readLeanShapeTree(zip.read("ppt/slides/slide1.xml"), "sld", shapes));
  // The group counts once and its member adds nothing.
  EXPECT_EQ(shapes.size(), 8u);
  EXPECT_TRUE(readLeanShapeTree(zip.read("ppt/slideLayouts/slideLayout1.xml"), "sldLayout", shapes));
  // A refusal is not a failure: false means that the part has to go through the full scanner.
  // Slide 2 is refused for its alternate content, and in the next line slide 1 is refused because
  // its root is not the element asked for.
  EXPECT_FALSE(readLeanShapeTree(zip.read("ppt/slides/slide2.xml"), "sld", shapes));
  EXPECT_FALSE(readLeanShapeTree(zip.read("ppt/slides/slide1.xml"), "sldLayout", shapes));
}

TEST(LeanShapeTree, WrittenDecksReadTheSameBothWays) {
  // Run in both variants, as the writer's strict setting changes the package the two ways must
  // agree on.
  for (const bool strict : {false, true}) {
    W::Description d = richDeck();
    d.strict = strict;
    const QByteArray package = W::write(d);
    const auto [fast, full] = bothWays([&] { return readOoxmlDeck(package); });
    EXPECT_EQ(fast, full);
    EXPECT_EQ(fast.find("in a group"), std::string::npos) << "nothing of a group's members";
    EXPECT_NE(fast.find("xz"), std::string::npos) << "text inside an a:t's child is not text";
    expectSameTextsAlone(package, full, "written deck");
  }
}

// Tags equal to earlier ones are taken from what was read of those: the
// same bytes in another place, a tag that starts alike and goes on
// differently, a declaration allowed where it was first met but not where it
// comes again.
TEST(LeanShapeTree, RepeatedTagsReadAsTheFirstTime) {
  // Shapes made here differ only in the id and the paragraph content, so nearly all their tags
  // repeat byte for byte.
  const auto shape = [](const char* id, const char* body) {
    return W::Item::rawXml(QByteArray("<p:sp><p:nvSpPr><p:cNvPr id=\"") + id +
                           "\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"1\" "
                           "y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p>" +
                           body + "</a:p></p:txBody></p:sp>");
  };
  // The first and third a:rPr are equal byte for byte. The second begins alike and goes on with
  // another attribute, and the fourth has the same attributes but is not closed at once. The a:t
  // inside that last one belongs to the properties, so "four" is not read and "five" is.
  const char* runs =
      "<a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>one</a:t></a:r>"
      "<a:r><a:rPr lang=\"en-US\" dirty=\"0\" b=\"1\"/><a:t>two</a:t></a:r>"
      "<a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>three</a:t></a:r>"
      "<a:r><a:rPr lang=\"en-US\" dirty=\"0\"><a:t>four</a:t></a:rPr><a:t>five</a:t></a:r>";
  // The same a:t start tag comes twice. Inside a:rPr it is passed over and its declaration does no
  // harm; as the text of the run it is read, and the declaration then matters.
  const char* declared =
      "<a:r><a:rPr><a:t xmlns:q=\"urn:q\">passed over</a:t></a:rPr><a:t xmlns:q=\"urn:q\">read</a:t></a:r>";
  W::Description d;
  d.slides.push_back({{shape("2", runs), shape("3", runs)}, {}});
  d.slides.push_back({{shape("2", declared)}, {}});
  const QByteArray package = W::write(d);
  ZipArchive zip(package);
  std::vector<TreeShape> shapes;
  ASSERT_TRUE(readLeanShapeTree(zip.read("ppt/slides/slide1.xml"), "sld", shapes));
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].shape.text, QStringLiteral("onetwothreefive"));
  // By the time the second shape is read its run tags have all been met in the first, so equal
  // texts show that repeating them changes nothing.
  EXPECT_EQ(shapes[1].shape.text, shapes[0].shape.text);
  EXPECT_FALSE(readLeanShapeTree(zip.read("ppt/slides/slide2.xml"), "sld", shapes))
      << "a declaration on a tag that is read is left to the full scanner, as the first time";
  // Slide 2 goes to the full scanner on its own, and the deck as a whole must still come out the
  // same.
  const auto [fast, full] = bothWays([&] { return readOoxmlDeck(package); });
  EXPECT_EQ(fast, full);
}

// Content passed over (a shape's p:spPr when only texts are read) is
// compared with content passed over before: other values and texts read the
// same, and a change in the markup around them is read, and fails, as the
// first time.
TEST(LeanShapeTree, PassedOverContentReadsAsTheFirstTime) {
  // `properties` becomes the whole content of p:spPr, the part under test; the text behind it
  // shows whether reading went on at the right place.
  const auto shape = [](const char* id, const char* properties, const char* text) {
    return W::Item::rawXml(QByteArray("<p:sp><p:nvSpPr><p:cNvPr id=\"") + id +
                           "\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + properties +
                           "</p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + text +
                           "</a:t></a:r></a:p></p:txBody></p:sp>");
  };
  const char* first = "<a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrm>";
  // The same markup as `first` with other values: an empty one, one with a > and one with an
  // apostrophe inside the quotes. None of these ends the tag or the value.
  const char* others = "<a:xfrm><a:off x=\"15\" y=\"\"/><a:ext cx=\"3>\" cy=\"'\"/></a:xfrm>";
  // Text between the elements where `first` has none.
  const char* withText = "<a:xfrm><a:off x=\"1\" y=\"2\"/>text<a:ext cx=\"3\" cy=\"4\"/></a:xfrm>";
  // The markup matches `first` until the last end tag, whose name does not fit its start tag, so a
  // comparison that stopped early would miss it.
  const char* broken = "<a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrX>";
  // Well formed, but a:ext lies inside a:off instead of beside it, so the nesting differs from
  // `first` although the elements are the same.
  const char* tooDeep = "<a:xfrm><a:off x=\"1\" y=\"2\"><a:ext cx=\"3\" cy=\"4\"/></a:off></a:xfrm>";
  W::Description d;
  // `first` comes again at the end, after three variants, to show that what was kept still applies
  // once other content has been met in between.
  d.slides.push_back({{shape("2", first, "one"), shape("3", others, "two"), shape("4", withText, "three"),
                       shape("5", tooDeep, "four"), shape("6", first, "five")},
                      {}});
  d.slides.push_back({{shape("2", first, "six"), shape("3", broken, "seven")}, {}});
  const QByteArray package = W::write(d);
  // The p:spPr is passed over only when texts alone are read; with boxes it is read properly. The
  // broken end tag has to be found either way.
  for (const ReadDetail detail : {ReadDetail::TextOnly, ReadDetail::WithBoxes}) {
    const auto [fast, full] = bothWays([&] { return readOoxmlDeck(package, detail); });
    EXPECT_EQ(fast, full);
    EXPECT_NE(full.find("failure"), std::string::npos) << "the broken end tag on slide 2 is found";
  }
  ZipArchive zip(package);
  std::vector<TreeShape> shapes;
  ASSERT_TRUE(readLeanShapeTree(zip.read("ppt/slides/slide1.xml"), "sld", shapes, ReadDetail::TextOnly));
  ASSERT_EQ(shapes.size(), 5u);
  EXPECT_EQ(shapes[4].shape.text, QStringLiteral("five"));
  // Refused, not reported: the lean pass leaves it to the full scanner to name the problem.
  EXPECT_FALSE(readLeanShapeTree(zip.read("ppt/slides/slide2.xml"), "sld", shapes, ReadDetail::TextOnly));
}

// Reading texts only, a shape's p:spPr is passed over, but the names of its
// children and of its a:xfrm's children are still resolved, as the full
// reader resolves them: an undeclared prefix there fails both ways, also
// where the same bytes were read before in a part that declares it.
TEST(LeanShapeTree, PassedOverPropertiesResolveTheirNames) {
  // Both slides get the same bytes after the root tag. Only `declarations` decides whether the
  // prefix b, used by the b:off in each shape, is bound.
  const auto slide = [](const char* declarations) {
    return QByteArray(
               "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"") +
           declarations +
           "><p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"x\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
           "<p:spPr><a:xfrm><b:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrm></p:spPr>"
           "<p:txBody><a:bodyPr/><a:p><a:r><a:t>words</a:t></a:r></a:p></p:txBody></p:sp>"
           "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"y\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
           "<p:spPr><a:xfrm><b:off x=\"5\" y=\"6\"/><a:ext cx=\"7\" cy=\"8\"/></a:xfrm></p:spPr>"
           "</p:sp></p:spTree></p:cSld></p:sld>";
  };
  W::Description d;
  // Two empty slides make the writer lay out the package with its relationships; the overrides
  // then replace the XML of the slides by part name.
  d.slides = {{{}, {}}, {{}, {}}};
  d.partOverrides[QStringLiteral("ppt/slides/slide1.xml")] = slide(" xmlns:b=\"urn:b\"");
  d.partOverrides[QStringLiteral("ppt/slides/slide2.xml")] = slide("");
  const QByteArray package = W::write(d);
  for (const ReadDetail detail : {ReadDetail::TextOnly, ReadDetail::WithBoxes}) {
    const auto [fast, full] = bothWays([&] { return readOoxmlDeck(package, detail); });
    EXPECT_EQ(withoutBoxes(fast), withoutBoxes(full));
    // Slide 1 binds the prefix and slide 2 does not, so the failure can only come from slide 2,
    // after the same bytes were accepted in slide 1. As both outcomes are equal, the lean way
    // reports the same message.
    EXPECT_NE(full.find("the prefix b is not declared"), std::string::npos) << full;
  }
}

// What is kept of tags read before carries over to the next part, but their
// namespaces do not: each part binds its own prefixes.
TEST(LeanShapeTree, TagsSeenInOnePartResolveAfreshInTheNext) {
  // The two parts made with this differ only in the namespace bound to the prefix a, so each tag
  // below the root is the same bytes with another meaning.
  const auto slide = [](const char* drawingUri) {
    return QByteArray("<p:sld xmlns:a=\"") + drawingUri +
           "\" xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>"
           "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"x\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/>"
           "<p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>words</a:t></a:r></a:p>"
           "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>more</a:t></a:r></a:p></p:txBody>"
           "</p:sp></p:spTree></p:cSld></p:sld>";
  };
  const QByteArray drawing = slide("http://schemas.openxmlformats.org/drawingml/2006/main");
  const QByteArray elsewhere = slide("urn:elsewhere");
  // Two rounds, so that each part is also read after the other: in the second, the real drawing
  // namespace follows the foreign one.
  for (int round = 0; round < 2; ++round) {
    std::vector<TreeShape> shapes;
    ASSERT_TRUE(readLeanShapeTree(drawing, "sld", shapes));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].shape.text, QStringLiteral("words\rmore"));
    shapes.clear();
    // The lean pass accepts this part. The shape itself is in the p namespace and is still found;
    // only its paragraphs are not recognised, which leaves the text empty.
    ASSERT_TRUE(readLeanShapeTree(elsewhere, "sld", shapes));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].shape.text, QString()) << "a:p of another namespace is no paragraph";
  }
  W::Description d;
  d.slides = {{{}, {}}, {{}, {}}};
  d.partOverrides[QStringLiteral("ppt/slides/slide1.xml")] = drawing;
  d.partOverrides[QStringLiteral("ppt/slides/slide2.xml")] = elsewhere;
  const QByteArray package = W::write(d);
  const auto [fast, full] = bothWays([&] { return readOoxmlDeck(package); });
  EXPECT_EQ(fast, full);
}

// Slide 1 and relationships parts replaced by damaged versions of
// themselves: cut short, bytes changed, markup characters put in: every
// outcome is the same both ways.
class DamagedParts : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedParts, FailOrReadTheSameBothWays) {
  W::Description d = richDeck();
  const QString name = QString::fromLatin1(GetParam());
  // The undamaged bytes of the part, taken from a package written from the same deck, so each
  // round damages a valid part exactly once.
  const QByteArray good = ZipArchive(W::write(d)).read(name.toStdString());
  ASSERT_FALSE(good.isEmpty());
  // A fixed seed makes the positions repeat from run to run, so a round named in a failure can be
  // looked at again.
  std::mt19937 random(3);
  const char inserts[] = {'<', '>', '&', '"', '\'', '/', '=', ':', ' ', '\r', 'x', '\0', '!', '?', ';'};
  int differences = 0;
  for (int round = 0; round < 400; ++round) {
    QByteArray bad = good;
    const qsizetype at = std::uniform_int_distribution<qsizetype>(0, good.size() - 1)(random);
    // The rounds take turns at cutting short, overwriting, inserting and removing, 100 rounds
    // each. round / 4 steps through the fifteen characters: round 21 has 21 % 4 = 1 and 21 / 4 =
    // 5, so it overwrites one byte with a slash.
    switch (round % 4) {
      case 0:
        bad.truncate(at);
        break;
      case 1:
        bad[at] = inserts[size_t(round / 4) % sizeof inserts];
        break;
      case 2:
        bad.insert(at, inserts[size_t(round / 4) % sizeof inserts]);
        break;
      default:
        // Removes one to seven bytes, for instance 1 + 3 % 7 = 4 in round 3; near the end of the
        // part fewer are left to remove.
        bad.remove(at, 1 + round % 7);
    }
    W::Description damaged = d;
    // Only this part is replaced. The rest of the package stays valid, so a difference can be
    // traced to the damage.
    damaged.partOverrides[name] = bad;
    const QByteArray package = W::write(damaged);
    const auto [fast, full] = bothWays([&] { return readOoxmlDeck(package); });
    EXPECT_EQ(fast, full) << "round " << round << ": " << bad.toStdString();
    expectSameTextsAlone(package, full, "round " + std::to_string(round));
    // Stops at the fourth difference, since one mistake tends to fail many rounds and each prints
    // a whole part.
    if (fast != full && ++differences > 3) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, DamagedParts,
                         ::testing::Values("ppt/slides/slide1.xml", "ppt/_rels/presentation.xml.rels",
                                           "ppt/slides/_rels/slide1.xml.rels", "_rels/.rels"),
                         [](const auto& info) {
                           // Test names may hold only letters and digits, so the rest is dropped:
                           // "_rels/.rels" becomes "relsrels". The four names stay distinct, as
                           // they must within one suite.
                           std::string n;
                           for (const char c : std::string(info.param))
                             if (std::isalnum(static_cast<unsigned char>(c))) n += c;
                           return n;
                         });

TEST(LeanShapeTree, CorpusFilesReadTheSameBothWays) {
  const QString corpus = corpusDir();
  const QDir dev(corpus + QStringLiteral("/dev"));
  if (!dev.exists()) GTEST_SKIP() << "no corpus at " << corpus.toStdString();
  int compared = 0;
  for (const QString& name : dev.entryList(QDir::Files, QDir::Name)) {
    QFile file(dev.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    // Keeps only ZIP packages that are not OpenDocument. A ZIP file starts with a local header
    // whose entry name begins at byte 30, and an OpenDocument package has "mimetype" as its first
    // entry. Binary .ppt files lack the PK signature.
    if (!bytes.startsWith("PK\x03\x04") || bytes.mid(30, 8) == "mimetype") continue;
    const auto [fast, full] = bothWays([&] { return readOoxmlDeck(bytes); });
    EXPECT_EQ(fast, full) << name.toStdString();
    expectSameTextsAlone(bytes, full, name.toStdString());
    ++compared;
  }
  // A folder with nothing to compare would otherwise pass without having tested anything.
  EXPECT_GT(compared, 0);
}

}  // namespace
