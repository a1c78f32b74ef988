#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "base/TermMatcher.h"
#include "readers/Deck.h"

class OccurrenceSink;

// Every occurrence of the terms in a deck already read, handed to the sink in
// the order the window's search lists them: by slide; on a slide by top-level
// shape (those with a non-empty text in a text frame), each shape's texts
// inside it right after its own text, and the notes after the last shape; in
// a text by term, in the order given, and then by position. With `inside`
// false only the shapes' own texts are searched. Nothing is reported: a deck
// in memory cannot fail to be walked; what the sink throws goes to the caller.
void searchDeck(const Deck& deck, const QString& path, const std::vector<TermMatcher>& terms, bool inside,
                OccurrenceSink& sink);

// The terms made ready under the same options, in the order given.
std::vector<TermMatcher> termMatchers(const QStringList& terms, const MatchOptions& options);
