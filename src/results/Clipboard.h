#pragma once

#include <QString>

// The system clipboard as the copy of results uses it. Each operation answers
// whether it worked; the helpers below retry.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool clear() = 0;
  // format 0 is plain text; any other value names the clipboard format to use.
  virtual bool setText(const QString& text, int format) = 0;
};

// Another program may hold the clipboard for a moment; this many immediate
// attempts ride that out without noticeable delay.
inline constexpr int clipboardAttempts = 1000;

// Empties the clipboard, trying up to clipboardAttempts times; never fails towards the caller.
void ClearClipboard(Clipboard& clipboard);
// Puts the text on the clipboard, trying up to clipboardAttempts times; true
// when an attempt worked. Never fails towards the caller.
bool SetClipboardText(Clipboard& clipboard, const QString& text, int format);
