#pragma once

#include <QString>

// What both programs print for --version and after a command-line mistake,
// worded as GNU tools word them, so help2man and users find what they expect.

// "deckscour-find (Deckscour) 1.0", then a line break.
QString versionText(const QString& program);
// "deckscour-find: <what is wrong>", then "Try 'deckscour-find --help'.", each
// on a line of its own.
QString usageErrorText(const QString& program, const QString& whatIsWrong);
