#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "BuildConfig.h"
#include "base/SettingsStore.h"
#include "files/SampleFiles.h"
#include "support/Form1Harness.h"

namespace {

QStringList headerCaptions(QTreeView& view) {
  QStringList captions;
  for (int c = 0; c < view.model()->columnCount(); ++c)
    captions << view.model()->headerData(c, Qt::Horizontal).toString();
  return captions;
}

QStringList termEntries(QComboBox& combo) {
  QStringList entries;
  for (int i = 0; i < combo.count(); ++i) entries << combo.itemText(i);
  return entries;
}

struct OptionState {
  bool option1, option2, option3, option4;
};
OptionState shown(Ui::Form1& ui) {
  return {ui.Option1->isChecked(), ui.Option2->isChecked(), ui.Option3->isChecked(), ui.Option4->isChecked()};
}

}  // namespace

TEST(Form1StartUp, FirstStartShowsTheDefaults) {
  Form1Harness h;
  ASSERT_TRUE(h.load());
  Ui::Form1& ui = h.ui();
  EXPECT_TRUE(h.prompts.calls.empty());
  EXPECT_EQ(ui.Text1->text(), QString());
  EXPECT_EQ(ui.Combo1->count(), 0);
  const OptionState options = shown(ui);
  EXPECT_FALSE(options.option1);
  EXPECT_TRUE(options.option2);
  EXPECT_TRUE(options.option3);
  EXPECT_FALSE(options.option4);
  EXPECT_FALSE(ui.Check1->isChecked());
  EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Deckscour"));
  // The icon's pictures are built into the program, at the desktop's sizes.
  for (int size : {16, 32, 48, 64, 128, 256})
    EXPECT_EQ(h.window->windowIcon().pixmap(size).size(), QSize(size, size)) << size;
  EXPECT_EQ(h.window->appTitle(), QStringLiteral("Deckscour"));

  // Columns and widths (twips at 15 per pixel on a 96 dpi screen).
  ASSERT_EQ(h.window->logicalDpiX(), 96);
  EXPECT_EQ(headerCaptions(*ui.ListView1), QStringList{"PowerPoint File(s)"});
  EXPECT_EQ(headerCaptions(*ui.ListView2), QStringList({"File", "Slide #", "Found Text"}));
  EXPECT_EQ(ui.ListView1->columnWidth(0), 467);
  EXPECT_EQ(ui.ListView2->columnWidth(0), 200);
  EXPECT_EQ(ui.ListView2->columnWidth(1), 67);
  EXPECT_EQ(ui.ListView2->columnWidth(2), 200);

  // Nothing but what the restoring itself writes: the options as they were stay unwritten.
  for (const char* key : {"Text1", "FindSets", "Option1", "Option2", "Option3", "Option4", "SearchInside"})
    EXPECT_FALSE(h.settings->contains(QLatin1String(key))) << key;
  // The host was created once, last, and released.
  EXPECT_EQ(h.hosts.script->log, QStringList{"create"});
}

TEST(Form1StartUp, StoredSettingsComeBack) {
  Form1Harness h;
  h.settings->write("Text1", "Training path");
  h.settings->write("FindSets", "::alpha::beta gamma");
  h.settings->write("Option1", "True");
  h.settings->write("Option2", "False");
  h.settings->write("Option3", "False");
  h.settings->write("Option4", "True");
  ASSERT_TRUE(h.load());
  Ui::Form1& ui = h.ui();
  EXPECT_TRUE(h.prompts.calls.empty());
  EXPECT_EQ(ui.Text1->text(), QStringLiteral("Training path"));
  EXPECT_EQ(termEntries(*ui.Combo1), QStringList({"alpha", "beta gamma"}));
  EXPECT_EQ(ui.Combo1->currentIndex(), -1);  // restoring selects no entry
  const OptionState options = shown(ui);
  EXPECT_TRUE(options.option1);
  EXPECT_FALSE(options.option2);
  EXPECT_FALSE(options.option3);
  EXPECT_TRUE(options.option4);
  // The restored options were stored again as shown.
  EXPECT_EQ(h.stored("Option1"), "True");
  EXPECT_EQ(h.stored("Option2"), "False");
  EXPECT_EQ(h.stored("Option3"), "False");
  EXPECT_EQ(h.stored("Option4"), "True");
  EXPECT_EQ(h.stored("Text1"), "Training path");
}

