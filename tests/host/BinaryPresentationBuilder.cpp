/*
 * Writes legacy binary PowerPoint files from deck descriptions. Writer appends each save to one
 * growing document stream: notes pages, changed slides, the document record, a persist directory
 * with their offsets, and a user edit that links back to the previous edit. Once the last save is
 * done, the Current User stream is made to point at the newest edit. Both streams then go into an
 * OLE2 compound file through libgsf. The records are nested byte arrays built from the inside out
 * with pptRecord.
 */
#include "BinaryPresentationBuilder.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <QtEndian>
#include <map>

namespace {
void put16(QByteArray& b, quint16 v) {
  char raw[2];
  qToLittleEndian(v, raw);
  b.append(raw, 2);
}
void put32(QByteArray& b, quint32 v) {
  char raw[4];
  qToLittleEndian(v, raw);
  b.append(raw, 4);
}
QByteArray u32s(std::initializer_list<quint32> values) {
  QByteArray b;
  for (quint32 v : values) put32(b, v);
  return b;
}

// Guards toLatin1(), which cannot represent characters above 0xFF; one such character sends the
// whole text to 16-bit records.
bool isLatin1(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return false;
  return true;
}

// A header record, then the characters as 8-bit (0x0FA8) or 16-bit (0x0FA0) text. An empty text
// gives the header alone, so readers must cope with a header that no characters follow.
QByteArray textRecords(const QString& text, bool byteText) {
  QByteArray out = pptRecord(0x0F9F, u32s({4}));  // text header: "other" text
  if (text.isEmpty()) return out;
  if (byteText && isLatin1(text)) return out + pptRecord(0x0FA8, text.toLatin1());
  QByteArray chars;
  for (QChar c : text) put16(chars, c.unicode());
  return out + pptRecord(0x0FA0, chars);
}

// Stores the edges in the order top, left, right, bottom, each converted from EMU by itself. One
// unit is 1587.5 EMU and the division truncates. A box at x 914400, y 457200, 1828800 wide and
// 6350 high becomes 288, 576, 1728, 292. The 64-bit parameter keeps the product with 576 from
// overflowing.
QByteArray anchor(const ShapeBox& box) {
  // Master units, 576 per inch.
  auto mu = [](qint64 emu) { return qint32(emu * 576 / 914400); };
  return pptRecord(0xF010, u32s({quint32(mu(box.y)), quint32(mu(box.x)), quint32(mu(box.x + box.cx)),
                                 quint32(mu(box.y + box.cy))}));
}

// The shape type travels in the record header's instance field, not in the body.
QByteArray fsp(quint16 shapeType, quint32 spid, quint32 flags) {
  return pptRecord(0xF00A, u32s({spid, flags}), shapeType);
}

// Bits of the shape record's flag word. The drawing's root shape is a group and the patriarch, a
// nested group's own shape is a group with an anchor, and group members are marked as children.
constexpr quint32 fspGroup = 0x1, fspChild = 0x2, fspPatriarch = 0x4, fspHaveAnchor = 0x200,
                  fspHaveSpt = 0x800;

// Keeps the state that links one save to the next: the stream so far, the offset of the last edit
// and the last slide records. Holds the options by reference, so they must outlive the writer.
class Writer {
 public:
  explicit Writer(const BinaryPresentationOptions& options) : m_options(options) {}

