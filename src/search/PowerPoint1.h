#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "base/MatchOptions.h"

class HostFactory;
class OccurrenceSink;
class Prompts;

// The per-presentation searches. Each walks one presentation through the host
// (create, attach, make visible, open, every top-level shape of every slide
// that carries text), hands every occurrence of a term to the sink, and quits
// the host. Every failure is reported through the procedure's error trap and
// the walk goes on; nothing is returned to the caller.
//
// Where a count cannot be read, the walk at that level has no bound and is
// skipped: no slide count ends the walk (the host is still quit), no shape
// count skips that slide. A repeat search that fails ends the occurrences of
// that shape (of that term, for the term-list search). So every failure is
// reported once and the procedure always ends with the host quit.
//
// Searching inside, each shape's inner texts (group members, table cells)
// come right after the shape's own occurrences, and the slide's notes after
// its last shape; they are read and searched with the statement numbers of
// the shape's own text.
struct SearchContext {
  HostFactory& hosts;
  Prompts& prompts;
  OccurrenceSink& sink;
  // How terms are matched (whether letter case must match); read afresh at
  // every find.
  std::function<MatchOptions()> matching;
  // Whether the texts inside shapes and the notes are searched too.
  bool inside = false;
};

// One term, passed as typed (not trimmed).
void PPTSearch(const SearchContext& context, const QString& path, const QString& term);
// Every term of the term list, in list order; each item is used whole.
void PPTSearchCombo(const SearchContext& context, const QString& path, const QStringList& terms);
