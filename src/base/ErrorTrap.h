#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "base/Failure.h"
#include "base/Prompts.h"

// The report a trapped procedure shows for a failing statement.
QString errorReportText(const QString& description, const QString& procedureTag, int line);
void ReportError(Prompts& prompts, const QString& procedureTag, const QString& description, int line);

// The error trap of one procedure. Each numbered statement runs through it; a
// statement that throws is reported with the procedure's tag and its number,
// and the procedure goes on with the next statement.
class ErrorTrap {
 public:
  ErrorTrap(Prompts& prompts, QString procedureTag) : m_prompts(prompts), m_tag(std::move(procedureTag)) {}

  // Runs one statement; true when it completed.
  template <typename F>
  bool run(int line, F&& statement) {
    try {
      std::forward<F>(statement)();
      return true;
    } catch (const std::exception& e) {
      report(line, describeFailure(e));
      return false;
    }
  }

  // The test of a conditional: a failing test counts as true, so the
  // then-branch runs after the report.
  template <typename F>
  bool test(int line, F&& condition) {
    try {
      return static_cast<bool>(std::forward<F>(condition)());
    } catch (const std::exception& e) {
      report(line, describeFailure(e));
      return true;
    }
  }

  void report(int line, const QString& description) { ReportError(m_prompts, m_tag, description, line); }
  const QString& tag() const { return m_tag; }
  Prompts& prompts() const { return m_prompts; }

 private:
  Prompts& m_prompts;
  QString m_tag;
};

// The fixed procedure tags of the program's trapped procedures.
namespace ProcedureTag {
inline QString of(const char* object, const char* procedure, const char* project = "Deckscour") {
  return QStringLiteral("in %1%2.%3.%4 ")
      .arg(QLatin1String(project), QStringLiteral("2021/08/31"), QLatin1String(object),
           QLatin1String(procedure));
}
}  // namespace ProcedureTag
