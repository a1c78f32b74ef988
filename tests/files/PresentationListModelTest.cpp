/*
 * Checks a list model of file paths and the drag logic that reorders it. The drag tests build a
 * model with listOf, lay a ListReorder over it and feed it mouse events by hand: itemClick picks
 * the entry, mouseDown starts the drag, and mouseMove exchanges entries in the model and reports
 * the rows to select and scroll to. The results are read back from the model, so both objects must
 * stay alive together.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "files/ListReorder.h"
#include "files/PresentationListModel.h"

TEST(PresentationListModel, KeepsPathsInInsertionOrderWithDuplicates) {
  PresentationListModel model;
  // Listens to the model's signals and aborts the run when a change breaks the item model
  // contract, so the calls below are checked beyond their own expectations.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("PowerPoint File(s)"));
  model.append("/d/b.ppt");
  model.append("/d/a.ppt");
  model.append("/d/b.ppt");
  ASSERT_EQ(model.count(), 3);
  EXPECT_EQ(model.texts(), QStringList({"/d/b.ppt", "/d/a.ppt", "/d/b.ppt"}));
  EXPECT_EQ(model.data(model.index(1)).toString(), "/d/a.ppt");
  EXPECT_FALSE(model.flags(model.index(0)) & Qt::ItemIsEditable);

  model.remove(0);
  EXPECT_EQ(model.texts(), QStringList({"/d/a.ppt", "/d/b.ppt"}));
  model.exchange(0, 1);
  EXPECT_EQ(model.texts(), QStringList({"/d/b.ppt", "/d/a.ppt"}));
  // Positions 5 and 7 lie outside the two remaining rows; both calls must leave the count alone.
  model.remove(5);
  model.exchange(0, 7);
  EXPECT_EQ(model.count(), 2);
  model.clear();
  EXPECT_EQ(model.count(), 0);
  model.clear();
}

namespace {
// The caller owns the returned model; the tests hand it straight to a unique_ptr.
PresentationListModel* listOf(std::initializer_list<const char*> texts) {
  auto* model = new PresentationListModel;
  for (const char* t : texts) model->append(t);
  return model;
}
}  // namespace

TEST(ListReorder, DraggedTextFollowsThePointer) {
  std::unique_ptr<PresentationListModel> model(listOf({"A", "B", "C"}));
  ListReorder drag(*model);
  const ListReorder::ScrollThresholds t;
  drag.itemClick(0);
  drag.mouseDown();
  EXPECT_EQ(drag.mouseMove(0, 330, t).exchanged, false);  // over itself
  EXPECT_EQ(drag.mouseMove(1, 330, t).selectRow, 1);
  // A is carried along one exchange at a time: A B C, then B A C, then B C A.
  EXPECT_EQ(drag.mouseMove(2, 330, t).selectRow, 2);
  EXPECT_EQ(model->texts(), QStringList({"B", "C", "A"}));
  drag.mouseMove(-1, 330, t);  // below the last entry
  drag.mouseMove(1, 330, t);
  drag.mouseMove(0, 330, t);
  EXPECT_EQ(model->texts(), QStringList({"A", "B", "C"}));
  drag.mouseUp();
  drag.mouseMove(2, 330, t);  // no button held
  EXPECT_EQ(model->texts(), QStringList({"A", "B", "C"}));
  EXPECT_EQ(drag.draggedRow(), 0);  // still remembered after the release
}

TEST(ListReorder, IdenticalPathsAndRemovedEntriesExchangeNothing) {
  std::unique_ptr<PresentationListModel> model(listOf({"A", "A", "B"}));
  ListReorder drag(*model);
  drag.itemClick(0);
  drag.mouseDown();
  // The dragged entry and the one under the pointer both read "A", so there is nothing to
  // exchange.
  EXPECT_FALSE(drag.mouseMove(1, 330, {}).exchanged);
  model->remove(0);
  // Another "A" now stands at row 0, yet the drag reports -1: it follows the entry, not its text
  // or row number.
  EXPECT_EQ(drag.draggedRow(), -1);
  EXPECT_FALSE(drag.mouseMove(1, 330, {}).exchanged);
  // A press without an item click drags the entry clicked last.
  drag.itemClick(0);
  drag.mouseUp();
  drag.mouseDown();
  EXPECT_TRUE(drag.mouseMove(1, 330, {}).exchanged);
  EXPECT_EQ(model->texts(), QStringList({"B", "A"}));
}

TEST(ListReorder, ExchangesNearTheScreenEdgesScrollOneEntryFurther) {
  const struct {
    int dragged, hit;
    // With the thresholds for 96, 304 scrolls up and 365 scrolls down, while 305 and 364 still
    // count as the middle.
    double y;
    // The row beyond the exchanged one in the direction of the drag, or -1. Moving row 4 onto row
    // 3 near the top scrolls to row 2; moving onto row 0 leaves no row further up.
    int scrollTo;
  } cases[] = {
      {1, 0, 304, -1},                   // above, at the first position
      {4, 3, 304, 2},                    // above, at position 4 of 5
      {4, 3, 305, -1},                   // 305 to 364 scroll nothing
      {0, 1, 364, -1}, {3, 4, 365, -1},  // below, at the last position
      {0, 1, 365, 2},                    // below, at position 2 of 5
  };
  for (const auto& c : cases) {
    std::unique_ptr<PresentationListModel> model(listOf({"1", "2", "3", "4", "5"}));
    ListReorder drag(*model);
    drag.itemClick(c.dragged);
    drag.mouseDown();
    const ListReorder::Move move = drag.mouseMove(c.hit, c.y, ListReorder::thresholdsFor(96));
    EXPECT_TRUE(move.exchanged);
    EXPECT_EQ(move.scrollToRow, c.scrollTo) << c.hit << " at " << c.y;
  }
  // Twice 96 doubles both limits: 2 * 305 = 610 and 2 * 364 = 728.
  const ListReorder::ScrollThresholds scaled = ListReorder::thresholdsFor(192);
  EXPECT_DOUBLE_EQ(scaled.above, 610);
  EXPECT_DOUBLE_EQ(scaled.below, 728);
}
