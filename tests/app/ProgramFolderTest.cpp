#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "InstallLayout.h"
#include "app/ProgramFolder.h"

TEST(ProgramFolder, BesideTheExecutableElseTheInstalledDataFolder) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString bin = root.filePath(QStringLiteral("bin"));
  const QString data = QDir::cleanPath(bin + u'/' + QString::fromUtf8(InstallLayout::dataFolderFromPrograms));
  ASSERT_TRUE(QDir().mkpath(bin));

  // Neither: the executable's folder, as in a build before the samples are written.
  EXPECT_EQ(programFolderFor(bin), bin);
  // Installed: bin/ holds programs only, the data folder the rest.
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/Samples")));
  EXPECT_EQ(programFolderFor(bin), data);
  // A Samples/ folder beside the executable (a build, or a copy kept together) wins.
  ASSERT_TRUE(QDir().mkpath(bin + QStringLiteral("/Samples")));
  EXPECT_EQ(programFolderFor(bin), bin);
}
