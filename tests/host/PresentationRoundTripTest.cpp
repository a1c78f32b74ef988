// A .pptx saved as .ppt and as .odp by LibreOffice reads the same in all three
// readers, so a search gives the same rows. Runs only where LibreOffice
// (soffice) is installed.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "readers/PresentationReader.h"
#include "writer/PresentationWriter.h"

namespace {

// Saves one deck as .pptx, has soffice convert it into the same temporary folder, and compares
// what the readers give for each file. textsOf() keeps one list per slide in shape order and drops
// shapes without a text frame or with empty text, so formats may differ in those without failing.
// A timeout or an absent output file skips the test rather than failing it.
std::vector<std::vector<QString>> textsOf(const Deck& deck) {
  std::vector<std::vector<QString>> out;
  for (const Slide& s : deck.slides) {
    out.emplace_back();
    for (const Shape& shape : s.shapes)
      if (shape.hasTextFrame && !shape.text.isEmpty()) out.back().push_back(shape.text);
  }
  return out;
}

TEST(PresentationRoundTrip, PptxSavedAsPptAndOdpByLibreOfficeReadsTheSame) {
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  using Item = PresentationWriter::Item;
  PresentationWriter::Description d;
  d.slides.push_back({{Item::textBox(QStringLiteral("Quarterly report\rSecond paragraph")), Item::picture(),
                       Item::textBox(QStringLiteral(u"Grüße – 日本語\vnext line"))},
                      {}});
  d.slides.push_back({{Item::textBox(QStringLiteral("Slide two")), Item::table({{"cell a", "cell b"}})}, {}});
  // The doubled CR is an empty paragraph, which has to survive both conversions.
  d.slides.push_back({{Item::textBox(QStringLiteral("Third\r\rafter an empty paragraph"))}, {}});
  const QString pptxPath = dir.filePath(QStringLiteral("deck.pptx"));
  PresentationWriter::save(d, pptxPath);

  for (const QString& format : {QStringLiteral("ppt"), QStringLiteral("odp")}) {
    QProcess convert;
    convert.setProgram(soffice);
    // A profile inside the temporary folder keeps the conversion apart from the user's own
    // settings and from a LibreOffice that is already running.
    convert.setArguments(
        {QStringLiteral("--headless"),
         QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
         QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), dir.path(), pptxPath});
    convert.start();
    // Each format gets three minutes. After the kill, the second wait lets the process end before
    // its QProcess object and the folder go away.
    if (!convert.waitForFinished(180000)) {
      convert.kill();
      convert.waitForFinished();
      GTEST_SKIP() << "LibreOffice did not finish converting the deck";
    }
  }
  const QString pptPath = dir.filePath(QStringLiteral("deck.ppt"));
  const QString odpPath = dir.filePath(QStringLiteral("deck.odp"));
  if (!QFile::exists(pptPath) || !QFile::exists(odpPath))
    GTEST_SKIP() << "LibreOffice did not convert the deck";

  const Deck fromPptx = readPresentationFile(pptxPath);
  EXPECT_EQ(textsOf(readPresentationFile(pptPath)), textsOf(fromPptx));
  EXPECT_EQ(textsOf(readPresentationFile(odpPath)), textsOf(fromPptx));
}

}  // namespace
