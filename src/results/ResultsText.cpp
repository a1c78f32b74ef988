/*
 * Turns the results list into text for a file or the clipboard and delivers it there. Both
 * builders yield to the event loop between cells, so the list may change under them: they fix the
 * row count before a pass, and a row lost meanwhile makes cell() or isChecked() throw before
 * anything is written or copied.
 */
#include "results/ResultsText.h"

#include <QSaveFile>
#include <array>

#include "base/Failure.h"
#include "base/Yield.h"
#include "results/Clipboard.h"
#include "results/ResultsModel.h"

namespace {
const QLatin1Char tab('\t');
const QLatin1String lineEnd("\r\n");
}  // namespace

QString listAsText(const ResultsModel& list) {
  QString text;
  for (int c = 0; c < ResultsModel::ColumnCount; ++c) {
    yieldToEvents();
    if (!list.cell(0, c).isEmpty()) text += ResultsModel::header(c) + tab;
  }
  text += lineEnd;
  const int rows = list.count();
  for (int r = 0; r < rows; ++r) {
    yieldToEvents();
    for (int c = 0; c < ResultsModel::ColumnCount; ++c) {
      yieldToEvents();
      const QString cell = list.cell(r, c);
      if (!cell.isEmpty()) text += cell + tab;
    }
    text += lineEnd;
  }
  return text;
}

void SaveListAsText(const ResultsModel& list, const QString& fileName) {
  WriteTextFile(listAsText(list), fileName);
}

void WriteTextFile(const QString& text, const QString& fileName) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) throw Failure(file.errorString());
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size()) {
    // Taken before cancelWriting(), which sets an error of its own.
    const QString reason = file.errorString();
    file.cancelWriting();
    throw Failure(reason);
  }
  // Only here does the new text take the place of the old file.
  if (!file.commit()) throw Failure(file.errorString());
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
      // A row appended after the widths were measured can hold a wider cell; the pad is then
      // negative and left out.
      if (pad > 0) text += QString(pad, QLatin1Char(' '));
      text += tab;
    }
    text.chop(1);
    qsizetype keep = text.size();
    while (keep > 0 && text.at(keep - 1) == QLatin1Char(' ')) --keep;
    // Stops at the first character that is not a space, so the tab after an empty last cell's
    // neighbour stays: "a", "3" and an empty cell give "a", tab, "3", tab, apart from the padding.
    text.truncate(keep);
    text += lineEnd;
  }
  return text;
}

void CopyCheckedRowsToClipboard(const ResultsModel& list, Clipboard& clipboard) {
  if (list.count() == 0) return;
  // Built before the clipboard is emptied, so that a Failure thrown here leaves the old contents
  // in place.
  const QString text = checkedRowsAsText(list);
  ClearClipboard(clipboard);
  SetClipboardText(clipboard, text, 0);
}
