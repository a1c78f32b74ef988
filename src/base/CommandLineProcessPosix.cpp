#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>

#include "base/CommandLineProcess.h"

void setUpCommandLineProcess() {
  // The zip library turns every entry's time stamp into local time as it opens
  // an archive; with TZ unset the C library checks the zone file again for each
  // one, which costs a system call per entry. Naming the default zone file
  // explicitly (same zone) lets it check once.
  if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
  // Output to a file or a pipe goes out in large writes: the C library's
  // buffer of one block (4 KB) costs a system call for every few dozen lines.
  // A terminal keeps its lines as they come.
  static char outBuffer[1 << 16];
  if (!::isatty(STDOUT_FILENO)) std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
}
