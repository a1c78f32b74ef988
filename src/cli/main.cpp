// deckscour-find: the command-line front end. Links the core only, so it runs
// without a display.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "base/HeapTuning.h"
#include "base/Yield.h"
#include "cli/FindCommand.h"

int main(int argc, char** argv) {
  // The zip library turns every entry's time stamp into local time as it opens
  // an archive; with TZ unset the C library checks the zone file again for each
  // one, which costs a system call per entry. Naming the default zone file
  // explicitly (same zone) lets it check once.
  if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
  keepFreedHeapMemory();
  // Output to a file or a pipe goes out in large writes: the C library's
  // buffer of one block (4 KB) costs a system call for every few dozen lines.
  // A terminal keeps its lines as they come.
  static char outBuffer[1 << 16];
  if (!::isatty(STDOUT_FILENO)) std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
  QCoreApplication app(argc, argv);
  // The window's names: the same settings and the same deck store.
  QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
  QCoreApplication::setApplicationName(QStringLiteral("Deckscour"));
  // No window to keep responsive while folders are walked.
  setYieldHandler([] {});
  FindCommand command(stdout, stderr);
  return command.run(app.arguments().mid(1));
}
