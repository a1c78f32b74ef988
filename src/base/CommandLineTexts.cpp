/*
 * Fills the fixed version and usage-error texts.
 */
#include "base/CommandLineTexts.h"

#include "BuildConfig.h"

QString versionText(const QString& program) {
  return QStringLiteral("%1 (%2) %3\n")
      .arg(program, QString::fromUtf8(BuildConfig::productTitle), QString::fromUtf8(BuildConfig::version));
}

QString usageErrorText(const QString& program, const QString& whatIsWrong) {
  // Filling both at once keeps a "%1" typed in an option as it is.
  return QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, whatIsWrong);
}
