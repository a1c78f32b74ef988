#pragma once

#include <QByteArrayView>
#include <QString>
#include <vector>

#include "readers/ByteSource.h"
#include "readers/Deck.h"

// What the .pptx reader knows beyond the deck: the placeholder kind of every
// top-level shape as the file names it ("title", "body", "dt", "ftr",
// "sldNum", ...; "obj" for a placeholder without a type; empty for shapes that
// are no placeholders), slide by slide and shape by shape like deck.slides.
struct OoxmlDeck {
  Deck deck;
  std::vector<std::vector<QString>> placeholders;
};

// readOoxmlPresentation, with the placeholder kinds. Throws Failure.
OoxmlDeck readOoxmlDeck(const ByteSource& file, ReadDetail detail = ReadDetail::WithBoxes);
