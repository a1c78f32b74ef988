#pragma once

// What a command-line program sets up first, as its platform needs it
// (CommandLineProcessPosix.cpp, CommandLineProcessWindows.cpp): the local
// time zone looked up once, and standard output written in large blocks
// unless it is a terminal, byte for byte the same on every platform.
void setUpCommandLineProcess();
