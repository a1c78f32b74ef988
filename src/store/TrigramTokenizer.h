#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

struct sqlite3;

// The name the store's text index is made with.
inline constexpr const char* trigramTokenizerName = "deckscour_trigram";

// White space breaks trigrams: one that holds a blank, a tab or a line end is
// not indexed. Such trigrams only tie one word to the next, they are about
// half of the different trigrams of a text, and the trigrams inside the words
// of a term pick its decks nearly as well.
constexpr bool breaksTrigrams(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r';
}

// Registers the store's tokenizer on a connection: the trigrams (every three
// code points in a row) of a text, each code point folded as the search folds
// it (foldedCodePoint), as FTS5's own trigram tokenizer gives them except for
// that folding, those white space breaks, and that a document gives each of
// its trigrams once. The index keeps no positions (detail=none), so repeats
// carry nothing, and a deck's text repeats most of its trigrams: not handing
// them to the index again makes filling it several times cheaper. False when
// FTS5 is missing.
bool registerTrigramTokenizer(sqlite3* db);

// Texts in UTF-8 with each code point folded as the search folds it, as the
// tokenizer folds them, for an index that keeps texts whole (the team store's);
// a NUL, which such an index cannot hold, becomes a line break.
QByteArray foldedIndexText(QByteArrayView utf8);
// The trigrams of a term the index keeps (none holding white space or a NUL),
// each folded and in UTF-8, each once.
std::vector<QByteArray> foldedTrigramsOf(const QString& term);
