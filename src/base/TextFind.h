#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Where a find found its term: 1-based position and length in UTF-16 code
// units of the searched text.
struct FoundRange {
  int start = 0;
  int length = 0;
};

// The host's text search: the first occurrence of `what` in `text` that starts
// after the 1-based position `after` (0 searches from the first character).
// Case-insensitive unless matchCase, by Unicode simple case folding, so that
// positions and lengths stay those of the text. An empty term finds nothing.
std::optional<FoundRange> findInText(const QString& text, const QString& what, bool matchCase, int after);

// Whether every code unit of `s` is ASCII: eight at a time.
bool isAsciiText(QStringView s);

// A quick look at the UTF-8 of a text for whether findInText could find any
// of a search's terms in it, without making the text a QString: false only
// when it certainly finds none. Texts are decided exactly when every term is
// ASCII, except that a text beyond ASCII may hold a term with k or s when
// case is ignored (two characters beyond ASCII fold to those).
class TermPrefilter {
 public:
  TermPrefilter(const QStringList& terms, bool matchCase);
  bool mayHold(QByteArrayView utf8) const;

  // The same look over many texts kept in one run of bytes (with whatever
  // lies between them): the run is scanned once, then each text is asked
  // about as a view into it, in the order they lie in the run. A term found
  // across two texts holds for neither.
  class Run {
   public:
    Run(const TermPrefilter& filter, QByteArrayView bytes);
    bool mayHold(QByteArrayView utf8);

   private:
    struct Found {
      const char* start;
      const char* end;
    };
    const TermPrefilter& m_filter;
    std::vector<Found> m_found;  // every occurrence of a term in the run, by start
    std::size_t m_next = 0;      // the first occurrence not before the text asked about last
  };

 private:
  std::vector<QByteArray> m_terms;  // ASCII, lower-cased unless m_matchCase; empty terms left out
  bool m_matchCase = false;
  bool m_decides = true;               // false when a term is not ASCII: every text may hold it
  bool m_beyondAsciiMayMatch = false;  // a text beyond ASCII may hold a term
};