TEST(Form1StartUp, OptionValuesConvertAsBooleansAndTheLastSelectedInAFrameWins) {
  struct Case {
    const char* option1;
    const char* option2;
    const char* option3;
    const char* option4;
    bool shown1, shown2, shown3, shown4;
  };
  const Case cases[] = {
      {"True", "True", "1", "0", false, true, true, false},      // Ignore case set last wins
      {"False", "False", "0", "0", false, false, false, false},  // a frame may show nothing selected
      {"-1", "0", "0", "2.5", true, false, false, true},         // numbers: zero false, others true
      {"true", "FALSE", "False", "True", true, false, false, true},
  };
  for (const Case& c : cases) {
    Form1Harness h;
    h.settings->write("Option1", c.option1);
    h.settings->write("Option2", c.option2);
    h.settings->write("Option3", c.option3);
    h.settings->write("Option4", c.option4);
    ASSERT_TRUE(h.load());
    const OptionState options = shown(h.ui());
    SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.option1, c.option2, c.option3, c.option4).toStdString());
    EXPECT_EQ(options.option1, c.shown1);
    EXPECT_EQ(options.option2, c.shown2);
    EXPECT_EQ(options.option3, c.shown3);
    EXPECT_EQ(options.option4, c.shown4);
    EXPECT_TRUE(h.prompts.calls.empty());
  }
}

TEST(Form1StartUp, AnUnconvertibleOptionIsReportedAndTheOthersAreStillRestored) {
  Form1Harness h;
  h.settings->write("Option1", "maybe");
  h.settings->write("Option2", "False");
  h.settings->write("Option3", "");
  h.settings->write("Option4", "True");
  ASSERT_TRUE(h.load());
  const QStringList reports = h.prompts.errorReports();
  ASSERT_EQ(reports.size(), 2);
  EXPECT_TRUE(
      reports[0].startsWith("Type mismatch\r\nin Deckscour2021/08/31.Form1.Form_Load at line 162\r\r"));
  EXPECT_TRUE(
      reports[1].startsWith("Type mismatch\r\nin Deckscour2021/08/31.Form1.Form_Load at line 166\r\r"));
  const OptionState options = shown(h.ui());
  EXPECT_FALSE(options.option1);  // kept as designed
  EXPECT_FALSE(options.option2);
  EXPECT_FALSE(options.option3);
  EXPECT_TRUE(options.option4);
}

TEST(Form1StartUp, AHostThatCannotBeCreatedEndsStartUpAfterOneMessage) {
  Form1Harness h;
  h.hosts.script->failing.insert("create");
  EXPECT_FALSE(h.load());
  ASSERT_EQ(h.prompts.calls.size(), 1u);
  EXPECT_EQ(
      h.prompts.calls[0].text,
      "PowerPoint is not installed on this computer. You need to have it installed to use this software "
      "without error.");
  EXPECT_EQ(h.prompts.calls[0].title, "Deckscour");
  EXPECT_EQ(h.prompts.calls[0].buttons, Prompts::Buttons::Ok);
  EXPECT_FALSE(h.window->isVisible());
}

TEST(Form1StartUp, TheHomePageOpensOnlyOnTheDrawOfSeven) {
  for (int draw : {1, 6, 7, 8, 100}) {
    Form1Harness h;
    h.draw = draw;
    ASSERT_TRUE(h.load());
    if (draw == 7) {
      ASSERT_EQ(h.openedUrls.size(), 1u);
      EXPECT_EQ(h.openedUrls[0], QUrl(QString::fromUtf8(BuildConfig::homePage)));
    } else {
      EXPECT_TRUE(h.openedUrls.empty()) << draw;
    }
  }
}

