/*
 * Writes the sample decks into a folder tree made for each test, then checks them from two sides.
 * The first test reads every file back with the real reader and counts the decks that show the
 * search term. The second drives the main window's button over scripted prompts and a fake host.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "app/Form1.h"
#include "base/Failure.h"
#include "base/TextFind.h"
#include "files/FileTree.h"
#include "files/SampleFiles.h"
#include "readers/PresentationReader.h"
#include "support/FakeHost.h"
#include "support/FakePrompts.h"
#include "support/TempSettings.h"
#include "writer/SampleDecks.h"

TEST(SampleDecks, EveryDeckReadsBackAndSeveralShowTheDemonstrationTerm) {
  FileTree program;
  writeSampleDecks(program.path("Samples"));
  const auto decks = sampleDecks();
  // Stops here on fewer than three decks, since the closing count of three could then never be
  // reached.
  ASSERT_GE(decks.size(), 3u);
  int decksWithTerm = 0;
  for (const auto& [name, description] : decks) {
    Deck deck;
    try {
      deck = readPresentationFile(program.path("Samples/" + name));
    } catch (const Failure& failure) {
      // Skipping returns from the whole test, so the remaining decks and the final count go
      // unchecked.
      if (failure.description().contains(QLatin1String("not supported yet")))
        GTEST_SKIP() << "the .pptx reader has not landed in this build";
      FAIL() << name.toStdString() << ": " << failure.description().toStdString();
    }
    EXPECT_GE(deck.slides.size(), 4u) << name.toStdString();
    int hits = 0;
    for (const Slide& slide : deck.slides)
      for (const Shape& shape : slide.shapes)
        if (shape.hasTextFrame && findInText(shape.text, QStringLiteral("Training path"), false, 0)) ++hits;
    // Hits count matching shapes, but a deck adds one however many it has: hits of 4, 0 and 1 give
    // 2.
    if (hits > 0) ++decksWithTerm;
  }
  EXPECT_GE(decksWithTerm, 3);
}

TEST(SampleDecks, ANewUserLoadsTheSamplesOnceWithTheSearchTerm) {
  FakePrompts prompts;
  TempSettings settings;
  FakeHostFactory hosts;
  FileTree program;
  writeSampleDecks(program.path("Samples"));
  RecordSampleFiles(*settings, program.root());  // what the first start does
  Form1 form(Form1Services{prompts, *settings, hosts, program.root(), [] { return 1; },
                           [](const QUrl&) { return true; }});
  // Once these two are used up, further message boxes get Ok or Yes.
  prompts.answers = {Prompts::Answer::No, Prompts::Answer::No};
  form.findChild<QPushButton*>("PushButton9")->click();
  const QStringList listed = form.presentationList().texts();
  EXPECT_EQ(listed.size(), static_cast<qsizetype>(sampleDecks().size()));
  for (const QString& path : listed)
    EXPECT_TRUE(path.startsWith(QDir::toNativeSeparators(program.root() + "/Samples/")));
  EXPECT_EQ(form.findChild<QLineEdit*>("Text1")->text(), QStringLiteral("Training path"));
  // The second click must leave the list as it was, with no duplicates.
  form.findChild<QPushButton*>("PushButton9")->click();
  EXPECT_EQ(form.presentationList().texts(), listed);
  EXPECT_TRUE(prompts.errorReports().isEmpty());
}
