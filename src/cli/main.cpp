// deckscour-find: the command-line front end. Links the core only, so it runs
// without a display.
#include <QCoreApplication>

#include "app/Yield.h"
#include "cli/FindCommand.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // No window to keep responsive while folders are walked.
  setYieldHandler([] {});
  FindCommand command(stdout, stderr);
  return command.run(app.arguments().mid(1));
}
