#include "results/ShownHit.h"

#include "results/ResultsModel.h"

ShownHit shownHitOf(const ResultRow& row) {
  ShownHit hit;
  hit.slide = row.slide.toInt();
  hit.text = row.text;
  hit.term = row.term;
  hit.options = row.options;
  hit.foundIn = row.foundIn;
  // A row that knows where its occurrence starts knows its place too.
  if (row.place.start > 0) {
    hit.known = true;
    hit.shape = row.place.shape;
    hit.where = row.place.where;
    hit.start = row.place.start - 1;
    hit.length = row.place.length;
  }
  return hit;
}
