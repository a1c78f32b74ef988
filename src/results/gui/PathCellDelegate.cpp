/*
 * Lets the base class fill the option, then overrides its elide mode.
 */
#include "results/gui/PathCellDelegate.h"

void PathCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  option->textElideMode = Qt::ElideMiddle;
}
