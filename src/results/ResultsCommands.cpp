/*
 * Carries out the commands on the results list: opening the selected row's file at its slide,
 * saving the list as text, copying rows and clearing the list. Each command makes its own
 * ErrorTrap and hands it numbered steps as lambdas, in order. What one step produces for a later
 * one is held in locals captured by reference, and the two helpers refuse bad input by throwing
 * Failure inside a step.
 */
#include "results/ResultsCommands.h"

#include <limits>
#include <memory>

#include "base/AppTitle.h"
#include "base/ErrorTrap.h"
#include "base/MousePointer.h"
#include "host/PresentationHost.h"
#include "results/ResultsModel.h"
#include "results/ResultsText.h"

namespace {

// The selected row, as a failure when there is none.
const ResultRow& selectedRow(const ResultsModel& results) {
  const int selected = results.selectedRow();
  if (selected < 0) throw Failure(QStringLiteral("Object variable or With block variable not set"));
  return results.row(selected);
}

// A slide number as a 32-bit integer, the way the list holds it (decimal text).
int slideNumberOf(const QString& text) {
  bool ok = false;
  // Parsed as 64 bits first, so that a number too large for int is told apart from text that is no
  // number: "3000000000" gives Overflow, "abc" or empty text gives Type mismatch.
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) throw Failure(QStringLiteral("Type mismatch"));
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    throw Failure(QStringLiteral("Overflow"));
  return static_cast<int>(n);
}
}  // namespace

void openSelectedResult(HostFactory& hosts, Prompts& prompts, const ResultsModel& results) {
  ErrorTrap trap(prompts, ProcedureTag::of("Form1", "PushButton2_Click"));
  std::unique_ptr<PresentationHost> created;
  std::unique_ptr<PresentationHost> host;
  // host stays null until step 102 assigns it, so later steps reach it through this check, which
  // throws Failure instead of dereferencing null.
  auto app = [&]() -> PresentationHost& {
    if (!host) throw Failure(QStringLiteral("Object variable or With block variable not set"));
    return *host;
  };
  trap.run(100, [&] { created = hosts.create(); });
  trap.run(102, [&] { host = attachToHost(hosts, std::move(created)); });
  trap.run(104, [&] { app().setVisible(true); });
  // The row is looked up inside the step, so a missing selection throws here, after step 104.
  trap.run(106, [&] { app().open(selectedRow(results).file); });
  int slide = 0;
  trap.run(108, [&] { slide = slideNumberOf(selectedRow(results).slide); });
  trap.run(110, [&] { app().selectSlide(slide); });
  // The host object is released here; what it shows stays open.
}

void saveResults(Prompts& prompts, const ResultsModel& results,
                 const std::function<void(int)>& setMousePointer) {
  ErrorTrap trap(prompts, ProcedureTag::of("Form1", "PushButton5_Click"));
  QString fileName;
  // The dialog never asks before replacing a file and adds no extension.
  trap.run(112, [&] {
    fileName = prompts.saveFile(QStringLiteral("Save List"),
                                QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|"));
  });
  // An empty name ends the command before the pointer changes or anything is saved.
  if (trap.test(116, [&] { return fileName.isEmpty(); })) return;
  trap.run(118, [&] { setMousePointer(MousePointer::Hourglass); });
  trap.run(120, [&] { SaveListAsText(results, fileName); });
  trap.run(122, [&] { setMousePointer(MousePointer::Default); });
}

void copyResults(Prompts& prompts, const ResultsModel& results, Clipboard& clipboard) {
  ErrorTrap trap(prompts, ProcedureTag::of("Form1", "PushButton10_Click"));
  trap.run(106, [&] { CopyCheckedRowsToClipboard(results, clipboard); });
  trap.run(108, [&] {
    prompts.message(
        QStringLiteral("Results have been copied to the clipboard.") + QStringLiteral("\r\r") +
            QStringLiteral("Click a text area where you normally type and press Ctrl+V to paste the "
                           "clipboard."),
        shortAppTitle());
  });
}

void clearResults(Prompts& prompts, ResultsModel& results) {
  ErrorTrap trap(prompts, ProcedureTag::of("Form1", "PushButton8_Click"));
  trap.run(100, [&] { results.clear(); });
}
