/*
 * Tells whether a match stands alone by classifying the one character on each side of it; the
 * matched text itself is not examined.
 */
#include "base/WordBoundary.h"

#include <QChar>

bool isWordCharacter(char32_t c) {
  // ASCII is settled by ranges without a category lookup; the underscore must be named here, since
  // its category is not listed below.
  if (c < 0x80)
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
  switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return true;
    default:
      return false;
  }
}

bool isWholeWordAt(QStringView text, qsizetype start, qsizetype length) {
  if (start > 0) {
    char32_t before = text[start - 1].unicode();
    // Half a pair has a surrogate category and would pass for a boundary, so both units are joined
    // first.
    if (QChar::isLowSurrogate(before) && start > 1 && text[start - 2].isHighSurrogate())
      before = QChar::surrogateToUcs4(text[start - 2], text[start - 1]);
    if (isWordCharacter(before)) return false;
  }
  const qsizetype end = start + length;
  if (end < text.size()) {
    char32_t after = text[end].unicode();
    if (QChar::isHighSurrogate(after) && end + 1 < text.size() && text[end + 1].isLowSurrogate())
      after = QChar::surrogateToUcs4(text[end], text[end + 1]);
    if (isWordCharacter(after)) return false;
  }
  return true;
}
