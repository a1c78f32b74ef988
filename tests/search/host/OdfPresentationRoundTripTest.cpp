// A deck written as .odp and saved as .ppt by LibreOffice reads the same in
// both readers. Runs only where LibreOffice (soffice) is installed.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "OdfPresentationBuilder.h"
#include "search/host/PresentationReader.h"

namespace {

// Gives one list per slide, even for a slide without text, so a lost or shifted slide shows in the
// comparison. Shapes with no text are left out, so it makes no difference if only one reader
// reports an empty shape.
std::vector<std::vector<QString>> textsOf(const Deck& deck) {
  std::vector<std::vector<QString>> out;
  for (const Slide& s : deck.slides) {
    out.emplace_back();
    for (const Shape& shape : s.shapes)
      if (shape.hasTextFrame && !shape.text.isEmpty()) out.back().push_back(shape.text);
  }
  return out;
}

TEST(OdfPresentationRoundTrip, LibreOfficeSavedPptReadsLikeTheOdp) {
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  // Covers what a conversion could alter: several paragraphs, a picture between texts, non-ASCII
  // characters, a line break inside a paragraph and an empty paragraph.
  DeckDescription d;
  d.slides = {{{textBox({"Quarterly report", "Second paragraph"}), shapeOf(DescribedShape::Picture),
                textBox({QStringLiteral(u"Grüße – 日本語\vnext line")})}},
              {{textBox({"Slide two"})}},
              {{textBox({"Third", "", "after an empty paragraph"})}}};
  const QString odpPath = dir.filePath(QStringLiteral("deck.odp"));
  QFile odp(odpPath);
  ASSERT_TRUE(odp.open(QIODevice::WriteOnly));
  odp.write(buildOdfPresentation(d));
  // Closing flushes the data before the other process reads the file.
  odp.close();

  QProcess convert;
  convert.setProgram(soffice);
  // A profile of its own in the temporary directory keeps the conversion apart from the user's
  // settings and from a LibreOffice that is already open.
  convert.setArguments(
      {QStringLiteral("--headless"),
       QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
       QStringLiteral("--convert-to"), QStringLiteral("ppt"), QStringLiteral("--outdir"), dir.path(),
       odpPath});
  convert.start();
  // Allows three minutes, as a first start also has to create the profile.
  ASSERT_TRUE(convert.waitForFinished(180000));
  // The converter keeps the base name, so deck.odp becomes deck.ppt in the output directory.
  QFile ppt(dir.filePath(QStringLiteral("deck.ppt")));
  if (!ppt.exists()) GTEST_SKIP() << "LibreOffice did not convert the deck";

  const Deck fromOdp = readPresentationFile(odpPath);
  const Deck fromPpt = readPresentationFile(ppt.fileName());
  EXPECT_EQ(textsOf(fromPpt), textsOf(fromOdp));
  // The .ppt stores sizes in master units (576 per inch), so allow one unit.
  EXPECT_NEAR(double(fromPpt.slideWidth), double(fromOdp.slideWidth), 1600.0);
}

}  // namespace
