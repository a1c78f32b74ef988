#include "results/gui/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool QtClipboard::clear() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->clear();
  return true;
}

bool QtClipboard::setText(const QString& text, int format) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  // Only plain text is ever placed; there is no other format to map here.
  if (format != 0) return false;
  clipboard->setText(text);
  return clipboard->text() == text;
}
