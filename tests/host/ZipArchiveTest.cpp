// The zip layer reads plain packages itself and hands anything else to the
// zip library, each from bytes in memory or part by part from a file: every
// way gives the same parts and the same failures.
#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <QtEndian>
#include <memory>

#include "base/Failure.h"
#include "base/FileAccess.h"
#include "readers/zip/ZipArchive.h"
#include "support/FailureOf.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

// The same package with an archive comment, which only the library path reads.
QByteArray withComment(QByteArray zip) {
  const QByteArray comment("written by a test");
  qToLittleEndian<quint16>(quint16(comment.size()), zip.data() + zip.size() - 2);
  return zip + comment;
}

// Bytes as a file holds them, read part by part as large files are.
class OnDisk {
 public:
  explicit OnDisk(const QByteArray& bytes) {
    EXPECT_TRUE(m_file.open());
    m_file.write(bytes);
    m_file.flush();
    m_opened = systemFiles().open(m_file.fileName());
  }
  ByteSource source() const { return ByteSource(*m_opened, m_file.size()); }

 private:
  QTemporaryFile m_file;
  std::unique_ptr<OpenedFile> m_opened;
};

qsizetype centralRecordOf(const QByteArray& zip, const QByteArray& name) {
  for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4))
    if (zip.mid(at + 46, qFromLittleEndian<quint16>(zip.constData() + at + 28)) == name) return at;
  return -1;
}

// The package with `extra` bytes of extra field in the local header of one
// entry (the central directory's record of it has none), which the zip
// layer cannot guess from the directory.
QByteArray withLocalExtra(QByteArray zip, const QByteArray& name, int extra) {
  const qsizetype central = centralRecordOf(zip, name);
  const quint32 local = qFromLittleEndian<quint32>(zip.constData() + central + 42);
  const quint16 nameLength = qFromLittleEndian<quint16>(zip.constData() + local + 26);
  const quint16 oldExtra = qFromLittleEndian<quint16>(zip.constData() + local + 28);
  qToLittleEndian<quint16>(quint16(oldExtra + extra), zip.data() + local + 28);
  // An unknown extra field: its id and length, then its bytes.
  QByteArray field(4, '\0');
  qToLittleEndian<quint16>(0xCAFE, field.data());
  qToLittleEndian<quint16>(quint16(extra - 4), field.data() + 2);
  field += QByteArray(extra - 4, 'x');
  zip.insert(local + 30 + nameLength + oldExtra, field);
  for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
    const quint32 offset = qFromLittleEndian<quint32>(zip.constData() + at + 42);
    if (offset > local) qToLittleEndian<quint32>(offset + extra, zip.data() + at + 42);
  }
  const qsizetype end = zip.lastIndexOf("PK\x05\x06");
  qToLittleEndian<quint32>(qFromLittleEndian<quint32>(zip.constData() + end + 16) + extra,
                           zip.data() + end + 16);
  return zip;
}

// The package with `extra` as the extra field, and `comment` as the comment,
// of one entry's record in the central directory.
QByteArray withDirectoryExtra(QByteArray zip, const QByteArray& name, const QByteArray& extra,
                              const QByteArray& comment = {}) {
  const qsizetype central = centralRecordOf(zip, name);
  const quint16 nameLength = qFromLittleEndian<quint16>(zip.constData() + central + 28);
  qToLittleEndian<quint16>(quint16(extra.size()), zip.data() + central + 30);
  qToLittleEndian<quint16>(quint16(comment.size()), zip.data() + central + 32);
  zip.insert(central + 46 + nameLength, extra + comment);
  const qsizetype end = zip.lastIndexOf("PK\x05\x06");
  qToLittleEndian<quint32>(
      qFromLittleEndian<quint32>(zip.constData() + end + 12) + quint32(extra.size() + comment.size()),
      zip.data() + end + 12);
  return zip;
}

// An extra field block: its id, its length, then its bytes.
QByteArray extraField(quint16 id, const QByteArray& data, int claimedLength = -1) {
  QByteArray field(4, '\0');
  qToLittleEndian<quint16>(id, field.data());
  qToLittleEndian<quint16>(quint16(claimedLength < 0 ? data.size() : claimedLength), field.data() + 2);
  return field + data;
}

