#pragma once

#include <QString>
#include <vector>

#include "readers/SlideLook.h"

// What a paragraph's automatic number reads: `scheme` in the .pptx family's
// names ("arabicPeriod" 3 -> "3.", "romanUcParenR" 4 -> "IV)",
// "alphaLcParenBoth" 28 -> "(bb)", "circleNumDbPlain" 2 -> "②"). An unknown
// scheme counts as "arabicPeriod".
QString autoNumberText(const QString& scheme, int number);

// The number each paragraph of a text shows (0 for none), as the
// presentation application counts: paragraphs of one level with numbering
// count on from the first one's start value; a paragraph of a lower level,
// or one of the same level without numbering or with another scheme, starts
// that level's count again; deeper paragraphs in between do not; an empty
// paragraph shows no number and changes nothing.
std::vector<int> paragraphNumbers(const TextLook& text);
