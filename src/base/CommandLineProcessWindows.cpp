#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "base/CommandLineProcess.h"

void setUpCommandLineProcess() {
  // The lines end in LF as on Linux, and UTF-8 goes out as it is: the C
  // library adds no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Output to a file or a pipe goes out in large writes; a console keeps its lines as they come.
  static char outBuffer[1 << 16];
  if (!_isatty(_fileno(stdout))) std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
}
