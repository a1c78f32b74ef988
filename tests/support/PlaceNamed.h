#pragma once

#include <QString>
#include <stdexcept>

#include "readers/SlidePlace.h"

// The place a test names as the rows and the JSON write it ("group 2.1",
// "table r2c3", "notes"; empty for the shape itself).
inline SlidePlace placeNamed(const QString& name) {
  const std::optional<SlidePlace> place = SlidePlace::fromName(name);
  if (!place) throw std::invalid_argument("no place is named " + name.toStdString());
  return *place;
}
