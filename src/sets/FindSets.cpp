/*
 * Turns a term list into one string and back, in order.
 */
#include "sets/FindSets.h"

namespace FindSets {

QString encode(const QStringList& entries) {
  QString stored;
  for (const QString& entry : entries) stored += QLatin1String(separator) + entry;
  return stored;
}

QStringList decode(const QString& stored) {
  // "::a" splits into "" and "a"; the empty piece is dropped.
  return stored.split(QLatin1String(separator), Qt::SkipEmptyParts);
}

}  // namespace FindSets
