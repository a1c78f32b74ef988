#pragma once

#include <QString>
#include <QStringList>

// Real decks for the benchmark: every file of a folder (not its subfolders)
// copied `copies` times into `dir`, so that a search meets the mix of
// producers, sizes and damage of real archives at the scale of a large one.
// The copies are made again only when the folder or the count changed.
// Returns the copies, sorted; empty when the folder holds no files.
QStringList replicateRealDecks(const QString& source, int copies, const QString& dir);

// The copies that make about `files` files out of a folder of `count`.
int copiesFor(int files, int count);
