#pragma once
// Running deckscour-find in a test: the built program, or its command in this
// process (where a test can make reads fail), with what each printed.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <string>

#include "base/FileAccess.h"
#include "cli/FindCommand.h"

struct FindOutcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

#ifdef DECKSCOUR_FIND_EXE
// The built program, in `workingDir` when one is given.
inline FindOutcome runFindProgram(const QStringList& arguments, const QString& workingDir = QString()) {
  QProcess process;
  if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
  process.start(QStringLiteral(DECKSCOUR_FIND_EXE), arguments);
  EXPECT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  return {process.exitCode(), process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}
#endif

// The command in this process, reading the files through `files`.
inline FindOutcome runFindCommand(FileAccess& files, const QStringList& arguments) {
  auto contentsOf = [](std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
    return s;
  };
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> err(std::tmpfile(), &std::fclose);
  FindOutcome o;
  o.exitCode = FindCommand(out.get(), err.get(), files).run(arguments);
  o.out = contentsOf(out.get());
  o.err = contentsOf(err.get());
  return o;
}
