#pragma once

#include <QString>
#include <optional>

#include "host/PresentationHost.h"

// The host's text search: the first occurrence of `what` in `text` that starts
// after the 1-based position `after` (0 searches from the first character).
// Case-insensitive unless matchCase, by Unicode simple case folding, so that
// positions and lengths stay those of the text. An empty term finds nothing.
std::optional<PresentationHost::FoundRange> findInText(const QString& text, const QString& what,
                                                       bool matchCase, int after);
