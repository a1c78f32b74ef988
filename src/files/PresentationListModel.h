#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The presentation list: the ordered file paths a search run walks, one
// column "PowerPoint File(s)". Entries are kept exactly as the fillers give
// them, appended at the end, never sorted; duplicates are allowed.
// Rows count from 0.
// (No Q_OBJECT: the core is built without moc and the model adds no signals.)
class PresentationListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  void append(const QString& path);
  int count() const { return static_cast<int>(m_paths.size()); }
  // The path of row 0..count()-1.
  const QString& text(int row) const { return m_paths.at(row); }
  const QStringList& texts() const { return m_paths; }
  void remove(int row);
  void clear();
  // Swaps the texts of two rows; the rows themselves stay where they are.
  void exchange(int rowA, int rowB);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QStringList m_paths;
};
