#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

#include "base/FileAccess.h"
#include "base/MatchOptions.h"
#include "readers/SlidePlace.h"

// Where on its slide an occurrence sits, for showing it: the top-level shape
// (from 1; 0 for the notes), the place in it ("group 2.1", "table r2c3",
// "notes"; the shape itself for the shape's own text), and the occurrence's
// start (from 1) and length in UTF-16 code units of the row's text. Zero
// where unknown.
struct HitPlace {
  int shape = 0;
  SlidePlace where;
  int start = 0;
  int length = 0;
};

// One hit of a search run: the file, the slide number as decimal text and the
// whole text of the shape that holds the occurrence. The term and the options
// it was matched under, its place and the stamp of the file it was found in
// are kept for showing the hit, never listed.
struct ResultRow {
  QString file;
  QString slide;
  QString text;
  QString term;
  MatchOptions options;
  bool checked = false;
  HitPlace place;
  std::optional<FileStamp> foundIn;  // none when not known
};

// The results list: one row per occurrence, appended in the order found, never
// edited by the program. Rows are user-checkable (check box in the first
// column) so that the checked ones can be copied.
//
// The core accessors (count, cell, isChecked) always see every appended row.
// Views are told about appended rows in batches, at most every
// flushIntervalMs while rows keep coming: a tree view lays out all its rows
// again for every insertion, which would make a run appending 100,000 rows
// take quadratic time.
//
// (No Q_OBJECT: the core library is built without moc; nothing here adds signals.)
class ResultsModel : public QAbstractTableModel {
 public:
  enum Column { FileColumn = 0, SlideColumn = 1, TextColumn = 2, ColumnCount = 3 };
  // The cell exactly as held (Qt::DisplayRole marks line breaks instead).
  static constexpr int ExactTextRole = Qt::UserRole + 1;
  static constexpr int TermRole = Qt::UserRole + 2;

  // Column headers and their initial widths in twips.
  static QString header(int column);
  static int headerWidthTwips(int column);
  // A cell as the list shows it: each line break (CR, VT, LF) becomes a visible
  // mark, so that a row stays one line.
  static QString shownText(const QString& cell);
  // The list and its tips show at most this much of a text: far more than a
  // row or a tip can hold, while laying out a shape of megabytes for every
  // paint would freeze the window.
  static constexpr qsizetype longestShownText = 10000;

  explicit ResultsModel(QObject* parent = nullptr);

  void append(const QString& file, int slide, const QString& text, const QString& term = QString(),
              const MatchOptions& options = {}, HitPlace place = {},
              std::optional<FileStamp> foundIn = std::nullopt);
  void clear();
  // Number of rows, including those the views have not been told about yet.
  int count() const { return static_cast<int>(m_rows.size()); }
  // Row and column from 0; throws Failure("Index out of bounds") past the end.
  const ResultRow& row(int row) const;
  QString cell(int row, int column) const;
  bool isChecked(int row) const;
  void setChecked(int row, bool checked);

  // The selected row (-1 when none): the row the view's selection holds.
  QItemSelectionModel* selectionModel() { return &m_selection; }
  int selectedRow() const;
  void select(int row);

  // Rows reach the views within this delay: short enough to look immediate,
  // long enough that re-laying out a view of 100,000 rows (a few ms) stays rare.
  static constexpr int flushIntervalMs = 150;
  // Tells the views about every row appended so far (normally done by the event loop).
  void flush();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  void scheduleFlush();

  std::vector<ResultRow> m_rows;
  int m_announced = 0;  // rows the views know of
  bool m_flushPending = false;
  QElapsedTimer m_sinceFlush;
  QTimer m_flushTimer;
  QItemSelectionModel m_selection;
};
