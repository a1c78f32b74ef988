// The legacy .ppt reader on files written by the test builder (saves,
// placeholders, fields, protection, damage) and on the real-file corpus.
#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtEndian>
#include <map>
#include <set>
#include <tuple>

#include "BinaryPresentationBuilder.h"
#include "base/Failure.h"
#include "readers/PresentationReader.h"
#include "support/CorpusDir.h"

namespace {

using ::testing::HasSubstr;

// Keeps shapes with empty text, so the result also shows how many shapes were read and in which
// order.
std::vector<QString> texts(const Slide& slide) {
  std::vector<QString> out;
  for (const Shape& s : slide.shapes) out.push_back(s.text);
  return out;
}

// Returns "(read)" when no Failure is thrown, so an expected error that never comes shows up in
// the assertion's message. Other exceptions pass through and fail the test.
QString failureOf(QByteArrayView bytes) {
  try {
    readPresentationBytes(bytes);
  } catch (const Failure& f) {
    return f.description();
  }
  return QStringLiteral("(read)");
}

DeckDescription twoSlides(const QString& first, const QString& second) {
  DeckDescription d;
  d.slides = {{{textBox({first})}}, {{textBox({second})}}};
  return d;
}

TEST(BinaryPresentationReader, IncrementalSaveShowsTheNewestText) {
  const DeckDescription before = twoSlides(QStringLiteral("old title"), QStringLiteral("unchanged"));
  DeckDescription after = twoSlides(QStringLiteral("new title"), QStringLiteral("unchanged"));
  // The second save rewrites slide 1 and adds slide 3; its directory has no entry for slide 2.
  after.slides.push_back({{textBox({QStringLiteral("added later")})}});
  BinaryPresentationOptions options;
  options.earlierSave = &before;
  const Deck deck = readBinaryPresentation(buildBinaryPresentation(after, options));
  ASSERT_EQ(deck.slides.size(), 3u);
  EXPECT_EQ(texts(deck.slides[0]), std::vector<QString>{"new title"});
  // Written only by the first save: found through the older persist directory.
  EXPECT_EQ(texts(deck.slides[1]), std::vector<QString>{"unchanged"});
  EXPECT_EQ(texts(deck.slides[2]), std::vector<QString>{"added later"});
}

TEST(BinaryPresentationReader, WithoutCurrentUserTheLastEditIsUsed) {
  const DeckDescription before = twoSlides(QStringLiteral("stale"), QStringLiteral("b"));
  const DeckDescription after = twoSlides(QStringLiteral("fresh"), QStringLiteral("b"));
  BinaryPresentationOptions options;
  options.earlierSave = &before;
  BinaryPresentationStreams streams = buildBinaryPresentationStreams(after, options);
  // An empty stream and one of 40 meaningless bytes: neither gives a usable edit offset, so the
  // reader has to find the newest edit in the document stream. Reading "stale" would mean it
  // stopped at the first one.
  for (const QByteArray& currentUser : {QByteArray(), QByteArray(40, 'x')}) {
    streams.currentUser = currentUser;
    const Deck deck = readBinaryPresentation(wrapBinaryPresentation(streams));
    ASSERT_EQ(deck.slides.size(), 2u);
    EXPECT_EQ(texts(deck.slides[0]), std::vector<QString>{"fresh"});
  }
}

TEST(BinaryPresentationReader, PositionsAndSlideSizeInEmu) {
  DescribedShape shape = textBox({"boxed"});
  // Each edge is a whole number of master units of 1587.5 EMU, so nothing is lost in the
  // conversion: 6350 EMU is exactly 4 units.
  shape.box = {914400, 457200, 1828800, 3175 * 2};
  DeckDescription d;
  d.slides = {{{shape}}};
  const Deck deck = readBinaryPresentation(buildBinaryPresentation(d));
  // The builder's page of 5760 by 4320 units, at 576 units and 914400 EMU to the inch.
  EXPECT_EQ(deck.slideWidth, 9144000);
  EXPECT_EQ(deck.slideHeight, 6858000);
  ASSERT_TRUE(deck.slides[0].shapes[0].hasBox);
  const ShapeBox& box = deck.slides[0].shapes[0].box;
  EXPECT_EQ(std::tie(box.x, box.y, box.cx, box.cy), std::make_tuple(914400, 457200, 1828800, 6350));
}

TEST(BinaryPresentationReader, TextRecordsInBothWidthsAndFromTheSlideList) {
  const QString latin = QStringLiteral(u"Café – naïve\vnext line");  // the dash needs 16-bit text
  // Reaches up to 0xFF, the last character the 8-bit records can hold.
  const QString eightBit = QStringLiteral(u"Ærø \u00A0 ÿ");
  DeckDescription d;
  // The first box is written as 16-bit text because of the dash in one of its paragraphs, the
  // second as 8-bit text, so one slide mixes both.
  d.slides = {{{textBox({latin, eightBit}), textBox({eightBit})}}};
  for (bool inList : {false, true}) {
    BinaryPresentationOptions options;
    options.byteText = true;
    options.textInSlideList = inList;
    // With the slide list in use, the two shapes hold only the indexes 0 and 1, and mixing them up
    // would swap the texts.
    const Deck deck = readBinaryPresentation(buildBinaryPresentation(d, options));
    EXPECT_EQ(texts(deck.slides[0]), (std::vector<QString>{latin + u'\r' + eightBit, eightBit})) << inList;
  }
}

TEST(BinaryPresentationReader, SlideNumberFieldsShowTheSlideNumber) {
  DeckDescription d = twoSlides(QStringLiteral("Slide *"), QStringLiteral("Slide *"));
  BinaryPresentationOptions options;
  QByteArray position(4, '\0');
  // Character 6 of "Slide *" is the asterisk, which the field replaces with the number. Both
  // slides carry identical records, so the number can come only from the slide's place in the
  // deck.
  qToLittleEndian<quint32>(6, position.data());
  options.extraTextRecords = pptRecord(0x0FD8, position);
  const Deck deck = readBinaryPresentation(buildBinaryPresentation(d, options));
  EXPECT_EQ(texts(deck.slides[0]), std::vector<QString>{"Slide 1"});
  EXPECT_EQ(texts(deck.slides[1]), std::vector<QString>{"Slide 2"});
}

TEST(BinaryPresentationReader, ProtectedOldAndForeignFilesGiveClearErrors) {
  const DeckDescription d = twoSlides(QStringLiteral("a"), QStringLiteral("b"));
  BinaryPresentationOptions encrypted;
  encrypted.encryptedEdit = true;
  BinaryPresentationStreams tokenEncrypted = buildBinaryPresentationStreams(d);
  // Byte 12 is the 8-byte record header plus the 4-byte size field. Only this token changes; the
  // document stream stays readable, so the error must come from the Current User record alone.
  qToLittleEndian<quint32>(0xF3D1C4DF, tokenEncrypted.currentUser.data() + 12);
  QByteArray pp95CurrentUser(15, '\0');
  qToLittleEndian<quint32>(11, pp95CurrentUser.data());

  // The name and the reason are printed when a case fails; the expected text needs to be only a
  // part of the description.
  struct Case {
    const char* name;
    const char* why;
    QByteArray bytes;
    const char* expected;  // a part of the failure's description
  };
  const Case cases[] = {
      {"EncryptedEdit", "the newest edit names an encryption session", buildBinaryPresentation(d, encrypted),
       "password-protected"},
      {"EncryptedCurrentUser", "the Current User record carries the token of an encrypted document",
       wrapBinaryPresentation(tokenEncrypted), "password-protected"},
      {"EncryptedPackage", "a password-protected .pptx: a compound file holding the encrypted package",
       buildCompoundFile(
           {{"EncryptionInfo", QByteArray(200, '\1')}, {"EncryptedPackage", QByteArray(5000, '\2')}}),
       "password-protected"},
      {"PowerPoint95CurrentUser", "the shorter Current User record PowerPoint 95 wrote",
       buildCompoundFile({{"Current User", pp95CurrentUser}, {"PowerPoint Document", QByteArray(600, '\0')}}),
       "PowerPoint 95"},
      {"PowerPoint4Storage", "the PP40 storage of PowerPoint 4",
       buildCompoundFile({{"PP40", QByteArray(100, '\0')}}), "PowerPoint 95"},
      {"WordDocument", "a compound file another program wrote",
       buildCompoundFile({{"WordDocument", QByteArray(5000, 'w')}}), "holds no presentation"},
      {"SignatureThenNoise", "a compound-file signature, then bytes of 0xFF",
       QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\xFF'), "damaged"},
  };
  for (const Case& c : cases)
    EXPECT_THAT(failureOf(c.bytes).toStdString(), HasSubstr(c.expected)) << c.name << ": " << c.why;
}

// Damaged copies of a valid file: every outcome is a deck or a Failure, and the
// sanitizer build checks that no read leaves the bytes.
TEST(BinaryPresentationReader, TruncatedAndCorruptedFilesNeverCrash) {
  DeckDescription d;
  for (int i = 0; i < 40; ++i)
    d.slides.push_back({{textBox({QStringLiteral("slide %1 text").arg(i)}), textBox({""})}});
  const DeckDescription before = twoSlides(QStringLiteral("x"), QStringLiteral("y"));
  BinaryPresentationOptions options;
  // Gives the file two edits and two directories, so the damage can also hit the links between
  // saves.
  options.earlierSave = &before;
  options.textInSlideList = true;
  const BinaryPresentationStreams streams = buildBinaryPresentationStreams(d, options);
  const QByteArray file = wrapBinaryPresentation(streams);
  // The intact file must read completely first; otherwise the damaged copies would prove little.
  ASSERT_EQ(readBinaryPresentation(file).slides.size(), 40u);  // past the mini stream's 4096 bytes

  // Accepts a deck or a Failure. Another exception type is not caught and fails the test.
  auto survive = [](QByteArrayView bytes) {
    try {
      readPresentationBytes(bytes);
    } catch (const Failure&) {
    }
  };
  // Starts with no bytes at all. Steps of 61 share no factor with the 512-byte sectors, so the
  // cuts fall at changing places inside them.
  for (qsizetype cut = 0; cut < file.size(); cut += 61) survive(QByteArrayView(file).first(cut));
  // A fixed seed, so a failing round can be repeated.
  QRandomGenerator random(7);
  for (int round = 0; round < 300; ++round) {
    // Each round starts from fresh copies, so at most four bytes differ from the valid file and
    // much of the structure is still followed.
    BinaryPresentationStreams damaged = streams;
    for (int k = 0; k < 4; ++k)
      damaged.document[random.bounded(int(damaged.document.size()))] = char(random.bounded(256));
    // Wrapped after the damage: the container is valid here, so the bad bytes get as far as the
    // record parser. The second copy below is damaged as a finished file, which can also break
    // sectors and directory entries.
    survive(wrapBinaryPresentation(damaged));
    QByteArray container = file;
    for (int k = 0; k < 4; ++k) container[random.bounded(int(container.size()))] = char(random.bounded(256));
    survive(container);
  }
}

TEST(BinaryPresentationReader, EditChainThatLoopsEnds) {
  BinaryPresentationStreams streams = buildBinaryPresentationStreams(twoSlides("a", "b"));
  // The user edit is the last record; point its "previous edit" at itself.
  const quint32 editOffset = qFromLittleEndian<quint32>(streams.currentUser.constData() + 16);
  // Skips the edit's 8-byte header and the 8 body bytes before its "previous edit" field. A reader
  // that follows the link without noticing the repeat would never return; this one must still give
  // both slides.
  qToLittleEndian<quint32>(editOffset, streams.document.data() + editOffset + 8 + 8);
  EXPECT_EQ(readBinaryPresentation(wrapBinaryPresentation(streams)).slides.size(), 2u);
}

// Real files: each reads or fails clearly, and the texts agree per slide (as
// multisets) with what LibreOffice reports, except where LibreOffice differs
// from what the presentation application reports.
TEST(BinaryPresentationReader, CorpusFilesAgreeWithIndependentReader) {
  // The environment may point at a corpus elsewhere than the build expects.
  const QString corpus = corpusDir();
  const QDir dev(corpus + QStringLiteral("/dev"));
  QFile oracle(corpus + QStringLiteral("/oracle-dev.jsonl"));
  // Without the files or the reference list the test is skipped, not failed.
  if (!dev.exists() || !oracle.open(QIODevice::ReadOnly)) GTEST_SKIP() << "the corpus is not present";

  // Texts by file and slide number, counted from 1. A multiset ignores the order of the shapes but
  // still counts repeated texts.
  std::map<QString, std::map<int, std::multiset<QString>>> expectedTexts;
  std::map<QString, int> expectedSlides;
  // One JSON object per line: those with "slide" carry one text of a slide, those with "slides"
  // the slide count of a file. Empty texts are left out, matching the filter on the reader's side
  // below.
  while (!oracle.atEnd()) {
    const QJsonObject o = QJsonDocument::fromJson(oracle.readLine()).object();
    const QString file = o.value("file").toString();
    if (o.contains("slide") && !o.value("text_ppt").toString().isEmpty())
      expectedTexts[file][o.value("slide").toInt()].insert(o.value("text_ppt").toString());
    if (o.contains("slides")) expectedSlides[file] = o.value("slides").toInt();
  }
  // Slides where LibreOffice is not the reference: legacy WordArt (the object
  // model gives it no text frame), footer and date placeholders LibreOffice
  // adds from the page settings, date fields rendered at the time of reading.
  const std::set<std::pair<QString, int>> notComparable{
      {"poi__41246-2.ppt", 16},
      {"poi__br.com.tvcamboriu.www_pps_Pensar_5b1_5d.ppt", 9},
      {"poi__datetime.ppt", 1}};
  // Files that must fail, with a part of the description. The list is checked both ways: a failure
  // not named here ends the test, and a named file that reads is an error too.
  const std::map<QString, QString> expectedErrors{
      {"poi__PPT95.ppt", "PowerPoint 95"},
      {"poi__clusterfuzz-testcase-minimized-POIFuzzer-5429732352851968.ppt", "password-protected"},
      {"poi__clusterfuzz-testcase-minimized-POIFuzzer-5681320547975168.ppt", "password-protected"},
      {"poi__clusterfuzz-testcase-minimized-POIHSLFFuzzer-6614960949821440.ppt", "damaged"},
      {"poi__cryptoapi-proc2356.ppt", "password-protected"},
      {"tika__testPPT_protected_passtika.ppt", "password-protected"},
  };

  // Counted so that the test cannot pass by comparing next to nothing.
  int read = 0, compared = 0;
  for (const QFileInfo& info : dev.entryInfoList({"*.ppt"}, QDir::Files, QDir::Name)) {
    QFile f(info.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Only the first four bytes of the compound-file signature are compared.
    if (!bytes.startsWith("\xD0\xCF\x11\xE0")) continue;  // another format under a .ppt name
    SCOPED_TRACE(info.fileName().toStdString());
    const QString name = info.fileName();
    Deck deck;
    try {
      deck = readBinaryPresentation(bytes);
    } catch (const Failure& e) {
      ASSERT_TRUE(expectedErrors.count(name)) << e.description().toStdString();
      EXPECT_THAT(e.description().toStdString(), HasSubstr(expectedErrors.at(name).toStdString()));
      continue;
    }
    EXPECT_FALSE(expectedErrors.count(name));
    ++read;
    // A file absent from the reference list counts as having 0 slides here, so a deck with slides
    // then shows up as a mismatch.
    EXPECT_EQ(int(deck.slides.size()), expectedSlides[name]);
    for (std::size_t i = 0; i < deck.slides.size(); ++i) {
      // The reference numbers slides from 1, the deck's vector from 0.
      if (notComparable.count({name, int(i + 1)})) continue;
      std::multiset<QString> mine;
      for (const Shape& s : deck.slides[i].shapes)
        if (s.hasTextFrame && !s.text.isEmpty()) mine.insert(s.text);
      // A slide the reference has no texts for gives an empty set, so extra texts from the reader
      // are reported as well.
      const auto& theirs = expectedTexts[name][int(i + 1)];
      EXPECT_EQ(mine, theirs) << "slide " << i + 1;
      compared += int(theirs.size());
    }
  }
  // Lower limits that catch a corpus folder with hardly any usable files, or reads that yield no
  // texts to compare.
  EXPECT_GT(read, 20);
  EXPECT_GT(compared, 300);
}

// Read deep, a slide also gives the text of group members (tables are groups
// of cells here) and its speaker notes; other reads give none.
TEST(BinaryPresentationReader, DeepReadsGroupsAndNotes) {
  DeckDescription d;
  d.slides.push_back({{textBox({"top"}), shapeOf(DescribedShape::Group, {"one", "two"}),
                       shapeOf(DescribedShape::Table, {"cell"})}});
  d.slides.push_back({{textBox({"plain"})}});
  BinaryPresentationOptions options;
  // The second slide's empty text means it gets no notes page.
  options.notes = QStringList{QStringLiteral("spoken words"), QString()};
  const QByteArray file = buildBinaryPresentation(d, options);

  const Deck deep = readBinaryPresentation(file, ReadDetail::Deep);
  ASSERT_EQ(deep.slides.size(), 2u);
  std::vector<std::tuple<int, QString, QString>> nested;
  for (const NestedText& n : deep.slides[0].nested) nested.emplace_back(n.shape, n.where.name(), n.text);
  using T = std::tuple<int, QString, QString>;
  // The first number is the shape's place on the slide counted from 1: the group is shape 2 and
  // the table shape 3. The name counts the members inside it. Notes belong to no shape, so they
  // carry 0 and come last.
  EXPECT_EQ(nested, (std::vector<T>{T{2, "group 1", "one"}, T{2, "group 2", "two"}, T{3, "group 1", "cell"},
                                    T{0, "notes", "spoken words"}}));
  EXPECT_TRUE(deep.slides[1].nested.empty());
  // The default read still lists the group and the table as shapes; only the nested texts are
  // missing.
  EXPECT_EQ(readBinaryPresentation(file).slides[0].shapes.size(), 3u);
  EXPECT_TRUE(readBinaryPresentation(file).slides[0].nested.empty());
}

}  // namespace
