// Files that another program changes while they are read, and reads that
// fail: each gives its file one clear failure, never a signal and never a
// deck read from two versions of the file. Large files are read part by part
// (their media never), small ones whole; both ways read as bytes in memory do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <random>

#include "BinaryPresentationBuilder.h"
#include "OdfPresentationBuilder.h"
#include "base/Failure.h"
#include "readers/PresentationReader.h"
#include "support/FailingFiles.h"
#include "support/FailureOf.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;
using Fault = FailingFiles::Fault;

// Above the size up to which files are read whole, so that such a deck is read part by part.
constexpr qsizetype largeMediaBytes = 4 * readWholeUpTo;

std::string textsOf(const Deck& deck) {
  std::string out;
  for (const Slide& slide : deck.slides) {
    out += "slide\n";
    for (const Shape& s : slide.shapes)
      out += std::to_string(s.hasTextFrame) + " " + s.text.toStdString() + "\n";
  }
  return out;
}

W::Description twoSlides() {
  W::Description d;
  d.slides.push_back({{W::Item::textBox(QStringLiteral("first")), W::Item::picture()}, {}});
  d.slides.push_back({{W::Item::textBox(QStringLiteral("second"))}, {}});
  return d;
}

// A .pptx; `large` adds media that make it larger than files read whole.
QByteArray pptx(bool large) {
  W::Description d = twoSlides();
  if (large) {
    d.storeUncompressed = true;  // the media as they are, so that the file is that large
    d.partOverrides[QStringLiteral("ppt/media/video1.bin")] = QByteArray(largeMediaBytes, 'v');
  }
  return W::write(d);
}

// The same package with an archive comment, which the zip library reads rather than the zip layer itself.
QByteArray withComment(QByteArray zip) {
  const QByteArray comment("written by a test");
  qToLittleEndian<quint16>(quint16(comment.size()), zip.data() + zip.size() - 2);
  return zip + comment;
}

QByteArray largePpt() {
  const BinaryPresentationStreams streams =
      buildBinaryPresentationStreams(DeckDescription{{DescribedSlide{{textBox({"first"})}}}});
  return buildCompoundFile({{QStringLiteral("Current User"), streams.currentUser},
                            {QStringLiteral("PowerPoint Document"), streams.document},
                            {QStringLiteral("Pictures"), QByteArray(largeMediaBytes, 'p')}});
}

QByteArray largeOdp() {
  // Media bytes that do not deflate to less.
  QByteArray movie(largeMediaBytes, Qt::Uninitialized);
  std::mt19937 random(1);
  for (char& c : movie) c = static_cast<char>(random());
  const DeckDescription deck{{DescribedSlide{{textBox({"first"})}}}};
  return buildZip({{"mimetype", "application/vnd.oasis.opendocument.presentation"},
                   {"content.xml", odfContentXml(deck)},
                   {"Pictures/movie.bin", movie}});
}

class ChangingFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

  // Writes a file dated in the past, so that a change now shows in its time stamps.
  QString write(const char* name, const QByteArray& bytes) {
    const QString path = m_dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const timespec past[2] = {{1262304000, 0}, {1262304000, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), past, 0), 0);
    return path;
  }
  static void resize(const QString& path, qint64 size) { QFile(path).resize(size); }
  static void append(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::Append)) f.write(bytes);
  }
  // The same number of bytes, others.
  static void overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::ReadWrite) && f.seek(at)) f.write(bytes);
  }

  QTemporaryDir m_dir;
  FailingFiles m_files;
};

TEST_F(ChangingFile, LargeFilesReadPartByPartAsInMemory) {
  for (const auto& [name, bytes] : std::vector<std::pair<const char*, QByteArray>>{
           {"large.pptx", pptx(true)}, {"large.ppt", largePpt()}, {"large.odp", largeOdp()}}) {
    const QString path = write(name, bytes);
    ASSERT_GT(bytes.size(), largeMediaBytes);
    const Deck fromFile = readPresentationFile(path, ReadDetail::Deep, m_files);
    EXPECT_EQ(textsOf(fromFile), textsOf(readPresentationBytes(bytes, ReadDetail::Deep))) << name;
    EXPECT_NE(textsOf(fromFile).find("first"), std::string::npos) << name;
    EXPECT_LT(m_files.readsOf(path), 100) << name << ": read in parts, not sector by sector";
  }
}

TEST_F(ChangingFile, ShortAndFailingReadsFailThatFile) {
  struct Case {
    const char* name;
    bool large;
    int nth;  // the read that goes wrong: 1 the first (of a large file: its end records)
    Fault fault;
    const char* expected;
  };
  const Case cases[] = {
      {"small, first read short", false, 1, Fault::Short, "The file changed while it was read"},
      {"small, first read fails", false, 1, Fault::Error, "Input/output error"},
      {"large, directory short", true, 2, Fault::Short, "The file changed while it was read"},
      {"large, an entry short", true, 5, Fault::Short, "The file changed while it was read"},
      {"large, an entry fails", true, 5, Fault::Error, "Input/output error"},
      {"large, through the zip library, an entry short", true, 5, Fault::Short,
       "The file changed while it was read"},
      {"large, through the zip library, an entry fails", true, 5, Fault::Error, "Input/output error"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const bool library = std::string_view(c.name).find("zip library") != std::string_view::npos;
    const QString path = write(qPrintable(QStringLiteral("%1.pptx").arg(++n)),
                               library ? withComment(pptx(true)) : pptx(c.large));
    m_files.failRead(path, c.nth, c.fault);
    EXPECT_EQ(failureOf([&] { readPresentationFile(path, ReadDetail::TextOnly, m_files); }), c.expected)
        << c.name;
  }
}

TEST_F(ChangingFile, AnotherProgramChangingTheFileMidwayFailsIt) {
  struct Case {
    const char* name;
    QByteArray bytes;
    int after;  // the read after which the file changes
    std::function<void(const QString&)> change;
  };
  const Case cases[] = {
      {"large .pptx cut to 10,000 bytes", pptx(true), 1, [](const QString& p) { resize(p, 10000); }},
      {"large .pptx grown", pptx(true), 3, [](const QString& p) { append(p, "more"); }},
      {"large .pptx rewritten in place", pptx(true), 3,
       [](const QString& p) { overwrite(p, 100, QByteArray(64, 'x')); }},
      {"large .pptx the zip library reads, cut short", withComment(pptx(true)), 2,
       [](const QString& p) { resize(p, 10000); }},
      {"large .ppt cut short", largePpt(), 1, [](const QString& p) { resize(p, 10000); }},
      {"large .odp cut short", largeOdp(), 1, [](const QString& p) { resize(p, 10000); }},
      {"small .pptx grown", pptx(false), 1, [](const QString& p) { append(p, "more"); }},
      {"small .pptx rewritten in place", pptx(false), 1,
       [](const QString& p) { overwrite(p, 100, QByteArray(64, 'x')); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString path = write(qPrintable(QStringLiteral("changed%1").arg(++n)), c.bytes);
    m_files.afterRead(path, c.after, [&] { c.change(path); });
    EXPECT_EQ(failureOf([&] { readPresentationFile(path, ReadDetail::WithBoxes, m_files); }),
              "The file changed while it was read")
        << c.name;
  }
}

}  // namespace
