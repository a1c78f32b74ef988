#pragma once

#include <QString>
#include <vector>

#include "search/OccurrenceSink.h"

// An occurrence sink that keeps what it is handed as rows, the way the
// results list keeps them (file, slide number as text, whole text), with the
// rest of each occurrence for tests that look at it.
class RecordingSink : public OccurrenceSink {
 public:
  struct Row {
    QString file;
    int slide = 0;
    int shape = 0;
    QString text;
    QString where;  // the place's name, empty for a shape's own text
    int start = 0;
    int length = 0;
    QString term;
    bool matchCase = false;
  };

  void found(const Occurrence& o) override {
    rows.push_back(Row{o.path, o.slide, o.shape, o.text, o.where ? o.where->name() : QString(), o.start,
                       o.length, o.term, o.options.matchCase});
  }

  int count() const { return static_cast<int>(rows.size()); }
  const Row& row(int r) const { return rows.at(static_cast<size_t>(r)); }
  // Columns as the results list shows them: 0 file, 1 slide, 2 text.
  QString cell(int r, int column) const {
    const Row& x = row(r);
    return column == 0 ? x.file : column == 1 ? QString::number(x.slide) : x.text;
  }
  // A row left from an earlier run.
  void append(const QString& file, int slide, const QString& text) {
    rows.push_back(Row{file, slide, 0, text, QString(), 0, 0, QString(), false});
  }
  void clear() { rows.clear(); }

  std::vector<Row> rows;
};
