#pragma once

#include "results/Clipboard.h"

// The desktop clipboard, plain text only (format 0). A text counts as placed
// when the clipboard reads it back.
class QtClipboard : public Clipboard {
 public:
  bool clear() override;
  bool setText(const QString& text, int format) override;
};
