/*
 * Shortens the built-in product title for message boxes by cutting at its last blank.
 */
#include "base/AppTitle.h"

#include "BuildConfig.h"

namespace {
// Longest short title the message boxes show.
constexpr int maxShortTitle = 40;
}  // namespace

QString shortTitleOf(const QString& productTitle) {
  QString title = productTitle;
  // The test comes last, so one word goes even from a short title: "Deck Tool Pro" gives "Deck
  // Tool".
  do {
    const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
    if (blank < 0) break;
    title.truncate(blank);
  } while (title.size() > maxShortTitle);
  return title;
}

QString shortAppTitle() {
  return shortTitleOf(QString::fromUtf8(BuildConfig::productTitle));
}