TEST(ZipArchive, PlainPackagesAndOthersReadTheSame) {
  W::Description d;
  d.slides.push_back(
      {{W::Item::textBox(QStringLiteral("one")), W::Item::picture()}, QStringLiteral("notes")});
  d.slides.push_back({{W::Item::textBox(QStringLiteral("two"))}, {}});
  for (const bool stored : {false, true}) {
    d.storeUncompressed = stored;
    // A long extra field where a writer put one: read all the same from a file.
    const QByteArray plain = withLocalExtra(W::write(d), "ppt/slides/slide1.xml", 300);
    const QByteArray other = withComment(plain);
    const OnDisk plainFile(plain), otherFile(other);
    ZipArchive a(plain), b(other), c(plainFile.source()), e(otherFile.source());
    for (const char* name :
         {"[Content_Types].xml", "_rels/.rels", "ppt/presentation.xml", "PPT/Slides/Slide2.XML",
          "ppt/slides/slide1.xml", "ppt/notesSlides/notesSlide1.xml"}) {
      const QByteArray part = a.read(name);
      EXPECT_FALSE(part.isEmpty()) << name;
      for (ZipArchive* other : {&b, &c, &e}) EXPECT_EQ(part, other->read(name)) << name;
    }
    for (ZipArchive* other : {&b, &c, &e}) {
      EXPECT_EQ(a.bytesRead(), other->bytesRead());
      EXPECT_EQ(failureOf([&] { a.read("ppt/none.xml"); }), failureOf([&] { other->read("ppt/none.xml"); }));
    }
  }
}

TEST(ZipArchive, ExtraFieldsInTheDirectoryReadAsTheLibraryReadsThem) {
  W::Description d;
  d.slides.push_back({{W::Item::textBox(QStringLiteral("one"))}, {}});
  const QByteArray good = W::write(d);
  const std::string slide = "ppt/slides/slide1.xml";
  const QByteArray slideName(slide.c_str());
  const QByteArray stamp = extraField(0x5455, QByteArray("\x01\x10\x20\x30\x40", 5));
  for (const QByteArray& bytes :
       {withDirectoryExtra(good, slideName, stamp), withDirectoryExtra(good, slideName, stamp, "a comment"),
        withDirectoryExtra(good, slideName, stamp + extraField(0xCAFE, "xy")),
        // Read by the library: zip64 sizes, a Unicode name, a block running past the field, a stray byte.
        withDirectoryExtra(good, slideName, extraField(0x0001, QByteArray(8, '\0'))),
        withDirectoryExtra(good, slideName, extraField(0x7075, "\x01....slide1.xml")),
        withDirectoryExtra(good, slideName, extraField(0x5455, "\x01", 9)),
        withDirectoryExtra(good, slideName, "\x01")}) {
    const QByteArray byLibrary = withComment(bytes);
    const OnDisk file(bytes);
    const auto readSlide = [&](const ByteSource& source) {
      return failureOf([&] { EXPECT_EQ(ZipArchive(good).read(slide), ZipArchive(source).read(slide)); });
    };
    const QString expected = readSlide(ByteSource(byLibrary));
    EXPECT_EQ(expected, readSlide(ByteSource(bytes)));
    EXPECT_EQ(expected, readSlide(file.source()));
  }
}

TEST(ZipArchive, DamagedEntriesFailTheSameBothWays) {
  W::Description d;
  d.slides.push_back({{W::Item::textBox(QStringLiteral("one"))}, {}});
  const QByteArray good = W::write(d);
  const qsizetype central = centralRecordOf(good, "ppt/slides/slide1.xml");
  ASSERT_GE(central, 0);
  const quint32 local = qFromLittleEndian<quint32>(good.constData() + central + 42);

  QByteArray badSignature = good;  // the local header's signature is not looked at
  badSignature[local] = 'X';
  QByteArray pastTheEnd = good;
  qToLittleEndian<quint32>(quint32(good.size() + 100), pastTheEnd.data() + central + 42);
  QByteArray overlong = good;  // compressed data said to run past the end of the file
  qToLittleEndian<quint32>(quint32(good.size() - local - 20), overlong.data() + central + 20);

  for (const auto& [bytes, expected] :
       std::vector<std::pair<QByteArray, const char*>>{{badSignature, "(no failure)"},
                                                       {pastTheEnd, "cannot be found in the zip data"},
                                                       {overlong, "is truncated"}}) {
    const QByteArray other = withComment(bytes);
    const QString plainFailure = failureOf([&] { ZipArchive(bytes).read("ppt/slides/slide1.xml"); });
    EXPECT_TRUE(plainFailure.contains(QLatin1String(expected))) << plainFailure.toStdString();
    EXPECT_EQ(plainFailure, failureOf([&] { ZipArchive(other).read("ppt/slides/slide1.xml"); })) << expected;
    const OnDisk plainFile(bytes), otherFile(other);
    EXPECT_EQ(plainFailure, failureOf([&] { ZipArchive(plainFile.source()).read("ppt/slides/slide1.xml"); }))
        << expected;
    EXPECT_EQ(plainFailure, failureOf([&] { ZipArchive(otherFile.source()).read("ppt/slides/slide1.xml"); }))
        << expected;
  }
}

}  // namespace
