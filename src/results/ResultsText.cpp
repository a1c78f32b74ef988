#include "results/ResultsText.h"

#include <QSaveFile>
#include <array>
#include <optional>

#include "base/Failure.h"
#include "base/Yield.h"
#include "results/Clipboard.h"
#include "results/ResultsModel.h"

namespace {
const QLatin1Char tab('\t');
const QLatin1String lineEnd("\r\n");

// The list as listAsText makes it, one line (with its line end) at a time.
template <typename Line>
void forEachListLine(const ResultsModel& list, Line&& line) {
  QString text;
  for (int c = 0; c < ResultsModel::ColumnCount; ++c) {
    yieldToEvents();
    if (!list.cell(0, c).isEmpty()) text += ResultsModel::header(c) + tab;
  }
  text += lineEnd;
  line(text);
  const int rows = list.count();
  for (int r = 0; r < rows; ++r) {
    yieldToEvents();
    text.clear();
    for (int c = 0; c < ResultsModel::ColumnCount; ++c) {
      yieldToEvents();
      const QString cell = list.cell(r, c);
      if (!cell.isEmpty()) text += cell + tab;
    }
    text += lineEnd;
    line(text);
  }
}

// A file replaced by text written to it as it comes, in UTF-8: the text goes
// to a temporary file in the same folder that replaces the old file only on
// commit(), so a failure leaves the old file as it was. A large list is never
// held whole in memory.
class FileReplacement {
 public:
  explicit FileReplacement(const QString& fileName) : m_file(fileName) {
    if (!m_file.open(QIODevice::WriteOnly)) throw Failure(m_file.errorString());
  }
  void add(const QString& text) {
    m_pending += text.toUtf8();
    if (m_pending.size() >= writeAtBytes) writePending();
  }
  void commit() {
    writePending();
    if (!m_file.commit()) throw Failure(m_file.errorString());
  }

 private:
  static constexpr qsizetype writeAtBytes = 1 << 20;
  void writePending() {
    if (m_file.write(m_pending) != m_pending.size()) {
      const QString reason = m_file.errorString();
      m_file.cancelWriting();
      throw Failure(reason);
    }
    m_pending.clear();
  }

  QSaveFile m_file;
  QByteArray m_pending;
};
}  // namespace

QString listAsText(const ResultsModel& list) {
  QString text;
  forEachListLine(list, [&](const QString& line) { text += line; });
  return text;
}

void SaveListAsText(const ResultsModel& list, const QString& fileName) {
  // The file is opened once the header is made: a list without a first row
  // fails before any file is touched.
  std::optional<FileReplacement> file;
  forEachListLine(list, [&](const QString& line) {
    if (!file) file.emplace(fileName);
    file->add(line);
  });
  file->commit();
}

void WriteTextFile(const QString& text, const QString& fileName) {
  FileReplacement file(fileName);
  file.add(text);
  file.commit();
}

QString checkedRowsAsText(const ResultsModel& list) {
  std::array<qsizetype, ResultsModel::ColumnCount> widths{};
  for (int c = 0; c < ResultsModel::ColumnCount; ++c) {
    const int rows = list.count();
    for (int r = 0; r < rows; ++r) {
      yieldToEvents();
      widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], list.cell(r, c).size());
    }
  }
  QString text;
  const int rows = list.count();
  for (int r = 0; r < rows; ++r) {
    yieldToEvents();
    if (!list.isChecked(r)) continue;
    for (int c = 0; c < ResultsModel::ColumnCount; ++c) {
      yieldToEvents();
      const QString cell = list.cell(r, c);
      text += cell;
      const qsizetype pad = widths[static_cast<size_t>(c)] - cell.size();
      if (pad > 0) text += QString(pad, QLatin1Char(' '));
      text += tab;
    }
    text.chop(1);
    qsizetype keep = text.size();
    while (keep > 0 && text.at(keep - 1) == QLatin1Char(' ')) --keep;
    text.truncate(keep);
    text += lineEnd;
  }
  return text;
}

void CopyCheckedRowsToClipboard(const ResultsModel& list, Clipboard& clipboard) {
  if (list.count() == 0) return;
  const QString text = checkedRowsAsText(list);
  ClearClipboard(clipboard);
  SetClipboardText(clipboard, text, 0);
}
