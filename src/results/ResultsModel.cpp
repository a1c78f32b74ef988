/*
 * Keeps the search hits for two audiences: the core accessors, which see a row once it is
 * appended, and the Qt views, which see only the first m_announced rows. append() stores a row and
 * arms a single-shot timer; flush() then announces the rows from m_announced to the end as one
 * insertion. rowCount(), data() and setData() go by m_announced, so a view cannot reach a row it
 * was not told about.
 */
#include "results/ResultsModel.h"

#include <algorithm>

#include "base/Failure.h"

namespace {
// Shown in place of a paragraph end (CR) and of a line break (VT, LF).
constexpr char16_t paragraphMark = u'\u00B6';
constexpr char16_t lineBreakMark = u'\u21B5';

struct ColumnInfo {
  const char* header;
  int widthTwips;
};
// In the order of the Column enum, whose values index this table.
constexpr ColumnInfo columns[ResultsModel::ColumnCount] = {
    {"File", 3000}, {"Slide #", 1000}, {"Found Text", 3000}};
}  // namespace

QString ResultsModel::header(int column) {
  return (column >= 0 && column < ColumnCount) ? QString::fromLatin1(columns[column].header) : QString();
}

int ResultsModel::headerWidthTwips(int column) {
  return (column >= 0 && column < ColumnCount) ? columns[column].widthTwips : 0;
}

QString ResultsModel::shownText(const QString& cell) {
  // Cut first, so that at most longestShownText characters are scanned. Each mark replaces one
  // character, so positions stay the same: "a\r\nb" reads "a¶↵b".
  QString shown = cell.left(longestShownText);
  for (QChar& c : shown) {
    if (c == QChar(u'\r'))
      c = QChar(paragraphMark);
    else if (c == QChar(u'\n') || c == QChar(u'\v'))
      c = QChar(lineBreakMark);
  }
  return shown;
}

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent), m_selection(this) {
  m_flushTimer.setSingleShot(true);
  QObject::connect(&m_flushTimer, &QTimer::timeout, this, [this] { flush(); });
}

void ResultsModel::append(const QString& file, int slide, const QString& text, const QString& term,
                          const MatchOptions& options, HitPlace place, std::optional<FileStamp> foundIn) {
  m_rows.push_back(
      ResultRow{file, QString::number(slide), text, term, options, false, std::move(place), foundIn});
  scheduleFlush();
}

void ResultsModel::scheduleFlush() {
  // Later rows join the pending flush; restarting the timer for each would put it off as long as
  // rows keep coming.
  if (m_flushPending) return;
  m_flushPending = true;
  // The first rows after a pause show at the next event loop pass; later ones
  // wait until the interval since the last flush has passed.
  const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : flushIntervalMs;
  // With the last flush 40 ms ago this waits 110 ms; after 400 ms the difference is negative and
  // is raised to 0.
  m_flushTimer.start(static_cast<int>(std::max<qint64>(0, flushIntervalMs - since)));
}

void ResultsModel::flush() {
  // Callers may flush before the timer fires, so it is stopped here. The flag is cleared before
  // the views are told, so that a row appended in reaction to the insertion schedules a flush of
  // its own.
  m_flushTimer.stop();
  m_flushPending = false;
  const int total = count();
  if (total <= m_announced) return;
  m_sinceFlush.start();
  // With 5 rows announced and 8 held, rows 5 to 7 are inserted. m_announced changes between the
  // two calls, so that rowCount() is right when views ask again in endInsertRows().
  beginInsertRows(QModelIndex(), m_announced, total - 1);
  m_announced = total;
  endInsertRows();
}

void ResultsModel::clear() {
  m_flushTimer.stop();
  m_flushPending = false;
  if (m_rows.empty()) return;
  beginResetModel();
  m_rows.clear();
  m_rows.shrink_to_fit();
  m_announced = 0;
  endResetModel();
}

const ResultRow& ResultsModel::row(int row) const {
  if (row < 0 || row >= count()) throw Failure(QStringLiteral("Index out of bounds"));
  return m_rows[static_cast<size_t>(row)];
}

QString ResultsModel::cell(int r, int column) const {
  const ResultRow& entry = row(r);
  switch (column) {
    case FileColumn:
      return entry.file;
    case SlideColumn:
      return entry.slide;
    case TextColumn:
      return entry.text;
    default:
      throw Failure(QStringLiteral("Index out of bounds"));
  }
}

bool ResultsModel::isChecked(int r) const {
  return row(r).checked;
}

void ResultsModel::setChecked(int r, bool checked) {
  row(r);  // bounds
  m_rows[static_cast<size_t>(r)].checked = checked;
  // A row the views do not know yet gets no valid index, as index() checks against rowCount(); its
  // check state is read once it is announced.
  if (r < m_announced) {
    const QModelIndex at = index(r, FileColumn);
    emit dataChanged(at, at, {Qt::CheckStateRole});
  }
}

int ResultsModel::selectedRow() const {
  const QModelIndexList rows = m_selection.selectedRows();
  if (rows.isEmpty()) return -1;
  return rows.first().row();
}

void ResultsModel::select(int r) {
  // Pending rows are announced first, as a row needs a valid index to be selected. A row out of
  // range, -1 included, clears the selection.
  flush();
  if (r < 0 || r >= m_announced) {
    m_selection.clearSelection();
    return;
  }
  m_selection.setCurrentIndex(index(r, FileColumn),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_announced;
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_announced || index.column() >= ColumnCount) return {};
  const ResultRow& entry = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return shownText(cell(index.row(), index.column()));
    case Qt::ToolTipRole:
      // The whole path, which the list shows elided in the middle.
      if (index.column() == FileColumn) return entry.file;
      // The full text, its lines as lines, for a cell too long to read in the row.
      if (index.column() == TextColumn) {
        QString lines = entry.text.left(longestShownText);
        // Compared before the line ends change, since turning CR LF into LF shortens the text.
        if (lines.size() < entry.text.size()) lines += QChar(u'\u2026');
        // CR LF goes first, as one line end; the loop below alone would make two of it.
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        for (QChar& c : lines)
          if (c == QChar(u'\r') || c == QChar(u'\v')) c = QChar(u'\n');
        return lines;
      }
      return {};
    case ExactTextRole:
      return cell(index.row(), index.column());
    case TermRole:
      return entry.term;
    case Qt::CheckStateRole:
      if (index.column() == FileColumn) return entry.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    default:
      return {};
  }
}

bool ResultsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= m_announced || index.column() != FileColumn ||
      role != Qt::CheckStateRole)
    return false;
  setChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == FileColumn) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return header(section);
  return {};
}
