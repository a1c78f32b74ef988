#pragma once

#include <QFileInfoList>
#include <QString>
#include <QStringList>

// Real decks for the benchmark: the given files (every file of a folder, and
// decks made to stand for a kind) copied `copies` times into `dir`, so that a
// search meets the mix of producers, sizes and damage of real archives at the
// scale of a large one. The copies are made again only when the files or the
// count changed. Returns the copies, sorted; empty when there are no files.
QStringList replicateRealDecks(const QFileInfoList& files, int copies, const QString& dir);

// The copies that make about `files` files out of a folder of `count`.
int copiesFor(int files, int count);
