/*
 * Reorders rows during a drag: itemClick remembers a row, then each mouseMove exchanges it with
 * the row under the pointer and returns what to select and scroll to.
 */
#include "files/ListReorder.h"

#include "files/PresentationListModel.h"

namespace {
// The designed thresholds are pixels of a 96-dpi screen.
constexpr double designDpi = 96.0;
}  // namespace

ListReorder::ScrollThresholds ListReorder::thresholdsFor(double logicalDpiY) {
  const ScrollThresholds design;
  // At 144 dpi the scale is 1.5; a dpi of zero or less keeps the design values.
  const double scale = logicalDpiY > 0 ? logicalDpiY / designDpi : 1.0;
  return {design.above * scale, design.below * scale};
}

void ListReorder::itemClick(int row) {
  m_dragged = QPersistentModelIndex(m_model.index(row));
}

int ListReorder::draggedRow() const {
  return m_dragged.isValid() ? m_dragged.row() : -1;
}

ListReorder::Move ListReorder::mouseMove(int hitRow, double screenY, ScrollThresholds thresholds) {
  Move move;
  if (!m_dragging) return move;
  const int dragged = draggedRow();
  if (hitRow < 0 || hitRow >= m_model.count() || dragged < 0) return move;
  // Equal texts also cover the pointer resting on the dragged row itself.
  if (m_model.text(hitRow) == m_model.text(dragged)) return move;

  m_model.exchange(dragged, hitRow);
  move.exchanged = true;
  move.selectRow = hitRow;
  // The dragged text now sits at hitRow, so the next move must start from there.
  m_dragged = QPersistentModelIndex(m_model.index(hitRow));
  if (screenY < thresholds.above) {
    if (hitRow > 0) move.scrollToRow = hitRow - 1;
  } else if (screenY > thresholds.below) {
    if (hitRow + 1 < m_model.count()) move.scrollToRow = hitRow + 1;
  }
  return move;
}
