/*
 * Runs the installed handler if there is one, otherwise Qt's event processing; the handler is kept
 * in a function-local static.
 */
#include "base/Yield.h"

#include <QCoreApplication>

namespace {
std::function<void()>& handler() {
  static std::function<void()> h;
  return h;
}
}  // namespace

void yieldToEvents() {
  if (handler())
    handler()();
  else
    QCoreApplication::processEvents();
}

void setYieldHandler(std::function<void()> h) {
  handler() = std::move(h);
}
