#pragma once

#include <QStringView>

// Word characters as a whole-word search sees them: letters, decimal digits,
// combining marks and the underscore, by Unicode category.
bool isWordCharacter(char32_t c);

// Whether the `length` code units from `start` (0-based) of `text` stand as a
// whole word: the characters just before and just after them, if any, are not
// word characters. Surrogate pairs are read as the characters they make.
bool isWholeWordAt(QStringView text, qsizetype start, qsizetype length);
