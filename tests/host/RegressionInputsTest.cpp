// The inputs kept in fuzz/regressions/ (each fuzz target's folder is replayed
// by that target under the sanitizers): every one has a row here that says
// why it is kept and what reading it must give, the failure or the deck.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <set>

#include "base/Failure.h"
#include "readers/PresentationReader.h"

namespace {

using Reader = std::function<Deck(QByteArrayView, ReadDetail)>;

// The reader each fuzz target feeds its inputs to.
Reader readerOf(const std::string& target) {
  // The folder name decides the reader, not the file's extension or content. That is how a .pptx
  // package can be handed to the binary .ppt reader on purpose. Every other name falls through to
  // readPresentationBytes, which finds out the format itself.
  if (target == "odp_reader") return [](QByteArrayView b, ReadDetail d) { return readOdfPresentation(b, d); };
  if (target == "ppt_reader")
    return [](QByteArrayView b, ReadDetail d) { return readBinaryPresentation(b, d); };
  return [](QByteArrayView b, ReadDetail d) { return readPresentationBytes(b, d); };
}

// A text as a line shows it: CR and VT as \r and \v, long runs of blanks counted.
std::string shown(const QString& text) {
  std::string out;
  // Working on UTF-8 bytes is enough here: blank, CR and VT are ASCII and cannot occur inside a
  // longer sequence.
  const std::string utf8 = text.toStdString();
  for (size_t i = 0; i < utf8.size(); ++i) {
    size_t run = 0;
    while (i + run < utf8.size() && utf8[i + run] == ' ') ++run;
    // Up to 8 blanks are copied one by one through the last branch; from 9 on they become a count,
    // so a text of 3,072,000 blanks fits in a row as "<3072000 blanks>".
    if (run > 8) {
      out += '<';
      out += std::to_string(run);
      out += " blanks>";
      // One less than the run, because the loop's own increment steps over the last blank.
      i += run - 1;
    } else if (utf8[i] == '\r') {
      out += "\\r";
    } else if (utf8[i] == '\v') {
      out += "\\v";
    } else {
      out += utf8[i];
    }
  }
  return out;
}

// What reading gives: each slide's shapes (text frame, text, box) and, read
// deep, the texts below them; or the failure.
std::string readingOf(const QByteArray& bytes, const Reader& read) {
  std::string out;
  try {
    const Deck deck = read(bytes, ReadDetail::WithBoxes);
    for (size_t i = 0; i < deck.slides.size(); ++i) {
      out += "slide " + std::to_string(i + 1) + ":";
      for (const Shape& s : deck.slides[i].shapes) {
        // The bracket stays open so that the box can follow the text, as in ["T" at 457200,228600
        // 8229600x1066800]. A shape without a box closes at once.
        out += s.hasTextFrame ? " [\"" + shown(s.text) + "\"" : " [no frame";
        if (s.hasBox)
          out += " at " + std::to_string(s.box.x) + "," + std::to_string(s.box.y) + " " +
                 std::to_string(s.box.cx) + "x" + std::to_string(s.box.cy);
        out += "]";
      }
      out += "\n";
    }
    // Tells a deck that was read but has no slides from one that gave nothing to print.
    if (deck.slides.empty()) out += "no slides\n";
  } catch (const Failure& f) {
    // Drops whatever was gathered so far and skips the deep reading, so such a row is the failure
    // alone, without a newline. Only Failure is turned into text; another exception leaves this
    // function.
    return "failure: " + f.description().toStdString();
  }
  try {
    // The deep reading is a second pass of its own: if it fails, its message is added after the
    // slides already listed. Notes come out as shape 0, as they belong to the slide and not to one
    // shape.
    const Deck deep = read(bytes, ReadDetail::Deep);
    for (size_t i = 0; i < deep.slides.size(); ++i)
      for (const NestedText& n : deep.slides[i].nested)
        out += "slide " + std::to_string(i + 1) + " shape " + std::to_string(n.shape) + " " +
               n.where.name().toStdString() + ": \"" + shown(n.text) + "\"\n";
  } catch (const Failure& f) {
    out += "deep: failure: " + f.description().toStdString();
  }
  return out;
}

// One row of plain literals. The part of file before the slash picks the reader, why is printed
// only when the comparison fails, and expected must match the whole text, newlines included.
struct Regression {
  const char* file;      // target/name under fuzz/regressions
  const char* why;       // what it once did, or what it stands for
  const char* expected;  // readingOf() it
};

// Some results follow from limits in the readers: 3,000 space elements at no more than 1,024 each
// give the 3,072,000 blanks of the space-runs row. Changing such a limit means changing its row
// too.
const Regression regressions[] = {
    // The OpenDocument reader (odp_reader).
    {"odp_reader/deep-groups.odp",
     "5,000 groups nested in one another: reading groups, their boxes and (deep) their members stops at a "
     "fixed depth instead of running out of stack",
     "slide 1: [no frame]\n"},
    {"odp_reader/deep-spans.odp",
     "a paragraph of 20,000 spans nested in one another: paragraph text is followed to a fixed depth only",
     "slide 1: [\"\"]\n"},
    {"odp_reader/not-xml.odp", "a content.xml of five bytes that are no XML",
     "failure: The file is damaged and cannot be read"},
    {"odp_reader/odd-lengths.odp",
     "lengths of 1e308 cm, -inf, nan, 1e400 in and 9e18 in: none gives a box, none overflows",
     "slide 1: [\"\"] [no frame]\n"},
    {"odp_reader/space-runs.odp",
     "3,000 space elements each asking for 99,999,999,999 spaces: each gives at most 1,024",
     "slide 1: [\"<3072000 blanks>\"]\n"},
    // Any file through the reader that tells the formats apart (ooxml_reader).
    {"ooxml_reader/declared-4gb-slide.pptx",
     "a slide whose directory entry says it expands to 4 GB: refused before any memory is taken",
     "failure: The part ppt/slides/slide1.xml expands to more than 128 MB, more than a presentation part can "
     "hold (a zip bomb?)"},
    {"ooxml_reader/empty-deck.pptx",
     "a package whose slide list is empty: a deck without slides, not a failure", "no slides\n"},
    {"ooxml_reader/nested-100000-deep.pptx",
     "a slide of elements nested 100,000 deep: the scanner stops at its depth limit",
     "failure: The file is damaged: ppt/slides/slide1.xml is not well-formed XML (line 2: elements nested "
     "more "
     "than 512 deep)"},
    {"ooxml_reader/ole2-signature-only.bin",
     "the eight bytes of a compound file's signature and nothing else: taken for a .ppt, which must not read "
     "past them",
     "failure: The file is damaged and cannot be read"},
    {"ooxml_reader/strict-stored-alternate.pptx",
     "Strict namespaces, parts stored without compression, a shape in markup-compatibility branches and "
     "speaker "
     "notes: read as a Transitional deck (the first branch's text box, the title's box from its layout)",
     "slide 1: [\"T\" at 457200,228600 8229600x1066800] [\"choice\" at 838200,2286000 7467600x1143000]\n"
     "slide 1 shape 0 notes: \"notes\"\n"},
    {"ooxml_reader/zip-signature-and-end-record.bin",
     "a local header signature, then an end record that names another disk",
     "failure: The file is one part of a split zip archive"},
    // The legacy .ppt reader (ppt_reader).
    {"ppt_reader/directory-cut-short.ppt",
     "a compound file whose directory sector ends 79 bytes in, before its first entry, and whose header "
     "claims 227 DIFAT sectors",
     "failure: The file is damaged and cannot be read"},
    {"ppt_reader/fat-outside-the-file.ppt",
     "a compound file whose one FAT sector lies far past the end of the file and whose directory is a "
     "partial "
     "sector",
     "failure: The file is damaged and cannot be read"},
    {"ppt_reader/pptx-package-instead.ppt", "a .pptx package given to the .ppt reader",
     "failure: The file is damaged and cannot be read"},
    {"ppt_reader/sector-size-of-8-bytes.ppt",
     "a compound file header shifted by four bytes, so that its sector size reads as 2^3 bytes",
     "failure: The file is damaged and cannot be read"},
    {"ppt_reader/zip-header-then-noise.ppt",
     "a zip local header followed by random bytes, given to the .ppt reader",
     "failure: The file is damaged and cannot be read"},
};

// QStringLiteral needs a string literal, so the build has to define the macro as a quoted path.
const QString folder = QStringLiteral(DECKSCOUR_FUZZ_REGRESSIONS);

TEST(RegressionInputs, EachReadsAsItsRowSays) {
  for (const Regression& r : regressions) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(r.file));
    // A row whose file is absent ends the test here, whereas a wrong reading is reported and the
    // remaining rows still run.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << r.file;
    // Everything before the first slash: "odp_reader/not-xml.odp" gives "odp_reader".
    const std::string target = std::string(r.file).substr(0, std::string(r.file).find('/'));
    EXPECT_EQ(readingOf(file.readAll(), readerOf(target)), r.expected) << r.file << ": " << r.why;
  }
}

// The opposite direction to the test above, which notices a row without a file; this one notices a
// file without a row.
TEST(RegressionInputs, EveryKeptInputHasARow) {
  std::set<std::string> rows;
  for (const Regression& r : regressions) rows.insert(r.file);
  // Files are looked for exactly one folder down, which matches the target/name form of the rows.
  // If the main folder is absent the lists are empty and nothing is compared, but then the test
  // above fails on its first row.
  for (const QString& target : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QString& name : QDir(folder + QLatin1Char('/') + target).entryList(QDir::Files))
      EXPECT_TRUE(rows.count((target + QLatin1Char('/') + name).toStdString()))
          << "no row for " << name.toStdString();
}

}  // namespace
