#include "search/PowerPoint1.h"

#include <memory>
#include <optional>

#include "base/ErrorTrap.h"
#include "base/TermMatcher.h"
#include "host/PresentationHost.h"
#include "search/OccurrenceSink.h"

namespace {
// What a call on a host that was never obtained reports.
const char* const noHost = "Object variable or With block variable not set";

// Statement numbers of the occurrence loop, which differ between the two searches.
struct OccurrenceLines {
  int find;    // first search in the shape text
  int append;  // the row
  int repeat;  // search again after the occurrence
};

// One text to search: a shape's own text (found through the host), or a text
// inside a shape or in the notes (`where` says which).
struct SearchedText {
  int slide;
  int shape;
  const QString& text;
  const SlidePlace* where = nullptr;
};

// One search of one presentation: holds the host for the whole procedure and
// runs every numbered statement through the procedure's trap.
class PresentationWalk {
 public:
  PresentationWalk(const SearchContext& context, const char* procedure, QString path)
      : m_context(context),
        m_trap(context.prompts, ProcedureTag::of("PowerPoint1", procedure)),
        m_path(std::move(path)) {}

  // Statements 100 to 106: create, attach, make visible, open.
  void start() {
    std::unique_ptr<PresentationHost> created;
    m_trap.run(100, [&] { created = m_context.hosts.create(); });
    // Attaching does not depend on the creation: a host the user already
    // runs is attached to even when a new one could not be created.
    m_trap.run(102, [&] { m_host = attachToHost(m_context.hosts, std::move(created)); });
    m_trap.run(104, [&] { app().setVisible(true); });
    m_trap.run(106, [&] { app().open(m_path); });
  }

  // Statements 108 to 118 and the slide and shape loops: calls `search` for
  // every shape that has a non-empty text and, searching inside, for every
  // text inside a shape and in the notes.
  template <typename F>
  void eachText(F&& search) {
    int slides = 0;  // no usable count: no slides to walk
    m_trap.run(108, [&] { slides = app().slideCount(); });
    for (int i = 1; i <= slides; ++i) {
      int shapes = 0;  // no usable count: this slide is skipped
      m_trap.run(110, [&] { shapes = app().shapeCount(i); });
      for (int j = 1; j <= shapes; ++j) {
        ownText(i, j, search);
        if (m_context.inside) textsInside(i, j, search);
      }
      if (m_context.inside) textsInside(i, 0, search);
    }
  }

  // The occurrence loop: one occurrence after the other, forward and without
  // overlap, as TermMatcher::eachOccurrence walks a text, with the options
  // read at every find.
  void occurrences(const SearchedText& t, const QString& term, const OccurrenceLines& lines) {
    std::optional<PresentationHost::FoundRange> found;
    int after = 0;
    auto find = [&] {
      const MatchOptions options = m_context.matching();
      // Made again only when the options changed since the last find.
      if (!m_matcher || m_matcher->term() != term || m_matcher->options() != options)
        m_matcher.emplace(term, options);
      found = t.where ? m_matcher->findAfter(t.text, after) : app().find(t.slide, t.shape, *m_matcher, after);
    };
    m_trap.run(lines.find, find);
    // A host must find forward of `After`; one that does not would search forever.
    while (found && TermMatcher::isNext(*found, after)) {
      m_trap.run(lines.append, [&] {
        m_context.sink.found(Occurrence{m_path, t.slide, t.shape, t.text, t.where, found->start,
                                        found->length, term, m_matcher->options()});
      });
      const std::optional<int> again = TermMatcher::searchAgainAfter(t.text, *found);
      if (!again) return;
      after = *again;
      const bool repeated = m_trap.run(lines.repeat, find);
      if (!repeated) return;  // reported; the occurrences of this shape end here
    }
  }

  void quit(int line) {
    m_trap.run(line, [&] { app().quit(); });
  }

 private:
  PresentationHost& app() {
    if (!m_host) throw Failure(QString::fromLatin1(noHost));
    return *m_host;
  }

  template <typename F>
  void ownText(int slide, int shape, F&& search) {
    // A failing test counts as true: the shape is taken as having a text frame.
    if (!m_trap.test(112, [&] { return app().hasTextFrame(slide, shape); })) return;
    std::optional<QString> text;
    m_trap.run(114, [&] { text = app().textRange(slide, shape); });
    if (!text) return;            // 116
    if (text->isEmpty()) return;  // 118
    search(SearchedText{slide, shape, *text});
  }

  template <typename F>
  void textsInside(int slide, int shape, F&& search) {
    std::vector<PresentationHost::InsideText> inside;
    m_trap.run(114, [&] { inside = app().textsInside(slide, shape); });
    for (const PresentationHost::InsideText& t : inside)
      if (!t.text.isEmpty()) search(SearchedText{slide, shape, t.text, &t.where});
  }

  const SearchContext& m_context;
  ErrorTrap m_trap;
  QString m_path;
  std::unique_ptr<PresentationHost> m_host;
  std::optional<TermMatcher> m_matcher;  // the term of the last find, under its options
};
}  // namespace

void PPTSearch(const SearchContext& context, const QString& path, const QString& term) {
  PresentationWalk walk(context, "PPTSearch", path);
  walk.start();
  walk.eachText([&](const SearchedText& text) {
    walk.occurrences(text, term, OccurrenceLines{120, 126, 134});
  });
  walk.quit(140);
}

void PPTSearchCombo(const SearchContext& context, const QString& path, const QStringList& terms) {
  PresentationWalk walk(context, "PPTSearchCombo", path);
  walk.start();
  walk.eachText([&](const SearchedText& text) {
    if (terms.isEmpty()) return;           // 120
    const qsizetype count = terms.size();  // 122
    for (qsizetype k = 0; k < count; ++k) walk.occurrences(text, terms[k], OccurrenceLines{126, 132, 140});
  });
  walk.quit(148);
}
