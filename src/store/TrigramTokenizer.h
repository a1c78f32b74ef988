#pragma once

struct sqlite3;

// The name the store's text index is made with.
inline constexpr const char* trigramTokenizerName = "deckscour_trigram";

// Registers the store's tokenizer on a connection: the trigrams (every three
// code points in a row) of a text, each code point folded as the search folds
// it (foldedCodePoint), as FTS5's own trigram tokenizer gives them except for
// that folding, and that a document gives each of its trigrams once. The index keeps no positions
// (detail=none), so repeats carry nothing, and a deck's text repeats most of its trigrams: not handing them
// to the index again makes filling it several times cheaper. False when FTS5 is missing.
bool registerTrigramTokenizer(sqlite3* db);