TEST(Form1StartUp, TheSampleRecordIsTakenOnlyWhileNoneIsStored) {
  Form1Harness h;
  ASSERT_TRUE(QDir(h.programFolder.path()).mkpath("Samples"));
  QFile sample(QDir(h.programFolder.path()).filePath("Samples/intro.pptx"));
  ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
  sample.close();
  ASSERT_TRUE(h.load());
  EXPECT_TRUE(h.prompts.calls.empty());
  const QString record = UnscrambleText(h.stored("Snapshot"), sampleRecordKey(*h.settings));
  EXPECT_TRUE(record.endsWith("/Samples/intro.pptx")) << record.toStdString();

  Form1Harness again;
  again.settings->write("Snapshot", "kept");
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.stored("Snapshot"), "kept");
}

TEST(Form1StartUp, ListColumnsGoOnTheModelsTheListsAlreadyHave) {
  Form1Harness h;
  h.make();
  // A list model that reports its own captions and takes none.
  class Fixed : public QStandardItemModel {
   public:
    using QStandardItemModel::QStandardItemModel;
    bool setHeaderData(int, Qt::Orientation, const QVariant&, int) override { return false; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
      if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringList{"File", "Slide #", "Other"}.value(section);
      return QStandardItemModel::headerData(section, o, role);
    }
  };
  auto* results = new Fixed(0, 3, h.window.get());
  h.ui().ListView2->setModel(results);
  ASSERT_TRUE(h.window->Form_Load());
  // A model that shows another caption is a failure of that statement.
  const QStringList reports = h.prompts.errorReports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].contains("at line 136\r\r"));
  EXPECT_EQ(h.ui().ListView2->model(), results);
  EXPECT_EQ(h.ui().ListView2->columnWidth(2), 200);
}

TEST(Form1StartUp, HelpShowsItsMessage) {
  Form1Harness h;
  ASSERT_TRUE(h.load());
  QTest::mouseClick(h.ui().PushButton11, Qt::LeftButton);
  ASSERT_EQ(h.prompts.calls.size(), 1u);
  EXPECT_EQ(h.prompts.calls[0].text,
            "This program works with PowerPoint Presentations like .ppt and .pptx but not PowerPoint Shows "
            "like .pps");
  EXPECT_EQ(h.prompts.calls[0].title, "Deckscour");
  EXPECT_EQ(h.prompts.calls[0].buttons, Prompts::Buttons::Ok);
  EXPECT_EQ(h.prompts.calls[0].icon, Prompts::Icon::None);
}

