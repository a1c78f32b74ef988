#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "base/MatchOptions.h"

// What every occurrence of a term under `options` holds as it stands in the
// text, for quick looks and indexes that pass over texts without it: the
// term itself for a plain or whole-word search; for a regular expression, the
// longest run of literal characters that every match must contain; none when
// nothing can be said (loose matching, where the text may hold other
// characters than the term; a pattern without such a run). Compared as the
// search compares: without regard to case unless case is to match.
std::optional<QString> requiredLiteral(const QString& term, const MatchOptions& options);

// The required literals of a search's terms, one per term, or none when one
// of them has none: then every text may hold an occurrence.
std::optional<QStringList> requiredLiterals(const QStringList& terms, const MatchOptions& options);
