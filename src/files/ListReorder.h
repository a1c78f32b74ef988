#pragma once

#include <QPersistentModelIndex>

class PresentationListModel;

// Drag-to-reorder of the presentation list. An item click remembers the
// dragged entry; while a mouse button is held, moving over another entry
// exchanges the two texts so the dragged text follows the pointer row by row.
class ListReorder {
 public:
  // Screen rows (in the window system's pointer coordinates) above which an
  // exchange scrolls the entry above into view, and below which it scrolls
  // the entry below into view.
  struct ScrollThresholds {
    double above = 305;
    double below = 364;
  };
  // The rows 305 and 364 are 96-dpi screen pixels (4575 and 5460 twips from
  // the top of the screen); here they are scaled by the screen's logical dpi
  // like every other twips measure of the window.
  static ScrollThresholds thresholdsFor(double logicalDpiY);

  // What the view must do after a move.
  struct Move {
    bool exchanged = false;
    int selectRow = -1;    // row to select, or -1
    int scrollToRow = -1;  // row to scroll into view (just far enough), or -1
  };

  explicit ListReorder(PresentationListModel& model) : m_model(model) {}

  // The dragged entry becomes `row` (the view also selects it).
  void itemClick(int row);
  void mouseDown() { m_dragging = true; }
  void mouseUp() { m_dragging = false; }
  bool dragging() const { return m_dragging; }
  // The dragged row, or -1 when none (also when it has been removed since).
  int draggedRow() const;
  // A pointer move over `hitRow` (-1: no entry under the pointer) with the
  // pointer at screen row `screenY`.
  Move mouseMove(int hitRow, double screenY, ScrollThresholds thresholds);

 private:
  PresentationListModel& m_model;
  bool m_dragging = false;
  // Follows its entry while rows come and go; invalid once the entry is removed.
  QPersistentModelIndex m_dragged;
};