TEST(Form1Window, ControlsSitWhereTheDesignPutsThem) {
  Form1Harness h;
  Form1& window = h.make();
  Ui::Form1& ui = h.ui();
  ASSERT_EQ(window.logicalDpiX(), 96);
  EXPECT_EQ(window.size(), QSize(1064, 415));  // 15960 x 6225 twips
  struct Placed {
    QWidget* control;
    QWidget* container;
    QRect twips;
  };
  const Placed table[] = {
      {ui.Frame2, &window, {8040, 60, 7800, 1440}},  // rows for the matching options and the team store
      {ui.Option2, ui.Frame2, {240, 300, 1365, 285}},
      {ui.Option1, ui.Frame2, {1800, 300, 1365, 300}},
      {ui.Check1, ui.Frame2, {3360, 300, 4320, 300}},  // in the frame's free space, right of "Match case"
      {ui.Check2, ui.Frame2, {240, 660, 1560, 300}},
      {ui.Check3, ui.Frame2, {1800, 660, 3000, 300}},
      {ui.Check4, ui.Frame2, {4920, 660, 2760, 300}},
      {ui.Label1, ui.Frame2, {240, 1020, 1680, 345}},
      {ui.Text2, ui.Frame2, {1920, 1020, 5760, 345}},
      {ui.PushButton11, &window, {120, 120, 7800, 405}},
      {ui.Frame1, &window, {120, 4230, 7800, 1875}},
      {ui.Combo1, ui.Frame1, {2280, 735, 2880, 345}},
      {ui.Option3, ui.Frame1, {240, 330, 1695, 255}},
      {ui.Option4, ui.Frame1, {240, 780, 2055, 255}},
      {ui.Text1, ui.Frame1, {2280, 300, 5280, 345}},
      {ui.PushButton7, ui.Frame1, {240, 1260, 7320, 405}},
      {ui.PushButton12, ui.Frame1, {5280, 735, 360, 345}},
      {ui.PushButton14, ui.Frame1, {5760, 735, 360, 345}},
      {ui.PushButton15, ui.Frame1, {7100, 735, 460, 345}},
      {ui.PushButton16, ui.Frame1, {6240, 735, 750, 345}},
      {ui.ListView1, &window, {120, 630, 7800, 2535}},
      {ui.ProgressBar1, &window, {8040, 5685, 7800, 405}},
      {ui.PushButton3, &window, {120, 3250, 3840, 405}},
      {ui.PushButton6, &window, {4080, 3250, 3840, 405}},
      {ui.PushButton4, &window, {120, 3760, 3840, 405}},
      {ui.PushButton9, &window, {4080, 3760, 3840, 405}},
      {ui.ListView2, &window, {8040, 1590, 7800, 2955}},
      {ui.PushButton2, &window, {8040, 4635, 3840, 405}},
      {ui.PushButton5, &window, {8040, 5160, 3840, 405}},
      {ui.PushButton8, &window, {12000, 4635, 3840, 405}},
      {ui.PushButton10, &window, {12000, 5160, 3840, 405}},
  };
  const auto px = [](int twips) { return qRound(twips / 15.0); };
  for (const Placed& p : table) {
    SCOPED_TRACE(p.control->objectName().toStdString());
    EXPECT_EQ(p.control->parentWidget(), p.container);
    EXPECT_EQ(p.control->geometry(),
              QRect(px(p.twips.x()), px(p.twips.y()), px(p.twips.width()), px(p.twips.height())));
  }
  // Captions, fonts and tooltips.
  EXPECT_EQ(ui.Frame2->title(), "Case Options");
  EXPECT_EQ(ui.Check1->text(), "Also inside groups, tables and notes");
  EXPECT_LE(ui.Check1->sizeHint().width(), ui.Check1->width()) << "the caption fits";
  EXPECT_LE(ui.Check1->geometry().right(), ui.Frame2->contentsRect().right());
  EXPECT_GT(ui.Check1->x(), ui.Option1->geometry().right());
  EXPECT_EQ(ui.Check2->text(), "Whole words");
  EXPECT_EQ(ui.Check3->text(), "Accents and typography");
  EXPECT_EQ(ui.Check4->text(), "Regular expression");
  EXPECT_EQ(ui.Label1->text(), "Team deck store:");
  EXPECT_LE(ui.Label1->sizeHint().width(), ui.Label1->width()) << "the caption fits";
  EXPECT_LE(ui.Text2->geometry().right(), ui.Frame2->contentsRect().right());
  for (QCheckBox* box : {ui.Check2, ui.Check3, ui.Check4}) {
    EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString() << ": the caption fits";
    EXPECT_LE(box->geometry().right(), ui.Frame2->contentsRect().right());
  }
  EXPECT_EQ(ui.Frame1->title(), "Search Options");
  EXPECT_EQ(ui.PushButton7->text(), "Start Searching");
  EXPECT_EQ(ui.ProgressBar1->format(), "Progress Bar");
  EXPECT_EQ(window.font().family(), "Arial");
  EXPECT_TRUE(window.font().bold());
  EXPECT_EQ(window.font().pointSizeF(), 9.0);
  EXPECT_EQ(ui.ListView2->font().pointSizeF(), 9.0);
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    EXPECT_EQ(button->font().pointSizeF(), 11.25) << button->objectName().toStdString();
    EXPECT_TRUE(button->font().bold());
  }
  EXPECT_EQ(ui.ListView1->toolTip(),
            "Drag and drop files here. Double-click item to remove it. Move | line to right "
            "and out of window to reveal full names.");
  EXPECT_EQ(ui.ListView2->toolTip(), "Move | line to right and out of window to reveal full names.");
  EXPECT_EQ(window.findChildren<QPushButton*>().size(), 14);
}

