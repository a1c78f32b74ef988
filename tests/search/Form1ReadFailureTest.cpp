// The window's search run over real files, one of which another program cuts
// short while it is read, or whose reads fail: that file is reported, by its
// name, as any unreadable file is, the run goes on with the next one, and the
// rows of the others stay.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/Form1.h"
#include "host/BuiltInHost.h"
#include "readers/PresentationReader.h"
#include "results/ResultsModel.h"
#include "support/FailingFiles.h"
#include "support/FakePrompts.h"
#include "support/TempSettings.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

// Files read through the failing file access, with the host's cache and read-ahead.
struct FailingHosts : BuiltInHostFactory {
  FailingFiles files;
  FailingHosts() : BuiltInHostFactory(nullptr, files) {}
};

QString writeDeck(const QTemporaryDir& dir, const char* name, const QString& text, qsizetype mediaBytes = 0) {
  W::Description d;
  d.slides.push_back({{W::Item::textBox(text)}, {}});
  if (mediaBytes > 0) {
    d.storeUncompressed = true;
    d.partOverrides[QStringLiteral("ppt/media/image1.bin")] = QByteArray(mediaBytes, 'i');
  }
  const QString path = dir.filePath(QString::fromLatin1(name));
  W::save(d, path);
  return path;
}

class Form1ReadFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_paths = {writeDeck(m_dir, "a.pptx", QStringLiteral("alpha one")),
               // Larger than files read whole: read part by part, as the 50 MB decks of a shared folder are.
               writeDeck(m_dir, "b.pptx", QStringLiteral("alpha two"), 4 * readWholeUpTo),
               writeDeck(m_dir, "c.pptx", QStringLiteral("alpha three"))};
    for (const QString& p : m_paths) form.presentationList().append(p);
    form.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("alpha"));
  }
  void clickStart() {
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("PushButton7")), Qt::LeftButton);
  }
  QStringList rowFiles() {
    form.resultsModel().flush();
    QStringList files;
    for (int r = 0; r < form.resultsModel().count(); ++r) files << form.resultsModel().row(r).file;
    return files;
  }

  QTemporaryDir m_dir;
  QStringList m_paths;
  FakePrompts prompts;
  TempSettings settings;
  FailingHosts hosts;
  Form1 form{Form1Services{prompts, *settings, hosts, QString(), [] { return 1; },
                           [](const QUrl&) { return true; }}};
};

TEST_F(Form1ReadFailure, AFileCutShortWhileReadIsReportedAndTheRunGoesOn) {
  hosts.files.afterRead(m_paths[1], 1, [&] { QFile(m_paths[1]).resize(10000); });
  clickStart();
  EXPECT_EQ(rowFiles(), QStringList({m_paths[0], m_paths[2]}));
  const QStringList reports = prompts.errorReports();
  ASSERT_FALSE(reports.isEmpty());
  // The file changed while it was read; when it was read ahead, it is read
  // again when opened, and then it is a cut-off zip archive.
  const QString description = reports[0].section(QStringLiteral("\r\n"), 0, 0);
  EXPECT_TRUE(description == "b.pptx: The file changed while it was read" ||
              description ==
                  "b.pptx: The file is not a zip package, or it is truncated (its zip directory is missing)")
      << description.toStdString();
  EXPECT_EQ(prompts.messages().last(), "Done.");
}

TEST_F(Form1ReadFailure, AReadThatFailsMidwayIsReportedWithItsDescription) {
  hosts.files.failRead(m_paths[1], 3, FailingFiles::Fault::Error);
  clickStart();
  EXPECT_EQ(rowFiles(), QStringList({m_paths[0], m_paths[2]}));
  const QStringList reports = prompts.errorReports();
  ASSERT_FALSE(reports.isEmpty());
  EXPECT_TRUE(reports[0].startsWith("b.pptx: Input/output error\r\n")) << reports[0].toStdString();
  EXPECT_EQ(prompts.messages().last(), "Done.");
}

}  // namespace
