// Real files of every format read for showing: the searched texts are those
// of reading for searching, and every text the searches find on a slide (its
// shapes, their group members, table cells and diagram texts) has a place
// the viewer draws with that very text; only the speaker notes and the
// charts' texts go to the band (and the diagram texts a file keeps only as
// typed nodes, without their drawing). The .pptx
// look reader's texts agree with the text reader's, so none is shown plain.
#include <gtest/gtest.h>

#include <QDir>

#include "readers/PresentationReader.h"
#include "support/CorpusDir.h"

TEST(SlideLookCorpus, EveryTextTheSearchesFindHasAPlaceDrawnWithThatText) {
  const QString corpus = corpusDir();
  const QStringList folders = {QStringLiteral("dev"), QStringLiteral("odp")};
  if (!QDir(corpus + QStringLiteral("/dev")).exists())
    GTEST_SKIP() << "no corpus at " << corpus.toStdString();
  int decks = 0, places = 0, diagramTexts = 0, diagramTextsPlaced = 0;
  for (const QString& folder : folders) {
    const QDir dir(corpus + QLatin1Char('/') + folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
      if (name.endsWith(QLatin1String(".md"))) continue;
      const QString path = dir.filePath(name);
      SCOPED_TRACE(name.toStdString());
      Deck shown, searched, deep;
      try {
        searched = readPresentationFile(path, ReadDetail::TextOnly);
        deep = readPresentationFile(path, ReadDetail::Deep);
        shown = readPresentationFile(path, ReadDetail::Display);
      } catch (const std::exception&) {
        continue;  // files that cannot be read fail alike every way (the readers' own tests say so)
      }
      ++decks;
      const bool ooxml = folder == QLatin1String("dev") && !name.endsWith(QLatin1String(".ppt"));
      ASSERT_TRUE(shown.looksRead);
      ASSERT_EQ(shown.slides.size(), searched.slides.size());
      for (size_t i = 0; i < shown.slides.size(); ++i) {
        const Slide& slide = shown.slides[i];
        ASSERT_EQ(slide.shapes.size(), searched.slides[i].shapes.size()) << "slide " << i + 1;
        ASSERT_EQ(slide.nested.size(), deep.slides[i].nested.size()) << "slide " << i + 1;
        for (size_t j = 0; j < slide.shapes.size(); ++j) {
          EXPECT_EQ(slide.shapes[j].text, searched.slides[i].shapes[j].text);
          if (!slide.shapes[j].hasTextFrame || slide.shapes[j].text.isEmpty()) continue;
          const LookPlace place = findLookPlace(slide.look, static_cast<int>(j) + 1, SlidePlace());
          ASSERT_NE(place.text(), nullptr) << "slide " << i + 1 << " shape " << j + 1;
          EXPECT_EQ(place.text()->text, slide.shapes[j].text);
          // The .pptx look reader collects the texts as the text reader does: it keeps their fonts.
          if (ooxml && !QString(slide.shapes[j].text).remove(QChar(u'\r')).isEmpty()) {
            EXPECT_FALSE(place.text()->runs.empty())
                << "slide " << i + 1 << " shape " << j + 1 << " shown plain";
          }
          ++places;
        }
        for (size_t k = 0; k < slide.nested.size(); ++k) {
          const NestedText& n = slide.nested[k];
          EXPECT_EQ(n.text, deep.slides[i].nested[k].text);
          if (n.where.isNotes() || n.where.kind() == SlidePlace::Kind::Chart) continue;
          const LookPlace place = findLookPlace(slide.look, n.shape, n.where);
          ASSERT_NE(place.text(), nullptr) << "slide " << i + 1 << " " << n.where.name().toStdString();
          if (n.where.kind() == SlidePlace::Kind::DiagramText) {
            ++diagramTexts;
            if (place.shape->placedWithRoom()) ++diagramTextsPlaced;
          }
          EXPECT_EQ(place.text()->text, n.text) << "slide " << i + 1 << " " << n.where.name().toStdString();
          ++places;
        }
      }
    }
  }
  EXPECT_GT(decks, 100);
  EXPECT_GT(places, 1000);
  EXPECT_GT(diagramTextsPlaced, 0);
  EXPECT_LE(diagramTextsPlaced, diagramTexts);
}
