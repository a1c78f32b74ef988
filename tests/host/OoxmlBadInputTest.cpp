// Files that are not (good) presentations: each gives a clear Failure and
// nothing crashes, hangs or takes memory without bound.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <random>

#include "base/Failure.h"
#include "readers/PresentationReader.h"
#include "readers/zip/ZipArchive.h"
#include "support/FailureOf.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

// Several cases lean on these exact texts and on there being two slides: ChecksumMismatch searches
// the file for "first slide text", and MissingSlidePart removes the part of slide 2.
W::Description plainDeck() {
  W::Description d;
  d.slides.push_back({{W::Item::textBox(QStringLiteral("first slide text"))}, {}});
  d.slides.push_back({{W::Item::textBox(QStringLiteral("second"))}, {}});
  return d;
}

// A value replaces the named part of the plain deck; std::nullopt leaves the part out of the
// package, which is how the Missing... cases are made.
QByteArray withPart(const QString& name, std::optional<QByteArray> data) {
  W::Description d = plainDeck();
  d.partOverrides[name] = std::move(data);
  return W::write(d);
}

QByteArray slideWith(const QByteArray& inTree) {
  return withPart(
      QStringLiteral("ppt/slides/slide1.xml"),
      "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>" +
          inTree + "</p:spTree></p:cSld></p:sld>");
}

// A zip of the given entries, deflated, written with libzip.
QByteArray zipOf(const std::vector<std::pair<const char*, QByteArray>>& entries) {
  // The archive is built in a memory source. ZIP_TRUNCATE starts it empty, whatever the source
  // holds.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  // The archive takes over the reference to the source, and zip_close drops it. This second
  // reference keeps the written bytes readable afterwards; zip_source_free below gives it back.
  zip_source_keep(buffer);
  // The last argument 0 of zip_source_buffer means libzip neither copies nor frees the data. It
  // reads the bytes in zip_close, so the entries must live until then, as the caller's argument
  // does.
  for (const auto& [name, data] : entries)
    zip_file_add(archive, name, zip_source_buffer(archive, data.constData(), data.size(), 0), 0);
  zip_close(archive);
  zip_stat_t st;
  zip_source_stat(buffer, &st);
  // The size is known only now, since zip_close is what writes the archive into the source.
  QByteArray out(static_cast<qsizetype>(st.size), '\0');
  zip_source_open(buffer);
  zip_source_read(buffer, out.data(), st.size);
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

// Offsets of an entry's central directory record and local header.
struct EntryOffsets {
  // All three stay -1 when the central directory has no entry of the name.
  qsizetype central = -1;
  qsizetype local = -1;
  qsizetype data = -1;  // first byte of its (compressed) data
};

// Walks the central directory records by their signature. A record has its name length at 28, the
// offset of the local header at 42 and the name itself at 46.
EntryOffsets offsetsOf(const QByteArray& zip, const QByteArray& name) {
  EntryOffsets o;
  for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
    const auto nameLength = qFromLittleEndian<quint16>(zip.constData() + at + 28);
    // Comparing the whole name also passes over a signature that merely happens to occur in entry
    // data.
    if (zip.mid(at + 46, nameLength) != name) continue;
    o.central = at;
    o.local = qFromLittleEndian<quint32>(zip.constData() + at + 42);
    // The local header is 30 bytes, then come the name and an extra field. Their lengths are taken
    // from the local header itself, because its extra field may differ from the central one. For
    // ppt/slides/slide1.xml (21 bytes) without an extra field, the data starts at local + 51.
    o.data = o.local + 30 + qFromLittleEndian<quint16>(zip.constData() + o.local + 26) +
             qFromLittleEndian<quint16>(zip.constData() + o.local + 28);
    break;
  }
  return o;
}

// Callers name T, as it sets how many bytes are overwritten: a plain 12 would deduce int and write
// four bytes over a two-byte field. The zip comes by value, so the caller's copy stays as it was.
template <typename T>
QByteArray patched(QByteArray zip, qsizetype at, T value) {
  qToLittleEndian<T>(value, zip.data() + at);
  return zip;
}

// An OLE2 compound file as a password-protected .pptx is stored.
QByteArray encryptedPackage() {
  // Both streams hold filler, so the expected message has to come from recognising the container
  // and not from decrypting anything.
  GsfOutput* memory = gsf_output_memory_new();
  GsfOutfile* ole = gsf_outfile_msole_new(memory);
  for (const char* name : {"EncryptionInfo", "EncryptedPackage"}) {
    GsfOutput* stream = gsf_outfile_new_child(ole, name, FALSE);
    const QByteArray data(4096, 'x');
    gsf_output_write(stream, data.size(), reinterpret_cast<const guint8*>(data.constData()));
    // Each stream is closed before the next is begun and before the container, whose own close
    // completes the compound file in memory.
    gsf_output_close(stream);
    g_object_unref(stream);
  }
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  // Copies the bytes out, since the memory output owns them and frees them with its last
  // reference.
  const QByteArray out(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                       static_cast<qsizetype>(gsf_output_size(memory)));
  g_object_unref(memory);
  return out;
}