TEST(Form1Window, TabVisitsTheControlsInTheOrderTheyAreSeen) {
  Form1Harness h;
  Form1& window = h.make();
  // Down the left column (the term list's buttons left to right), then down the right one.
  const QStringList seen = {"PushButton11", "ListView1",    "PushButton3",  "PushButton6",  "PushButton4",
                            "PushButton9",  "Option3",      "Text1",        "Option4",      "Combo1",
                            "PushButton12", "PushButton14", "PushButton16", "PushButton15", "PushButton7",
                            "Option2",      "Option1",      "Check1",       "Check2",       "Check3",
                            "Check4",       "Text2",        "ListView2",    "PushButton2",  "PushButton8",
                            "PushButton5",  "PushButton10"};
  QStringList visited;
  QWidget* at = h.ui().PushButton11;
  do {
    if ((at->focusPolicy() & Qt::TabFocus) && !at->objectName().isEmpty() && at->parentWidget() &&
        (at->parentWidget() == &window || at->parentWidget()->parentWidget() == &window))
      visited << at->objectName();
    at = at->nextInFocusChain();
  } while (at != h.ui().PushButton11 && visited.size() <= seen.size());
  EXPECT_EQ(visited, seen);
}

// ---- search options ----

TEST(Form1Options, TypingWritesTheTextOnEveryChangeAndSelectsSingleTermMode) {
  Form1Harness h;
  ASSERT_TRUE(h.load());
  Ui::Form1& ui = h.ui();
  QTest::mouseClick(ui.Option4, Qt::LeftButton);
  ASSERT_TRUE(ui.Option4->isChecked());
  QTest::keyClick(ui.Text1, Qt::Key_A);
  EXPECT_EQ(h.stored("Text1"), "a");
  EXPECT_TRUE(ui.Option3->isChecked());
  EXPECT_FALSE(ui.Option4->isChecked());
  EXPECT_EQ(h.stored("Option3"), "True");
  EXPECT_EQ(h.stored("Option4"), "False");
  QTest::keyClick(ui.Text1, Qt::Key_B);
  EXPECT_EQ(h.stored("Text1"), "ab");
  // Deleting everything writes the empty text and keeps single-term mode.
  ui.Text1->selectAll();
  QTest::keyClick(ui.Text1, Qt::Key_Delete);
  EXPECT_EQ(h.stored("Text1"), "");
  EXPECT_TRUE(ui.Option3->isChecked());
  // Text set by the program is a change like any other.
  QTest::mouseClick(ui.Option4, Qt::LeftButton);
  ui.Text1->setText("Training path");
  EXPECT_EQ(h.stored("Text1"), "Training path");
  EXPECT_TRUE(ui.Option3->isChecked());
  EXPECT_EQ(h.stored("Option4"), "False");
}

TEST(Form1Options, EnteringTheTermListSelectsMultiTermMode) {
  Form1Harness h;
  ASSERT_TRUE(h.load());
  Ui::Form1& ui = h.ui();
  ASSERT_TRUE(ui.Option3->isChecked());
  QFocusEvent popupClosed(QEvent::FocusIn, Qt::PopupFocusReason);
  QApplication::sendEvent(ui.Combo1, &popupClosed);
  EXPECT_TRUE(ui.Option3->isChecked());  // closing the drop-down is not entering the list
  QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(ui.Combo1, &tabbedIn);
  EXPECT_TRUE(ui.Option4->isChecked());
  EXPECT_FALSE(ui.Option3->isChecked());
  EXPECT_EQ(h.stored("Option3"), "False");
  EXPECT_EQ(h.stored("Option4"), "True");
}

