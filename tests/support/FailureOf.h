#pragma once

#include <QString>
#include <functional>

#include "base/Failure.h"

// The description of the Failure that `f` throws, or "(no failure)".
inline QString failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.description();
  }
  return QStringLiteral("(no failure)");
}