  // One save: the document and the slides that differ from `previous`.
  void save(const DeckDescription& deck, const std::vector<QByteArray>* previousSlides) {
    // Id 1 is the document and slides start at 2. With three slides, the slides take 2 to 4 and
    // their notes pages 5 to 7.
    std::map<quint32, quint32> dir;     // persist id -> offset
    std::vector<QByteArray> slideText;  // slide-list text records per slide
    std::vector<QByteArray> slides;
    // Notes pages take the persist ids after the slides'.
    auto notesId = [&](std::size_t i) {
      // Returns 0 for a slide without notes, which the slide atom stores as "no notes page". With
      // two slides, notes on the second get 2 + 2 + 1 = 5.
      return i < std::size_t(m_options.notes.size()) && !m_options.notes[qsizetype(i)].isEmpty()
                 ? quint32(2 + deck.slides.size() + i)
                 : 0u;
    };
    for (std::size_t i = 0; i < deck.slides.size(); ++i) {
      QByteArray listTexts;
      // Built for every slide, even those not written again: the comparison below needs the bytes
      // and the document needs the list texts.
      slides.push_back(slideRecord(deck.slides[i], listTexts, notesId(i)));
      slideText.push_back(listTexts);
    }
    for (std::size_t i = 0; i < deck.slides.size(); ++i) {
      if (!notesId(i)) continue;
      // The offset is taken before the record is appended, so it names the record's first byte.
      dir[notesId(i)] = quint32(m_stream.size());
      m_stream += notesRecord(m_options.notes[qsizetype(i)], quint32(2 + i));
    }
    // Slides first, so the document can be written after them in the same save.
    for (std::size_t i = 0; i < slides.size(); ++i) {
      // A skipped slide gets no entry in this save's directory; it is found through the directory
      // of the earlier save. If only text kept in the slide list changed, the slide bytes are
      // equal, but the document carrying that text is written anew in each save.
      if (previousSlides && i < previousSlides->size() && (*previousSlides)[i] == slides[i]) continue;
      dir[quint32(2 + i)] = quint32(m_stream.size());
      m_stream += slides[i];
    }
    dir[1] = quint32(m_stream.size());
    m_stream += documentRecord(deck, slideText);
    m_lastSlides = slides;

    const quint32 dirOffset = quint32(m_stream.size());
    QByteArray dirBody;
    for (const auto& [id, offset] : dir) {
      // The low 20 bits hold the id and the bits above them the number of consecutive offsets that
      // follow. Each entry here is a run of one, so id 2 is stored as 0x00100002.
      put32(dirBody, id | (1u << 20));
      put32(dirBody, offset);
    }
    if (m_options.encryptedEdit) {
      put32(dirBody, 100 | (1u << 20));
      // Where the session record will start: after the directory's 8-byte header, the body so far
      // and the 4 bytes of this offset itself. With three entries before it, that is 8 + 28 + 4 =
      // 40 bytes past the directory's start.
      put32(dirBody, quint32(m_stream.size() + 8 + dirBody.size() + 4));
    }
    QByteArray cryptSession;
    if (m_options.encryptedEdit) cryptSession = pptRecord(0x2F14, QByteArray(16, '\0'), 0, true);
    m_stream += pptRecord(0x1772, dirBody);
    m_stream += cryptSession;

    const quint32 editOffset = quint32(m_stream.size());
    QByteArray edit = u32s({256});     // last slide viewed
    put16(edit, 0);                    // version
    edit += char(0), edit += char(3);  // minor, major
    // The previous edit's offset (0 in the first save, which ends the chain), the directory, the
    // document's id and the first id left free by slides and notes. Two slides use ids up to 5, so
    // the last value is 6.
    edit += u32s({m_lastEdit, dirOffset, 1, 2 + 2 * quint32(deck.slides.size())});
    put16(edit, 1), put16(edit, 0);  // last view, unused
    if (m_options.encryptedEdit) put32(edit, 100);
    m_stream += pptRecord(0x0FF5, edit);
    m_lastEdit = editOffset;
  }

  const std::vector<QByteArray>& lastSlides() const { return m_lastSlides; }

  // Call after the last save, since it stores the offset of the newest edit. With the 8-byte
  // header, the token lies at byte 12 and the edit offset at byte 16 of the record; tests patch
  // and read them there.
  QByteArray currentUser() const {
    QByteArray body = u32s({0x14, 0xE391C05F, m_lastEdit});
    put16(body, 4);       // user name length
    put16(body, 0x03F4);  // file version
    body += char(3), body += char(0);
    put16(body, 0);
    body += "Test";
    put32(body, 8);  // release version
    return pptRecord(0x0FF6, body);
  }

  const QByteArray& stream() const { return m_stream; }

 private:
  QByteArray documentRecord(const DeckDescription& deck, const std::vector<QByteArray>& slideText) {
    // The slide size in master units: 5760 by 4320 is 10 by 7.5 inches. The second pair is the
    // notes page.
    QByteArray atom = u32s({5760, 4320, 4320, 5760, 1, 2, 0, 0});
    put16(atom, 1), put16(atom, 0);  // first slide number, size type
    atom += QByteArray(4, '\0');
    QByteArray list;
    for (std::size_t i = 0; i < deck.slides.size(); ++i) {
      // Refers to the slide by its persist id. The slide's list texts must follow directly,
      // because their position after this entry is what ties them to the slide.
      list += pptRecord(0x03F3, u32s({quint32(2 + i), 0, 0, quint32(256 + i), 0}));
      list += slideText[i];
    }
    return pptRecord(0x03E8, pptRecord(0x03E9, atom) + pptRecord(0x0FF0, list, 0, true), 0, true);
  }

