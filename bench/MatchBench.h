#pragma once

#include <QString>
#include <QStringList>

// The matching options alone, in this process on one thread: every
// top-level text of the files, searched for the term plainly, as whole
// words, loosely and as a simple regular expression (a literal with a
// character class), each against the plain search. Prints its figures.
void matchOptionFigures(const QStringList& files, const QString& needle, int runs);

// The pattern the benchmark searches for as a simple regular expression: the
// needle with one letter made a class.
QString simplePatternOf(const QString& needle);
