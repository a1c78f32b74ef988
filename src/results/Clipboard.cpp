/*
 * Repeats a clipboard operation at once until it returns true or the attempts run out; an attempt
 * that throws a std::exception counts as a failed one.
 */
#include "results/Clipboard.h"

#include <exception>

namespace {
template <typename F>
bool attempt(F&& operation) {
  for (int i = 0; i < clipboardAttempts; ++i) {
    try {
      if (operation()) return true;
    } catch (const std::exception&) {
      // not reported: try again
    }
  }
  return false;
}
}  // namespace

void ClearClipboard(Clipboard& clipboard) {
  attempt([&] { return clipboard.clear(); });
}

bool SetClipboardText(Clipboard& clipboard, const QString& text, int format) {
  return attempt([&] { return clipboard.setText(text, format); });
}