  // A notes page: the slide's image (no text) and the notes text.
  QByteArray notesRecord(const QString& text, quint32 slideId) {
    quint32 spid = 1024;
    QByteArray shapes = pptRecord(
        0xF004, pptRecord(0xF009, QByteArray(16, '\0'), 0, false) + fsp(0, spid++, fspGroup | fspPatriarch),
        0, true);
    shapes += pptRecord(0xF004, fsp(1, spid++, fspHaveAnchor | fspHaveSpt), 0, true);
    QByteArray chars;
    for (QChar c : text) put16(chars, c.unicode());
    const QByteArray textbox = pptRecord(0x0F9F, u32s({2})) + pptRecord(0x0FA0, chars);  // notes text
    shapes += pptRecord(
        0xF004, fsp(202, spid++, fspHaveAnchor | fspHaveSpt) + pptRecord(0xF00D, textbox, 0, true), 0, true);
    const QByteArray dg = pptRecord(0xF008, u32s({3, spid}), 1) + pptRecord(0xF003, shapes, 0, true);
    const QByteArray drawing = pptRecord(0x040C, pptRecord(0xF002, dg, 1, true), 0, true);
    return pptRecord(0x03F0, pptRecord(0x03F1, u32s({slideId, 0})) + drawing, 0, true);
  }

  // Gives the slide record and adds to listTexts the text that belongs in the slide list. Shape
  // ids restart at 1024, so the same slide gives the same bytes in two saves, which save() relies
  // on. The notes id is part of them: a deck of another length shifts it, and a slide with notes
  // is then written again.
  QByteArray slideRecord(const DescribedSlide& slide, QByteArray& listTexts, quint32 notesId) {
    quint32 spid = 1024;
    int listIndex = 0;
    QByteArray shapes = pptRecord(
        0xF004, pptRecord(0xF009, QByteArray(16, '\0'), 0, false) + fsp(0, spid++, fspGroup | fspPatriarch),
        0, true);
    for (const DescribedShape& s : slide.shapes) {
      switch (s.kind) {
        case DescribedShape::TextBox: {
          const QString text = s.paragraphs.join(QChar(0x0D));
          if (m_options.wordArt) {
            QByteArray data;
            // WordArt separates lines with a line feed instead of a carriage return, and its text
            // ends with a zero character.
            for (QChar c : text) put16(data, c.unicode() == 0x0D ? u'\n' : c.unicode());
            put16(data, 0);
            // Three fixed entries of 6 bytes each come first, then the data of the complex ones in
            // the same order. A complex entry has bit 0x8000 set and holds its data's byte length:
            // "ab" plus the closing zero takes 6.
            QByteArray opt;
            put16(opt, 0x0085), put32(opt, 2);                     // a simple property first
            put16(opt, 0x80C0), put32(opt, quint32(data.size()));  // the text, complex
            put16(opt, 0x80C5), put32(opt, 4);                     // font name, complex
            opt += data + QByteArray("A\0\0\0", 4);
            shapes += pptRecord(
                0xF004,
                fsp(136, spid++, fspHaveAnchor | fspHaveSpt) + pptRecord(0xF00B, opt, 3) + anchor(s.box), 0,
                true);
            break;
          }
          QByteArray textbox;
          if (m_options.textInSlideList) {
            listTexts += textRecords(text, m_options.byteText);
            // The index counts this slide's list texts from 0, so it must rise in step with the
            // records appended to listTexts.
            textbox = pptRecord(0x0F9E, u32s({quint32(listIndex++)}));
          } else {
            textbox = textRecords(text, m_options.byteText);
          }
          textbox += m_options.extraTextRecords;
          shapes += pptRecord(0xF004,
                              fsp(202, spid++, fspHaveAnchor | fspHaveSpt) + anchor(s.box) +
                                  pptRecord(0xF00D, textbox, 0, true),
                              0, true);
          break;
        }
        case DescribedShape::Picture:
          shapes += pptRecord(0xF004, fsp(75, spid++, fspHaveAnchor | fspHaveSpt) + anchor(s.box), 0, true);
          break;
        case DescribedShape::Table:
        case DescribedShape::Group: {
          // Both are groups in this format; the members hold the text.
          const quint32 units = m_options.placedGroupMembers ? quint32(100 * s.paragraphs.size()) : 0;
          // The group's own coordinate system as left, top, right, bottom. Two members give 0, 0,
          // 1000, 200, with the members at heights 0 to 100 and 100 to 200.
          const QByteArray frame =
              m_options.placedGroupMembers ? u32s({0, 0, 1000, units}) : QByteArray(16, '\0');
          // The first shape in a group container stands for the group itself; the members follow
          // it.
          QByteArray group = pptRecord(
              0xF004, pptRecord(0xF009, frame) + fsp(0, spid++, fspGroup | fspHaveAnchor) + anchor(s.box), 0,
              true);
          quint32 top = 0;
          for (const QString& p : s.paragraphs) {
            const QByteArray place =
                m_options.placedGroupMembers ? u32s({0, top, 1000, top + 100}) : QByteArray(16, '\0');
            top += 100;
            group +=
                pptRecord(0xF004,
                          fsp(202, spid++, fspChild | fspHaveAnchor | fspHaveSpt) + pptRecord(0xF00F, place) +
                              pptRecord(0xF00D, textRecords(p, false), 0, true),
                          0, true);
          }
          shapes += pptRecord(0xF003, group, 0, true);
          break;
        }
      }
    }
    const QByteArray dg = pptRecord(0xF008, u32s({quint32(slide.shapes.size() + 1), spid}), 1) +
                          pptRecord(0xF003, shapes, 0, true);
    const QByteArray drawing = pptRecord(0x040C, pptRecord(0xF002, dg, 1, true), 0, true);
    QByteArray atomBody(24, '\0');
    // Bytes 16 to 19 of the atom, low byte first.
    for (int k = 0; k < 4; ++k) atomBody[16 + k] = char((notesId >> (8 * k)) & 0xFF);  // notes page
    const QByteArray slideAtom = pptRecord(0x03EF, atomBody, 2);
    return pptRecord(0x03EE, slideAtom + drawing, 0, true);
  }

