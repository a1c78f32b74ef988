// deckscour-find: the command-line front end. Links the core only, so it runs
// without a display.
#include <QCoreApplication>
#include <cstdio>

#include "base/CommandLineProcess.h"
#include "base/HeapTuning.h"
#include "base/Yield.h"
#include "cli/FindCommand.h"

int main(int argc, char** argv) {
  setUpCommandLineProcess();
  keepFreedHeapMemory();
  QCoreApplication app(argc, argv);
  // The window's names: the same settings and the same deck store.
  QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
  QCoreApplication::setApplicationName(QStringLiteral("Deckscour"));
  // No window to keep responsive while folders are walked.
  setYieldHandler([] {});
  FindCommand command(stdout, stderr);
  return command.run(app.arguments().mid(1));
}
