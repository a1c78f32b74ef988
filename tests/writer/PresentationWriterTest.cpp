/*
 * Has PresentationWriter build packages in memory, then unpacks the bytes with libzip and parses
 * the XML with pugixml, so the checks rest on no presentation reader. entriesOf turns a package
 * into name and data pairs in archive order, and mapOf makes them searchable by part name.
 * everyKindOfItem supplies the deck that the consistency and save tests share, while the other
 * tests build small inputs of their own.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <pugixml.hpp>

#include "base/Failure.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

// All entries of a package, in archive order, read with libzip directly.
std::vector<std::pair<QString, QByteArray>> entriesOf(const QByteArray& package) {
  std::vector<std::pair<QString, QByteArray>> out;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 keeps libzip from freeing the buffer: the source reads straight from `package`, which
  // must stay alive until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(package.constData(), package.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    // After a failed open the source still belongs to the caller. After a successful one the
    // archive owns it and zip_close releases it, so it is freed on this path alone.
    zip_source_free(source);
    // ADD_FAILURE records the failure and carries on, which a function returning a value needs, as
    // ASSERT macros return void. The caller then gets an empty list.
    ADD_FAILURE() << "not a zip: " << zip_error_strerror(&error);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, i, 0, &st);
    // st.size is the uncompressed length, so one read fills the buffer; a short read or an error
    // shows as a different count.
    QByteArray data(static_cast<qsizetype>(st.size), '\0');
    zip_file_t* file = zip_fopen_index(archive, i, 0);
    EXPECT_EQ(zip_fread(file, data.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(file);
    out.emplace_back(QString::fromUtf8(st.name), data);
  }
  zip_close(archive);
  return out;
}

// Sorts by name, so archive order is lost and a repeated name leaves a single entry. Checks on
// order have to use the vector.
std::map<QString, QByteArray> mapOf(const std::vector<std::pair<QString, QByteArray>>& entries) {
  return {entries.begin(), entries.end()};
}

// Slide one carries speaker notes and slide two has none; the consistency test relies on this when
// it expects exactly one notes part.
W::Description everyKindOfItem() {
  W::Description deck;
  W::Item choice = W::Item::textBox(QStringLiteral("choice"));
  choice.fallback.push_back(W::Item::textBox(QStringLiteral("fallback")));
  W::Item fields = W::Item::textBox({});
  // Set directly, so that one paragraph mixes text, a field, a line break and the characters XML
  // treats specially.
  fields.paragraphs = {{W::Run::plain(QStringLiteral("Page ")),
                        W::Run::field(QStringLiteral("slidenum"), QStringLiteral("1")), W::Run::lineBreak(),
                        W::Run::plain(QStringLiteral("<&>\"'"))}};
  deck.slides.push_back(
      {{W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("Title")),
        W::Item::placeholderShape(W::PlaceholderType::Body, QStringLiteral("one\rtwo")), fields,
        W::Item::table(
            {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}}),
        W::Item::group({W::Item::textBox(QStringLiteral("in group"))}), W::Item::picture(),
        W::Item::connector(), W::Item::rectangle(), choice},
       QStringLiteral("speaker notes")});
  deck.slides.push_back({{W::Item::picture()}, {}});
  return deck;
}

}  // namespace

// Every part is well-formed, every relationship points at a part of the
// package, and every part has a content type: what the applications check first.
TEST(PresentationWriter, PackageIsSelfConsistent) {
  // Both passes use the same deck, so only the `strict` flag decides which namespace family the
  // checks expect.
  for (const bool strict : {false, true}) {
    W::Description deck = everyKindOfItem();
    deck.strict = strict;
    // With two listed slides in the deck, the orphan becomes slide3.xml.
    deck.orphanSlide = W::Slide{{W::Item::textBox(QStringLiteral("orphan"))}, {}};
    const auto entries = entriesOf(W::write(deck));
    ASSERT_FALSE(entries.empty());
    // Checked on the vector because in the sorted map `[` comes before lowercase names such as
    // ppt/ whatever the archive order.
    EXPECT_EQ(entries.front().first, QStringLiteral("[Content_Types].xml"));
    const auto parts = mapOf(entries);

    pugi::xml_document types;
    ASSERT_TRUE(types.load_buffer(parts.at(QStringLiteral("[Content_Types].xml")).constData(),
                                  parts.at(QStringLiteral("[Content_Types].xml")).size()));
    QStringList overrides, defaults;
    for (auto n : types.child("Types").children("Override"))
      overrides << QString::fromUtf8(n.attribute("PartName").value());
    for (auto n : types.child("Types").children("Default"))
      defaults << QString::fromUtf8(n.attribute("Extension").value());

    // The content types part is in this loop too, so it must be covered by an override or a
    // default like the others. Override names begin with a slash and zip entry names do not, hence
    // the one added for the lookup.
    for (const auto& [name, data] : parts) {
      const QString extension = name.section(QLatin1Char('.'), -1);
      EXPECT_TRUE(overrides.contains(QLatin1Char('/') + name) || defaults.contains(extension))
          << name.toStdString();
      if (extension != QLatin1String("xml") && extension != QLatin1String("rels")) continue;
      pugi::xml_document doc;
      ASSERT_TRUE(doc.load_buffer(data.constData(), data.size())) << name.toStdString();
      if (!name.endsWith(QLatin1String(".rels"))) continue;
      // folder/_rels/name.xml.rels holds the relationships of folder/name.xml.
      const QString folder = name.section(QStringLiteral("_rels/"), 0, 0);
      for (auto rel : doc.child("Relationships").children("Relationship")) {
        // Targets are relative to the folder of the owning part. From
        // ppt/slides/_rels/slide1.xml.rels the folder is ppt/slides/, so ../media/image1.png is
        // cleaned to ppt/media/image1.png. For _rels/.rels the folder is empty, the package root.
        const QString target = QDir::cleanPath(folder + QString::fromUtf8(rel.attribute("Target").value()));
        EXPECT_TRUE(parts.count(target)) << name.toStdString() << " -> " << target.toStdString();
        const QString type = QString::fromUtf8(rel.attribute("Type").value());
        EXPECT_TRUE(type.startsWith(strict ? QLatin1String("http://purl.oclc.org/ooxml/")
                                           : QLatin1String("http://schemas.openxmlformats.org/")))
            << type.toStdString();
      }
    }
    EXPECT_TRUE(parts.count(QStringLiteral("ppt/media/image1.png")));
    EXPECT_TRUE(parts.count(QStringLiteral("ppt/notesSlides/notesSlide1.xml")));
    EXPECT_FALSE(parts.count(QStringLiteral("ppt/notesSlides/notesSlide2.xml")));
    const QByteArray slide = parts.at(QStringLiteral("ppt/slides/slide1.xml"));
    // Comparing with `strict` tests both directions: the strict namespace must be present in one
    // pass and absent in the other.
    EXPECT_EQ(slide.contains("purl.oclc.org/ooxml/presentationml/main"), strict);
    // In element text the apostrophe is expected as it stands, while the other four characters are
    // escaped.
    EXPECT_TRUE(slide.contains("&lt;&amp;&gt;&quot;'"));
    EXPECT_TRUE(slide.contains("<mc:Choice"));
    EXPECT_TRUE(slide.contains("<mc:Fallback>"));
    EXPECT_TRUE(parts.count(QStringLiteral("ppt/slides/slide3.xml")));  // the orphan
    EXPECT_FALSE(parts.at(QStringLiteral("ppt/presentation.xml")).contains("slide3.xml"));
    EXPECT_FALSE(parts.at(QStringLiteral("ppt/_rels/presentation.xml.rels")).contains("slide3.xml"));
  }
}

TEST(PresentationWriter, OptionsShapeThePackage) {
  W::Description deck;
  deck.slides = {W::Slide{{W::Item::textBox(QStringLiteral("first"))}, {}},
                 W::Slide{{W::Item::textBox(QStringLiteral("second"))}, {}}};
  // Part numbers go by slide position: the first slide is written as slide3.xml and the second as
  // slide1.xml.
  deck.slidePartNumbers = {3, 1};
  deck.slideWidth = 12192000;
  deck.slideHeight = 6858000;
  deck.storeUncompressed = true;
  // An override of nullopt drops the part from the package; one with bytes under a new name adds a
  // part.
  deck.partOverrides[QStringLiteral("ppt/theme/theme1.xml")] = std::nullopt;
  deck.partOverrides[QStringLiteral("extra/part.xml")] = QByteArray("<x/>");
  const QByteArray bytes = W::write(deck);
  // Equality covers the archive's own fields as well as the parts, so an entry time taken from the
  // clock could break it.
  EXPECT_EQ(bytes, W::write(deck));  // reproducible

  const auto parts = mapOf(entriesOf(bytes));
  EXPECT_TRUE(parts.at(QStringLiteral("ppt/slides/slide3.xml")).contains("first"));
  EXPECT_TRUE(parts.at(QStringLiteral("ppt/slides/slide1.xml")).contains("second"));
  const QByteArray rels = parts.at(QStringLiteral("ppt/_rels/presentation.xml.rels"));
  // Relationships follow the order of the slides, not their part numbers, so slide3.xml comes
  // first.
  EXPECT_LT(rels.indexOf("slides/slide3.xml"), rels.indexOf("slides/slide1.xml"));
  EXPECT_TRUE(
      parts.at(QStringLiteral("ppt/presentation.xml")).contains("<p:sldSz cx=\"12192000\" cy=\"6858000\"/>"));
  EXPECT_FALSE(parts.count(QStringLiteral("ppt/theme/theme1.xml")));
  EXPECT_EQ(parts.at(QStringLiteral("extra/part.xml")), QByteArray("<x/>"));
  // Stored parts show their text in the archive bytes as they are.
  EXPECT_TRUE(bytes.contains("<a:t>second</a:t>"));
}

TEST(PresentationWriter, ParagraphsFollowTheHostsTextForm) {
  // The literal is split because `\x0B` followed directly by `b` would be read as one longer hex
  // escape. `\r` ends a paragraph and `\x0B` is a line break inside one, giving a-break-b, an
  // empty paragraph, and c.
  const auto paragraphs =
      W::paragraphs(QStringLiteral("a\x0B"
                                   "b\r\rc"));
  ASSERT_EQ(paragraphs.size(), 3u);
  ASSERT_EQ(paragraphs[0].size(), 3u);
  EXPECT_EQ(paragraphs[0][1].kind, W::Run::Kind::LineBreak);
  EXPECT_TRUE(paragraphs[1].empty());
  EXPECT_EQ(paragraphs[2][0].text, QStringLiteral("c"));
}

TEST(PresentationWriter, SaveWritesTheFileOrFails) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("deck.pptx"));
  W::save(everyKindOfItem(), path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The deck is built afresh here, so the match also shows that the output depends on the
  // description alone.
  EXPECT_EQ(file.readAll(), W::write(everyKindOfItem()));
  // Saving does not create the missing folder; it throws.
  EXPECT_THROW(W::save(everyKindOfItem(), dir.filePath(QStringLiteral("missing/deck.pptx"))), Failure);
}

// Whatever text a run holds, the part stays well-formed XML.
TEST(PresentationWriter, TextXmlCannotHoldIsReplaced) {
  // Assigning the paragraphs directly keeps `\r` and `\x0B` inside one run, where W::paragraphs
  // would have split the text at them.
  W::Item item = W::Item::textBox({});
  item.paragraphs = {
      {W::Run::plain(QStringLiteral("a\x01"
                                    "b\rc\x0B"
                                    "d\xFFFF"))}};
  W::Description d;
  d.slides.push_back({{item}, {}});
  const QByteArray slide = mapOf(entriesOf(W::write(d))).at(QStringLiteral("ppt/slides/slide1.xml"));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(slide.constData(), slide.size()));
  // U+0001, U+000B and U+FFFF are not allowed in XML 1.0, so each becomes U+FFFD. A carriage
  // return is allowed but a parser would turn a bare one into a line feed, so it is written as a
  // character reference.
  EXPECT_TRUE(slide.contains(QStringLiteral("a\uFFFDb&#13;c\uFFFDd\uFFFD").toUtf8())) << slide.toStdString();
}