TEST(Form1Options, AClickWritesBothOptionsOfItsFrame) {
  Form1Harness h;
  ASSERT_TRUE(h.load());
  Ui::Form1& ui = h.ui();
  struct Step {
    QRadioButton* clicked;
    const char* key1;
    const char* value1;
    const char* key2;
    const char* value2;
  };
  const Step steps[] = {
      {ui.Option1, "Option1", "True", "Option2", "False"},
      {ui.Option2, "Option1", "False", "Option2", "True"},
      {ui.Option2, "Option1", "False", "Option2", "True"},  // the selected one stays selected
      {ui.Option4, "Option3", "False", "Option4", "True"},
      {ui.Option3, "Option3", "True", "Option4", "False"},
  };
  for (const Step& s : steps) {
    QTest::mouseClick(s.clicked, Qt::LeftButton);
    SCOPED_TRACE(s.clicked->objectName().toStdString());
    EXPECT_TRUE(s.clicked->isChecked());
    EXPECT_EQ(h.stored(s.key1), s.value1);
    EXPECT_EQ(h.stored(s.key2), s.value2);
  }
  // The other frame is left alone.
  EXPECT_TRUE(ui.Option2->isChecked());
  EXPECT_TRUE(ui.Option3->isChecked());
}

// "Also inside groups, tables and notes": written when it changes, restored at
// start-up like the options.
TEST(Form1Options, TheInsideBoxIsStoredWhenItChangesAndComesBack) {
  Form1Harness h;
  ASSERT_TRUE(h.load());
  QTest::mouseClick(h.ui().Check1, Qt::LeftButton);
  EXPECT_TRUE(h.ui().Check1->isChecked());
  EXPECT_EQ(h.stored("SearchInside"), "True");
  QTest::mouseClick(h.ui().Check1, Qt::LeftButton);
  EXPECT_EQ(h.stored("SearchInside"), "False");

  struct Case {
    const char* stored;
    bool shown;
    const char* report;
  };
  for (const Case& c :
       {Case{"True", true, nullptr}, Case{"0", false, nullptr},
        Case{"maybe", false, "Type mismatch\r\nin Deckscour2021/08/31.Form1.Form_Load at line 169\r\r"}}) {
    Form1Harness again;
    again.settings->write("SearchInside", c.stored);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.ui().Check1->isChecked(), c.shown) << c.stored;
    const QStringList reports = again.prompts.errorReports();
    EXPECT_EQ(reports.size(), c.report ? 1 : 0) << c.stored;
    if (c.report && !reports.isEmpty()) {
      EXPECT_TRUE(reports[0].startsWith(QString::fromLatin1(c.report)));
    }
  }
}

// "Whole words", "Accents and typography", "Regular expression": each written
// when it changes under its own key, off by default, restored at start-up,
// and read into the search's matching options with the case option.
TEST(Form1Options, TheMatchingBoxesAreStoredAndComeBack) {
  struct Box {
    const char* name;
    const char* key;
    bool MatchOptions::*option;
  };
  const Box boxes[] = {{"Check2", "WholeWords", &MatchOptions::wholeWords},
                       {"Check3", "LooseMatch", &MatchOptions::loose},
                       {"Check4", "UseRegex", &MatchOptions::regex}};
  Form1Harness h;
  ASSERT_TRUE(h.load());
  EXPECT_EQ(h.window->matchOptions(), MatchOptions{});
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.name);
    QCheckBox* box = h.window->findChild<QCheckBox*>(b.name);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(h.settings->contains(QLatin1String(b.key)));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(h.stored(b.key), "True");
    EXPECT_TRUE(h.window->matchOptions().*b.option);
  }
  QTest::mouseClick(h.ui().Option1, Qt::LeftButton);
  EXPECT_EQ(h.window->matchOptions(), (MatchOptions{true, true, true, true}));
  QTest::mouseClick(h.ui().Check3, Qt::LeftButton);
  EXPECT_EQ(h.stored("LooseMatch"), "False");

  Form1Harness again;
  again.settings->write("WholeWords", "True");
  again.settings->write("UseRegex", "True");
  ASSERT_TRUE(again.load());
  EXPECT_TRUE(again.ui().Check2->isChecked());
  EXPECT_FALSE(again.ui().Check3->isChecked());
  EXPECT_TRUE(again.ui().Check4->isChecked());
  EXPECT_EQ(again.window->matchOptions(), (MatchOptions{false, true, false, true}));
}

