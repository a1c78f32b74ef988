/*
 * Checks the text of an error report and how ErrorTrap runs the steps of a procedure. Each step is
 * a callable passed with its line number; a failure in it becomes one prompt carrying that number,
 * and control returns to the caller for the next step.
 */
#include <gtest/gtest.h>

#include "BuildConfig.h"
#include "base/ErrorTrap.h"
#include "support/FakePrompts.h"

TEST(ErrorTrap, ReportTextIsExact) {
  // The tag ends in a space because the report appends "at line" directly to it.
  const QString tag = QStringLiteral("in Deckscour2021/08/31.Form1.Form_Load ");
  const QString expected =
      QStringLiteral("Disk not ready\r\nin Deckscour2021/08/31.Form1.Form_Load at line 126\r\r") +
      QStringLiteral("Please email screenshot of this message to ") +
      QLatin1String(BuildConfig::supportEmail);
  EXPECT_EQ(errorReportText(QStringLiteral("Disk not ready"), tag, 126), expected);
  // An empty description still leaves its line break, so the report starts with one.
  EXPECT_TRUE(errorReportText(QString(), tag, 100)
                  .startsWith(QStringLiteral("\r\nin Deckscour2021/08/31.Form1.Form_Load at line 100\r\r")));
  EXPECT_EQ(ProcedureTag::of("Form1", "Form_Load"), tag);
  EXPECT_EQ(ProcedureTag::of("AddFolder", "GetSubDirectories2016", "VelmarTitle"),
            QStringLiteral("in VelmarTitle2021/08/31.AddFolder.GetSubDirectories2016 "));
}

TEST(ErrorTrap, EveryFailureIsReportedInOrderAndTheProcedureGoesOn) {
  FakePrompts prompts;
  ErrorTrap trap(prompts, ProcedureTag::of("Form1", "PushButton5_Click"));
  QStringList ran;
  trap.run(100, [&] { throw Failure(QStringLiteral("first")); });
  trap.run(102, [&] { ran << "102"; });
  // Exceptions other than Failure are trapped too, with what() as the description.
  trap.run(104, [&] { throw std::runtime_error("second"); });
  // A condition that throws counts as true, so the branch is taken after the report.
  if (trap.test(106, [&]() -> bool { throw Failure(QStringLiteral("third")); })) ran << "then-branch";
  if (trap.test(108, [] { return false; })) ran << "not run";
  EXPECT_EQ(ran, QStringList({"102", "then-branch"}));
  // Five steps ran and three threw, those at 100, 104 and 106; a condition that is merely false
  // reports nothing.
  ASSERT_EQ(prompts.calls.size(), 3u);
  for (const auto& c : prompts.calls) {
    EXPECT_EQ(c.title, QStringLiteral("Application Error"));
    EXPECT_EQ(c.icon, Prompts::Icon::Warning);
    EXPECT_EQ(c.buttons, Prompts::Buttons::Ok);
  }
  EXPECT_TRUE(prompts.calls[0].text.startsWith(
      "first\r\nin Deckscour2021/08/31.Form1.PushButton5_Click at line 100\r\r"));
  EXPECT_TRUE(prompts.calls[1].text.startsWith("second\r\n"));
  EXPECT_TRUE(prompts.calls[2].text.contains("at line 106\r\r"));
}
