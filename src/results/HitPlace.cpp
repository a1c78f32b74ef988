/*
 * Turns a result row into a HitPlace; non-numeric slide text becomes slide 0.
 */
#include "results/HitPlace.h"

#include "results/ResultsModel.h"

HitPlace hitPlaceOf(const ResultRow& row) {
  HitPlace place;
  place.slide = row.slide.toInt();
  place.text = row.text;
  place.term = row.term;
  place.matchCase = row.matchCase;
  return place;
}
