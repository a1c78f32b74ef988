// deckscour-find: the command-line front end. Links the core only, so it runs
// without a display.
#include <QCoreApplication>

#include "cli/FindCommand.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  FindCommand command(stdout, stderr);
  return command.run(app.arguments().mid(1));
}