  const BinaryPresentationOptions& m_options;
  QByteArray m_stream;
  // Stays 0 until the first save has written its edit.
  quint32 m_lastEdit = 0;
  std::vector<QByteArray> m_lastSlides;
};
}  // namespace

// The first 16 bits hold the instance above a 4-bit version, where 0xF marks a container: instance
// 1 as a container gives 0x001F. Instances must stay below 4096 to fit. The length counts the body
// without the 8-byte header.
QByteArray pptRecord(quint16 type, const QByteArray& body, quint16 instance, bool container) {
  QByteArray out;
  put16(out, quint16((instance << 4) | (container ? 0xF : 0)));
  put16(out, type);
  put32(out, quint32(body.size()));
  return out + body;
}

QByteArray buildCompoundFile(const std::vector<std::pair<QString, QByteArray>>& streams) {
  gsf_init();
  GsfOutput* memory = gsf_output_memory_new();
  GsfOutfile* ole = gsf_outfile_msole_new(memory);
  for (const auto& [name, data] : streams) {
    // "Storage/Stream" names a stream inside a storage.
    GsfOutfile* parent = ole;
    GsfOutput* storage = nullptr;
    QString leaf = name;
    if (name.contains(u'/')) {
      // The part before the first slash becomes the storage and the rest the stream's name inside
      // it.
      storage = gsf_outfile_new_child(ole, name.section(u'/', 0, 0).toUtf8().constData(), TRUE);
      parent = GSF_OUTFILE(storage);
      leaf = name.section(u'/', 1);
    }
    GsfOutput* child = gsf_outfile_new_child(parent, leaf.toUtf8().constData(), FALSE);
    gsf_output_write(child, gsf_off_t(data.size()), reinterpret_cast<const guint8*>(data.constData()));
    // Children are closed before their storage, and the storage before the compound file.
    gsf_output_close(child);
    g_object_unref(child);
    if (storage) {
      gsf_output_close(storage);
      g_object_unref(storage);
    }
  }
  // Closing completes the compound file, so the bytes may be fetched only after this.
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  // Copies the bytes, because the buffer belongs to the memory output released next.
  const QByteArray bytes(
      reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
      qsizetype(gsf_output_size(memory)));
  g_object_unref(memory);  // closed with the compound file
  return bytes;
}

BinaryPresentationStreams buildBinaryPresentationStreams(const DeckDescription& deck,
                                                         const BinaryPresentationOptions& options) {
  Writer writer(options);
  if (options.earlierSave) {
    writer.save(*options.earlierSave, nullptr);
    // A copy, because lastSlides() refers to the member that the second save replaces. The
    // options, notes included, apply to both saves.
    const std::vector<QByteArray> previous = writer.lastSlides();
    writer.save(deck, &previous);
  } else {
    writer.save(deck, nullptr);
  }
  return {writer.currentUser(), writer.stream()};
}

QByteArray wrapBinaryPresentation(const BinaryPresentationStreams& streams) {
  return buildCompoundFile({{QStringLiteral("Current User"), streams.currentUser},
                            {QStringLiteral("PowerPoint Document"), streams.document}});
}

QByteArray buildBinaryPresentation(const DeckDescription& deck, const BinaryPresentationOptions& options) {
  return wrapBinaryPresentation(buildBinaryPresentationStreams(deck, options));
}