// One row of the table below: how to make the file, and what reading it must report.
struct BadInput {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* why;  // what it stands for
  // A function, so that a file is built when its test runs and not when the table is registered.
  std::function<QByteArray()> bytes;
  const char* description;  // a part of the expected description
  // The same for a plain search, which reads less, where it differs.
  const char* searchDescription = nullptr;
};

class OoxmlBadInput : public ::testing::TestWithParam<BadInput> {};

// Reads the same bytes twice, with boxes and as a plain search, because the two pass over
// different markup and may find different errors.
TEST_P(OoxmlBadInput, GivesAClearFailure) {
  const QByteArray bytes = GetParam().bytes();
  for (const ReadDetail detail : {ReadDetail::WithBoxes, ReadDetail::TextOnly}) {
    const bool search = detail == ReadDetail::TextOnly;
    // A null searchDescription means both reads must give the same failure.
    const char* expected =
        search && GetParam().searchDescription ? GetParam().searchDescription : GetParam().description;
    const QString description = failureOf([&] { readPresentationBytes(bytes, detail); });
    EXPECT_TRUE(description.contains(QString::fromUtf8(expected)))
        << GetParam().why << (search ? " (a plain search)" : "") << ": " << description.toStdString();
  }
}

// Left open on purpose: each use adds its relationships, if any, and the end tag.
const QByteArray relsHead =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// The relationship type by which a package points to its main document; just the attribute, to be
// placed inside a Relationship element.
const QByteArray officeDocument =
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\"";

