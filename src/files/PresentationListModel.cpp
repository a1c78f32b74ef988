/*
 * Keeps the paths in one string list and announces each change to attached views, so that their
 * rows and any persistent index, such as the dragged entry's, stay in step with it.
 */
#include "files/PresentationListModel.h"

void PresentationListModel::append(const QString& path) {
  const int row = count();
  beginInsertRows(QModelIndex(), row, row);
  m_paths.append(path);
  endInsertRows();
}

void PresentationListModel::remove(int row) {
  if (row < 0 || row >= count()) return;
  beginRemoveRows(QModelIndex(), row, row);
  m_paths.removeAt(row);
  endRemoveRows();
}

void PresentationListModel::clear() {
  // With no rows the last row would be -1, a range beginRemoveRows does not accept.
  if (m_paths.isEmpty()) return;
  beginRemoveRows(QModelIndex(), 0, count() - 1);
  m_paths.clear();
  endRemoveRows();
}

void PresentationListModel::exchange(int rowA, int rowB) {
  if (rowA < 0 || rowB < 0 || rowA >= count() || rowB >= count() || rowA == rowB) return;
  // Only the texts move: a persistent index stays on its row, so after exchanging 2 and 3 one on
  // row 2 shows what row 3 held.
  m_paths.swapItemsAt(rowA, rowB);
  emit dataChanged(index(rowA), index(rowA), {Qt::DisplayRole});
  emit dataChanged(index(rowB), index(rowB), {Qt::DisplayRole});
}

int PresentationListModel::rowCount(const QModelIndex& parent) const {
  // Only the invisible root has rows; an entry has none below it.
  return parent.isValid() ? 0 : count();
}

QVariant PresentationListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return m_paths.at(index.row());
  return {};
}

QVariant PresentationListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
    return QStringLiteral("PowerPoint File(s)");
  return {};
}

Qt::ItemFlags PresentationListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
