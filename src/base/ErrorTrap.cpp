/*
 * Turns a caught exception into text and shows it as a warning that names the procedure and the
 * statement's number.
 */
#include "base/ErrorTrap.h"

#include "BuildConfig.h"

QString describeFailure(const std::exception& e) {
  // A Failure's own QString is used because its what() holds UTF-8, which the local 8-bit
  // conversion below could garble.
  if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->description();
  return QString::fromLocal8Bit(e.what());
}

QString errorReportText(const QString& description, const QString& procedureTag, int line) {
  // The tag brings its own trailing blank before "at line".
  return description + QStringLiteral("\r\n") + procedureTag + QStringLiteral("at line ") +
         QString::number(line) + QStringLiteral("\r\r") +
         QStringLiteral("Please email screenshot of this message to ") +
         QLatin1String(BuildConfig::supportEmail);
}

void ReportError(Prompts& prompts, const QString& procedureTag, const QString& description, int line) {
  prompts.message(errorReportText(description, procedureTag, line), QStringLiteral("Application Error"),
                  Prompts::Buttons::Ok, Prompts::Icon::Warning);
}
