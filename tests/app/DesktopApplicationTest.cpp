#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/DesktopApplication.h"

namespace {
// PATH holding only a folder with an xdg-mime that answers `answer` (and the shell it runs in).
struct FakeXdgMime {
  explicit FakeXdgMime(const QByteArray& script) : saved(qgetenv("PATH")) {
    if (!script.isEmpty()) {
      QFile tool(folder.filePath(QStringLiteral("xdg-mime")));
      EXPECT_TRUE(tool.open(QIODevice::WriteOnly));
      tool.write("#!/bin/sh\n" + script);
      tool.close();
      tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", QFile::encodeName(folder.path()));
  }
  ~FakeXdgMime() { qputenv("PATH", saved); }
  QTemporaryDir folder;
  QByteArray saved;
};
}  // namespace

TEST(DesktopApplication, TheDesktopsAnswerSaysWhetherAFileHasAnApplication) {
  struct Case {
    const char* what;
    QByteArray script;
    bool has;
  };
  const Case cases[] = {
      {"an application is set", "echo libreoffice-impress.desktop\n", true},
      {"none is set: an empty answer", "exit 0\n", false},
      {"the tool fails: left to the desktop", "exit 3\n", true},
      {"no tool to ask: left to the desktop", {}, true},
  };
  for (const Case& c : cases) {
    FakeXdgMime tool(c.script);
    EXPECT_EQ(desktopHasApplicationFor(QStringLiteral("/decks/a.pptx")), c.has) << c.what;
  }
}
