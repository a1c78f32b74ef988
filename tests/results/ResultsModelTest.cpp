/*
 * Checks the results list as a table model: rows go in through append, and the tests read them
 * back through cell for the exact text and through data for what a view shows. Appended rows count
 * at once but reach views in a later batch, so tests that need the view's side call flush or let
 * the event loop run first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "base/Failure.h"
#include "results/ResultsModel.h"

TEST(ResultsModel, ColumnsHeadersAndWidths) {
  ResultsModel model;
  EXPECT_EQ(model.columnCount(), 3);
  const QStringList headers = {"File", "Slide #", "Found Text"};
  const int widths[] = {3000, 1000, 3000};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), headers[c]);
    EXPECT_EQ(ResultsModel::headerWidthTwips(c), widths[c]);
  }
}

TEST(ResultsModel, KeepsTheExactTextAndShowsLineBreaksAsMarks) {
  ResultsModel model;
  const QString text = QStringLiteral("Title\rline one\vline two\nend");
  model.append("/d/a.pptx", 12, text, "line");
  model.flush();
  EXPECT_EQ(model.count(), 1);
  EXPECT_EQ(model.cell(0, 0), "/d/a.pptx");
  EXPECT_EQ(model.cell(0, 1), "12");
  EXPECT_EQ(model.cell(0, 2), text);
  const QModelIndex found = model.index(0, 2);
  // Display text swaps each break for one visible mark: \r becomes a pilcrow, \v and \n both
  // become a return arrow. The exact text stays available through cell and ExactTextRole.
  const QString shown = model.data(found).toString();
  EXPECT_FALSE(shown.contains('\r') || shown.contains('\v') || shown.contains('\n'));
  EXPECT_EQ(shown, QStringLiteral("Title\u00B6line one\u21B5line two\u21B5end"));
  EXPECT_EQ(model.data(found, ResultsModel::ExactTextRole).toString(), text);
  EXPECT_EQ(model.data(found, ResultsModel::TermRole).toString(), "line");
  // A row outside the list throws instead of giving an empty string, on either side of the range.
  EXPECT_THROW(model.cell(1, 0), Failure);
  EXPECT_THROW(model.cell(-1, 0), Failure);
}

// A shape of megabytes is shown by its start, in the row and in the tip;
// the row keeps it whole for saving and copying.
TEST(ResultsModel, AHugeTextIsShownByItsStartAndKeptWhole) {
  ResultsModel model;
  // 9 characters and 3,000,000 more, so the text is 3,000,009 long.
  const QString huge = QStringLiteral("line one\r") + QString(3'000'000, QLatin1Char('x'));
  model.append("/d/a.pptx", 1, huge, "x");
  model.flush();
  const QModelIndex found = model.index(0, 2);
  const QString shown = model.data(found).toString();
  EXPECT_EQ(shown.size(), ResultsModel::longestShownText);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("line one\u00B6xxx")));
  const QString tip = model.data(found, Qt::ToolTipRole).toString();
  // The tip is one character longer than the cut because an ellipsis follows it. It also keeps
  // real line breaks where the row shows marks.
  EXPECT_EQ(tip.size(), ResultsModel::longestShownText + 1);
  EXPECT_TRUE(tip.startsWith(QStringLiteral("line one\nxxx")));
  EXPECT_TRUE(tip.endsWith(QChar(u'\u2026')));
  EXPECT_EQ(model.data(found, ResultsModel::ExactTextRole).toString(), huge);
  EXPECT_EQ(model.cell(0, 2), huge);
}

TEST(ResultsModel, RowsAreUserCheckableInTheFirstColumn) {
  ResultsModel model;
  model.append("/d/a.pptx", 1, "a");
  model.append("/d/b.pptx", 2, "b");
  model.flush();
  EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);
  EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_FALSE(model.isChecked(0));
  EXPECT_TRUE(model.isChecked(1));
  EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(ResultsModel, ViewsHearOfAppendedRowsInBatchesWhileCountSeesThemAtOnce) {
  ResultsModel model;
  // The spy has to listen before the first append, or it could miss the signal it counts.
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  for (int i = 1; i <= 1000; ++i) model.append("/d/a.pptx", i, "text");
  EXPECT_EQ(model.count(), 1000);
  EXPECT_EQ(model.cell(999, 1), "1000");
  // Nothing has run the event loop yet, so views still see no rows although cell(999, 1) already
  // answers.
  EXPECT_EQ(model.rowCount(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(model.rowCount(), 1000);
  // The arguments of rowsInserted are parent, first and last, hence 0 and 999 for a single batch
  // of 1000. The assert guards the indexing below.
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 999);

  // Rows that follow soon after reach the views a moment later, by themselves.
  model.append("/d/a.pptx", 1001, "later");
  EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 1001; }, 5000));

  // This row is still waiting to be announced when clear runs; it must not turn up in the views
  // afterwards.
  model.append("/d/a.pptx", 1, "more");
  model.clear();
  QCoreApplication::processEvents();
  EXPECT_EQ(model.count(), 0);
  EXPECT_EQ(model.rowCount(), 0);
}

TEST(ResultsModel, SelectionIsTheSelectedRow) {
  ResultsModel model;
  EXPECT_EQ(model.selectedRow(), -1);
  model.append("/d/a.pptx", 1, "a");
  model.append("/d/b.pptx", 2, "b");
  // No flush comes before this, so a row can be selected before the views have been told of it.
  model.select(1);
  EXPECT_EQ(model.selectedRow(), 1);
  model.clear();
  EXPECT_EQ(model.selectedRow(), -1);
}
