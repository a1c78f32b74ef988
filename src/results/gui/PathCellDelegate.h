#pragma once

#include <QStyledItemDelegate>

// Draws a cell holding a file path elided in the middle, so that the file
// name at its end stays in view however narrow the column is.
class PathCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