// The rows go roughly from the outside in: not a zip, a zip without the right parts, bad XML in a
// slide, then damaged zip records and data. Each row breaks one thing and leaves the layers before
// it intact, so that its own message is the one reached.
INSTANTIATE_TEST_SUITE_P(
    Table, OoxmlBadInput,
    ::testing::Values(
        BadInput{"NotAPresentation", "a text file named like a deck",
                 [] { return QByteArray("just some text, not a presentation"); },
                 "The file is not a presentation"},
        BadInput{"ZipSignatureOnly", "a zip's first signature and no archive behind it",
                 [] { return QByteArray("PK\x03\x04", 4) + QByteArray(" and then nothing of a zip"); },
                 "not a zip package, or it is truncated"},
        BadInput{"Truncated", "a deck cut in half, as an interrupted copy leaves it",
                 [] { return W::write(plainDeck()).left(W::write(plainDeck()).size() / 2); },
                 "not a zip package, or it is truncated"},
        BadInput{"ZipWithoutPresentation", "a zip archive of something else",
                 [] {
                   // A valid archive, so the reader gets past the zip checks and fails on the
                   // absent _rels/.rels.
                   return zipOf({{"readme.txt", "hello"}});
                 },
                 "not a presentation (it has no package relationships)"},
        BadInput{"ZipWithoutMainDocument", "package relationships that name no main document",
                 [] {
                   return zipOf({{"_rels/.rels", relsHead + "</Relationships>"}});
                 },
                 "names no main document"},
        BadInput{"WordDocument", "a word-processing document renamed .pptx",
                 [] {
                   // The target part is present in the package, so the failure is about the kind
                   // of document and not about a missing part.
                   return zipOf(
                       {{"_rels/.rels", relsHead + "<Relationship Id=\"rId1\" " + officeDocument +
                                            " Target=\"word/document.xml\"/></Relationships>"},
                        {"word/document.xml",
                         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                         "main\"/>"}});
                 },
                 "word-processing document, not a presentation"},
        BadInput{"MissingPresentationPart", "the main document part is not in the package",
                 [] { return withPart(QStringLiteral("ppt/presentation.xml"), std::nullopt); },
                 "main document part is missing"},
        BadInput{"MissingSlidePart", "a slide the slide list names is not in the package",
                 [] { return withPart(QStringLiteral("ppt/slides/slide2.xml"), std::nullopt); },
                 "the part of slide 2 is missing"},
        BadInput{"MissingPresentationRelationships", "the slide list's relationships are not in the package",
                 [] { return withPart(QStringLiteral("ppt/_rels/presentation.xml.rels"), std::nullopt); },
                 "slide 1 of the slide list has no relationship"},
        BadInput{"SlideNotWellFormed", "an end tag that does not match its start tag",
                 [] { return slideWith("<p:sp><p:txBody></p:sp>"); },
                 "ppt/slides/slide1.xml is not well-formed XML (line 1: the end tag </p:sp>"},
        BadInput{"SlideCutShort", "a slide part that ends inside its elements",
                 [] {
                   // Written out in full because slideWith would add the end tags whose absence is
                   // tested.
                   return withPart(
                       QStringLiteral("ppt/slides/slide1.xml"),
                       "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
                       "<p:cSld><p:spTree><p:sp>");
                 },
                 "the part ends inside an element"},
        BadInput{"SlideCutShortInADrawing",
                 "a slide part that ends inside a path, which a search passes over",
                 [] {
                   // No searchDescription here: even a search that skips the drawing has to notice
                   // that its end tag never comes.
                   return withPart(
                       QStringLiteral("ppt/slides/slide1.xml"),
                       "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><p:cSld><p:spTree>"
                       "<p:sp><p:spPr><a:custGeom><a:pathLst><a:path><a:lnTo><a:pt x=\"1\" y=\"2\"/>");
                 },
                 "the part ends inside an element"},
        BadInput{"BadAttributeInPassedOverMarkup",
                 "an unquoted value deep in shape properties, which reading the boxes only checks and a "
                 "plain search passes over by their end tag",
                 [] {
                   // The tags themselves match, so a search that looks only for the end tag of the
                   // properties gets through and reports "(no failure)".
                   return slideWith(
                       "<p:sp><p:spPr><a:prstGeom prst=\"rect\"><a:avLst><a:gd name=adj/></a:avLst>"
                       "</a:prstGeom></p:spPr></p:sp>");
                 },
                 "slide1.xml is not well-formed XML (line 1: an attribute value without quotes)",
                 "(no failure)"},
        BadInput{"DeeplyNested", "100,000 nested elements, against the stack",
                 [] { return slideWith("<p:sp>" + QByteArray("<a:x>").repeated(100000) + "</p:sp>"); },
                 "elements nested more than 512 deep"},
        BadInput{"EntityExpansion", "a document type declaration, the start of an entity bomb",
                 [] {
                   // The prefix p is not declared either, so this message also shows that the
                   // declaration is refused before the root element is looked at.
                   return withPart(
                       QStringLiteral("ppt/slides/slide1.xml"),
                       "<!DOCTYPE lol [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;\">]><p:sld/>");
                 },
                 "document type declaration"},
        BadInput{"UnknownEntity", "an HTML entity XML does not define",
                 [] {
                   // Placed in a run's text, which both kinds of read take in.
                   return slideWith(
                       "<p:sp><p:txBody><a:p><a:r><a:t>&nbsp;</a:t></a:r></a:p></p:txBody></p:sp>");
                 },
                 "unknown entity &nbsp;"},
        BadInput{"UndeclaredPrefix", "an element whose prefix no namespace declaration binds",
                 [] { return slideWith("<q:sp/>"); }, "the prefix q is not declared"},
        BadInput{"ZipBombEntry", "a slide that says it expands to 4 GB",
                 [] {
                   // Offset 24 of the central record is the uncompressed size. 0xFFFFFFF0 is just
                   // below 4 GB and is not 0xFFFFFFFF, which would mean that the size is in a
                   // Zip64 field. The data stay small, so the stated size alone must be enough to
                   // refuse the entry.
                   const QByteArray zip = W::write(plainDeck());
                   return patched<quint32>(zip, offsetsOf(zip, "ppt/slides/slide1.xml").central + 24,
                                           0xFFFFFFF0u);
                 },
                 "expands to more than 128 MB"},
        BadInput{"CorruptDeflateData", "compressed data overwritten",
                 [] {
                   QByteArray zip = W::write(plainDeck());
                   const EntryOffsets o = offsetsOf(zip, "ppt/slides/slide1.xml");
                   // Overwrites bytes 4 to 19 of the compressed data. The headers stay whole, so
                   // the entry is still found and the damage shows only on expanding it.
                   for (int i = 0; i < 16; ++i) zip[o.data + 4 + i] = '\xFF';
                   return zip;
                 },
                 "The file is damaged"},
        BadInput{"ChecksumMismatch", "a stored slide changed without its checksum",
                 [] {
                   W::Description d = plainDeck();
                   // Stored as it is, the text can be found in the file's bytes; deflated, it
                   // could not.
                   d.storeUncompressed = true;
                   QByteArray zip = W::write(d);
                   // Both texts are 16 bytes long, so the sizes and offsets in the zip remain
                   // right and only the checksum is wrong.
                   zip.replace("first slide text", "first slide tixt");
                   return zip;
                 },
                 "the checksum of ppt/slides/slide1.xml does not match"},
        BadInput{"UnsupportedCompression", "a compression method (bzip2) packages never use",
                 [] {
                   // Offset 10 of the central record is the two-byte compression method. The
                   // presentation part is chosen because no slide can be reached without it.
                   const QByteArray zip = W::write(plainDeck());
                   return patched<quint16>(zip, offsetsOf(zip, "ppt/presentation.xml").central + 10, 12);
                 },
                 "compression method presentations do not use"},
        BadInput{"EncryptedPackage",
                 "a password-protected .pptx: a compound file holding the encrypted package",
                 encryptedPackage, "The presentation is password-protected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OoxmlBadInput, EmptyAndMissingFiles) {
  QTemporaryDir dir;
  const QString empty = dir.filePath(QStringLiteral("empty.pptx"));
  // Opening for writing creates the file, and the temporary QFile closes it at the end of the
  // statement, leaving zero bytes.
  QFile(empty).open(QIODevice::WriteOnly);
  EXPECT_EQ(failureOf([&] { readPresentationFile(empty); }), QStringLiteral("The file is empty"));
  EXPECT_EQ(failureOf([&] { readPresentationFile(dir.filePath(QStringLiteral("none.pptx"))); }),
            QStringLiteral("File not found"));
}

// Checks the three limits one at a time, resetting the others to their defaults in between.
TEST(ZipArchive, LimitsBoundWhatAFileExpandsTo) {
  const QByteArray zeros(1 << 20, '\0');  // deflates to about a kilobyte
  const QByteArray zip = zipOf({{"a", zeros}, {"b", zeros}, {"c", "small"}});
  ZipLimits limits;
  // Half a megabyte, against the 1,048,576 bytes that "a" expands to.
  limits.entryBytes = 512 * 1024;
  EXPECT_EQ(
      failureOf([&] { ZipArchive(zip, limits).read("a"); }).toStdString(),
      "The part a expands to more than 524288 bytes, more than a presentation part can hold (a zip bomb?)");
  limits = ZipLimits();
  // 1,572,864 bytes, one and a half times a large entry. The total is kept across the reads of one
  // archive: "a" leaves 524,288 bytes, "c" takes 5 of them, and "b" no longer fits. The order of
  // the reads therefore matters.
  limits.totalBytes = 3 << 19;
  ZipArchive archive(zip, limits);
  EXPECT_EQ(archive.read("A").size(), zeros.size());  // names compare without regard to case
  EXPECT_EQ(archive.read("c"), QByteArray("small"));
  EXPECT_TRUE(failureOf([&] { archive.read("b"); }).contains("expands to more than"));
  // An absent part is still reported as missing after the total has stopped a read.
  EXPECT_TRUE(failureOf([&] { archive.read("missing"); }).contains("the part missing is missing"));
  limits = ZipLimits();
  // The archive holds three entries. No read follows, so the constructor itself must refuse it.
  limits.entries = 2;
  EXPECT_TRUE(failureOf([&] { ZipArchive(zip, limits); }).contains("lists 3 zip entries"));
}

// Damage anywhere in a package: every outcome is a deck or a Failure.
TEST(OoxmlBadInput, TruncatedOrFlippedBytesNeverCrash) {
  // The picture and the notes add further kinds of parts for the damage to hit.
  W::Description d = plainDeck();
  d.slides[0].items.push_back(W::Item::picture());
  d.slides[0].notes = QStringLiteral("notes");
  for (const bool stored : {false, true}) {
    d.storeUncompressed = stored;
    const QByteArray good = W::write(d);
    // Fixed seeds, so that a failing round comes back with the same bytes on the next run with the
    // same standard library.
    std::mt19937 random(stored ? 7 : 11);
    for (int round = 0; round < 300; ++round) {
      QByteArray bad = good;
      // Of the 300 rounds, 100 cut the file and 200 overwrite bytes. A cut keeps from 0 to size -
      // 1 bytes, so the empty input can occur and the whole file cannot.
      if (round % 3 == 0) {
        bad.truncate(std::uniform_int_distribution<qsizetype>(0, good.size() - 1)(random));
      } else {
        // One to four bytes: round 4 changes one, round 7 four. A new byte may equal the old one,
        // so an undamaged deck is a possible input too.
        for (int flips = 0; flips < 1 + round % 4; ++flips)
          bad[std::uniform_int_distribution<qsizetype>(0, good.size() - 1)(random)] =
              static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
      }
      // The result is not looked at, as either outcome is right. Only Failure is caught, so an
      // exception of another type fails the test.
      try {
        readPresentationBytes(bad);
      } catch (const Failure&) {
      }
    }
  }
}

}  // namespace