// The team deck store's URL: written once typed, never with a password,
// which the user is told where to keep instead; shown again at start-up.
TEST(Form1Options, TheTeamStoreUrlIsKeptWithoutItsPassword) {
  Form1Harness h;
  ASSERT_TRUE(h.load());
  EXPECT_EQ(h.ui().Text2->text(), "");
  const struct {
    const char* typed;
    const char* kept;
    bool told;
  } cases[] = {
      {" postgresql://ann:s3cret@db.example:5433/decks?sslmode=require ",
       "postgresql://ann@db.example:5433/decks?sslmode=require", true},
      {"postgresql://db.example/decks?password=s3cret&sslmode=verify-full",
       "postgresql://db.example/decks?sslmode=verify-full", true},
      {"postgresql://ann@db.example/decks", "postgresql://ann@db.example/decks", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    h.prompts.calls.clear();
    const QString before = h.stored("DeckStoreUrl");
    h.ui().Text2->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(h.stored("DeckStoreUrl"), before) << "nothing written while typing";
    QTest::keyClick(h.ui().Text2, Qt::Key_Return);
    EXPECT_EQ(h.stored("DeckStoreUrl"), c.kept);
    EXPECT_EQ(h.ui().Text2->text(), c.kept);
    const QStringList messages = h.prompts.messages();
    ASSERT_EQ(messages.size(), c.told ? 1 : 0);
    if (c.told) {
      EXPECT_TRUE(messages[0].contains("~/.pgpass")) << messages[0].toStdString();
      EXPECT_FALSE(messages[0].contains("s3cret"));
    }
  }
  h.ui().Text2->setText("postgresql://ann:s3cret@db.example/decks");
  QTest::keyClick(h.ui().Text2, Qt::Key_Return);
  QFile file(h.settings.dir.filePath("settings.ini"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("s3cret"));

  // A password put into the settings file by hand is not shown either.
  Form1Harness again;
  again.settings->write("DeckStoreUrl", "postgresql://bob:byhand@db.example/decks");
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.ui().Text2->text(), "postgresql://bob@db.example/decks");
  EXPECT_TRUE(again.prompts.calls.empty());
}

TEST(Form1Options, AFailingWriteIsShownOnceNotOnEveryKeystroke) {
  Form1Harness h;
  // A store whose file would sit below a plain file cannot be written.
  QFile blocker(h.programFolder.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  h.settings.store = std::make_unique<SettingsStore>(h.programFolder.filePath("blocker/settings.ini"));
  ASSERT_TRUE(h.load());
  const size_t before = h.prompts.calls.size();
  QTest::keyClicks(h.ui().Text1, "abc");
  ASSERT_EQ(h.prompts.calls.size(), before + 1);
  EXPECT_EQ(h.prompts.calls.back().icon, Prompts::Icon::Warning);
  EXPECT_EQ(h.prompts.calls.back().title, "Deckscour");
  EXPECT_EQ(h.ui().Text1->text(), "abc");
  EXPECT_TRUE(h.ui().Option3->isChecked());
}

TEST(Form1Window, ClosingTheWindowEndsTheProgramEvenWithAnotherWindowOpen) {
  Form1Harness h;
  ASSERT_TRUE(h.load());
  h.window->show();
  QWidget other;  // a second window of the program, as the slide viewer is
  other.show();
  QTimer::singleShot(0, h.window.get(), [&] { h.window->close(); });
  bool gaveUp = false;
  QTimer::singleShot(5000, [&] {
    gaveUp = true;
    QCoreApplication::exit(1);
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(gaveUp);
  EXPECT_FALSE(other.isVisible());  // every other window goes with it
}
