/*
 * Writes an OpenDocument presentation from a deck description, so that tests can give a reader a
 * package of known content. odfContentXml turns each slide into a draw:page and each shape into
 * markup chosen by its kind, and odfContentDocument puts the root element and namespaces around
 * it. odfPackage adds the mimetype, styles and manifest, and buildZip makes the archive in memory.
 * Each layer can be entered on its own, so a test can supply its own content or its own entries.
 * Pages name the master page Default, which must match the one defined in odfPackage's styles.
 */
#include "OdfPresentationBuilder.h"

#include <zip.h>

#include <stdexcept>

namespace {
QByteArray escaped(const QString& s) {
  return s.toHtmlEscaped().toUtf8();
}

// Converts at 360000 EMU to the centimetre, so 914400 gives "2.5400cm". Four decimals make steps
// of 36 EMU; a value that is not a multiple of 36 is rounded.
QByteArray length(qint64 emu) {
  return QByteArray::number(double(emu) / 360000.0, 'f', 4) + "cm";
}

// Starts with a space so that it can follow an element name directly.
QByteArray geometry(const ShapeBox& b) {
  return " svg:x=\"" + length(b.x) + "\" svg:y=\"" + length(b.y) + "\" svg:width=\"" + length(b.cx) +
         "\" svg:height=\"" + length(b.cy) + "\"";
}

// One paragraph: runs of spaces after the first become text:s, tabs text:tab,
// VT text:line-break, as an OpenDocument writer stores them.
QByteArray paragraph(const QString& text) {
  // Traced for "a", two spaces, "b": the first space stays in the run, the second flushes "a " as
  // a span and adds text:s, and the final flush writes "b" as its own span. A space at either end
  // of the text also becomes text:s, since plain white space there could be collapsed away.
  QByteArray out = "<text:p>";
  QString run;
  auto flush = [&] {
    // Escaping is done per run, so the elements added between runs stay markup. An empty run still
    // writes an empty span, for example before a leading tab.
    out += "<text:span>" + escaped(run) + "</text:span>";
    run.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\v' || c == u'\t') {
      flush();
      out += c == u'\v' ? "<text:line-break/>" : "<text:tab/>";
    } else if (c == u' ' && (i == 0 || text[i - 1] == u' ' || i + 1 == text.size())) {
      flush();
      out += "<text:s/>";
    } else {
      run += c;
    }
  }
  flush();
  return out + "</text:p>";
}

// An empty list gives no text:p at all, while a list with one empty string gives one empty
// paragraph.
QByteArray paragraphs(const QStringList& ps) {
  QByteArray out;
  for (const QString& p : ps) out += paragraph(p);
  return out;
}
}  // namespace

// The body goes in verbatim: callers must escape text themselves and use only prefixes bound here,
// or bind others in the body.
QByteArray odfContentDocument(const QByteArray& presentationBody) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document-content "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
         "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
         "office:version=\"1.3\"><office:body><office:presentation>" +
         presentationBody + "</office:presentation></office:body></office:document-content>";
}

QByteArray odfContentXml(const DeckDescription& deck) {
  QByteArray body;
  int n = 0;
  for (const DescribedSlide& slide : deck.slides) {
    body += "<draw:page draw:name=\"page" + QByteArray::number(++n) + "\" draw:master-page-name=\"Default\">";
    for (const DescribedShape& s : slide.shapes) {
      switch (s.kind) {
        case DescribedShape::TextBox:
          body += "<draw:frame" + geometry(s.box) + "><draw:text-box>" + paragraphs(s.paragraphs) +
                  "</draw:text-box></draw:frame>";
          break;
        case DescribedShape::Picture:
          body += "<draw:frame" + geometry(s.box) +
                  "><draw:image xlink:href=\"Pictures/a.png\" xlink:type=\"simple\"/></draw:frame>";
          break;
        case DescribedShape::Table: {
          body += "<draw:frame" + geometry(s.box) + "><table:table><table:table-column/><table:table-row>";
          // The table has a single row, with one cell for each paragraph.
          for (const QString& p : s.paragraphs)
            body += "<table:table-cell>" + paragraph(p) + "</table:table-cell>";
          body += "</table:table-row></table:table></draw:frame>";
          break;
        }
        case DescribedShape::Group:
          body += "<draw:g>";
          // Each paragraph becomes a member shape, and all members share the group's box because
          // draw:g itself is written without geometry.
          for (const QString& p : s.paragraphs)
            body += "<draw:custom-shape" + geometry(s.box) + ">" + paragraph(p) + "</draw:custom-shape>";
          body += "</draw:g>";
          break;
      }
    }
    body +=
        "<presentation:notes><draw:frame><draw:text-box><text:p>Speaker notes</text:p></draw:text-box>"
        "</draw:frame></presentation:notes></draw:page>";
  }
  return odfContentDocument(body);
}

QByteArray buildZip(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  // Starts as an empty in-memory buffer that libzip enlarges when it writes the archive.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open_from_source");
  // zip_close releases the archive's reference to the buffer. This extra one keeps the buffer
  // alive so the finished bytes can be read below; zip_source_free drops it.
  zip_source_keep(buffer);
  bool first = true;
  for (const auto& [name, data] : entries) {
    // The final 0 tells libzip not to free the data. It keeps only the pointer and reads through
    // it in zip_close, so entries must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
    const zip_int64_t index = zip_file_add(zip, name.constData(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add");
    zip_set_file_compression(zip, zip_uint64_t(index), first ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    first = false;
  }
  // The archive is written here, not when the entries are added, so the size and bytes are
  // available only after this call.
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
  QByteArray out;
  zip_stat_t st;
  if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
    out.resize(qsizetype(st.size));
    zip_source_read(buffer, out.data(), st.size);
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

QByteArray odfPackage(const QByteArray& contentXml, const QByteArray& mimetype) {
  static const QByteArray styles =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\">"
      "<office:automatic-styles><style:page-layout style:name=\"PM1\"><style:page-layout-properties "
      "fo:page-width=\"28cm\" fo:page-height=\"15.75cm\"/></style:page-layout></office:automatic-styles>"
      "<office:master-styles><style:master-page style:name=\"Default\" style:page-layout-name=\"PM1\"/>"
      "</office:master-styles></office:document-styles>";
  const QByteArray manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" +
      mimetype +
      "\"/><manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
      "</manifest:manifest>";
  // mimetype has to stay first, since buildZip stores only the first entry uncompressed. The same
  // type string also goes into the manifest's root entry, so the two agree.
  return buildZip({{"mimetype", mimetype},
                   {"content.xml", contentXml},
                   {"styles.xml", styles},
                   {"META-INF/manifest.xml", manifest}});
}

QByteArray buildOdfPresentation(const DeckDescription& deck) {
  return odfPackage(odfContentXml(deck));
}
