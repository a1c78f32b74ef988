#pragma once

#include <QString>

#include "readers/Deck.h"

// Shows slides to the user: the slide viewer of the window. The built-in host
// counts as "running" while it shows something; quitting the host closes it.
class SlideShower {
 public:
  virtual ~SlideShower() = default;
  virtual bool isShowing() const = 0;
  virtual void show(const QString& path, const Deck& deck, int slide) = 0;
  virtual void close() = 0;
};
