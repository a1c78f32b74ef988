#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "writer/PresentationWriter.h"

// The sample presentations the build places in Samples/ beside the program:
// ordinary business decks in which the demonstration term "Training path"
// occurs in some shapes (titles, bullet lists, text boxes; also in a table
// cell and inside a group, where a search does not look), so a new user sees
// several kinds of hits at once. The same build always writes
// the same bytes. (src/writer/CMakeLists.txt lists the file names.)
std::vector<std::pair<QString, PresentationWriter::Description>> sampleDecks();

// Writes every sample deck into `folder`, creating it; throws Failure.
void writeSampleDecks(const QString& folder);
