// Reads the text of a PowerPoint 97-2003 presentation: the "PowerPoint
// Document" stream of an OLE2 compound file, a sequence of records (8-byte
// header: version/instance, type, length; containers hold further records).
//
// The current state of the document is found through the "Current User"
// stream, which points at the newest UserEditAtom; each user edit points at
// its persist directory (persist id -> stream offset) and at the previous
// edit. Newer directories override older ones, so an incrementally saved file
// shows its latest text. The document container lists the slides in
// presentation order (SlideListWithText) together with the text of their
// placeholders; each slide container holds its drawing, whose top-level shapes
// carry their own text or refer to the placeholder text of the list.
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "base/Failure.h"
#include "readers/GroupFrame.h"
#include "readers/LittleEndian.h"
#include "readers/PresentationReader.h"
#include "readers/ole/CompoundFile.h"
#include "readers/ppt/BinaryTextStyle.h"

namespace {

// Record types used here.
enum RecordType : quint16 {
  rtDocument = 0x03E8,
  rtDocumentAtom = 0x03E9,
  rtSlide = 0x03EE,
  rtSlideAtom = 0x03EF,
  rtNotes = 0x03F0,
  rtSlidePersistAtom = 0x03F3,
  rtDrawing = 0x040C,
  rtEnvironment = 0x03F2,
  rtMainMaster = 0x03F8,
  rtFontCollection = 0x07D5,
  rtOEPlaceholderAtom = 0x0BC3,
  rtOutlineTextRefAtom = 0x0F9E,
  rtTextHeaderAtom = 0x0F9F,
  rtTextCharsAtom = 0x0FA0,
  rtStyleTextPropAtom = 0x0FA1,
  rtTxMasterStyleAtom = 0x0FA3,
  rtTextRulerAtom = 0x0FA6,
  rtTextBytesAtom = 0x0FA8,
  rtFontEntityAtom = 0x0FB7,
  rtCString = 0x0FBA,
  rtSlideNumberMCAtom = 0x0FD8,
  rtHeadersFooters = 0x0FD9,
  rtHeadersFootersAtom = 0x0FDA,
  rtDateTimeMCAtom = 0x0FF7,
  rtGenericDateMCAtom = 0x0FF8,
  rtHeaderMCAtom = 0x0FF9,
  rtFooterMCAtom = 0x0FFA,
  rtSlideListWithText = 0x0FF0,
  rtUserEditAtom = 0x0FF5,
  rtCurrentUserAtom = 0x0FF6,
  rtPersistDirectoryAtom = 0x1772,
  rtCryptSession10Container = 0x2F14,
  rtOfficeArtDgContainer = 0xF002,
  rtOfficeArtSpgrContainer = 0xF003,
  rtOfficeArtSpContainer = 0xF004,
  rtOfficeArtFSPGR = 0xF009,
  rtOfficeArtFSP = 0xF00A,
  rtOfficeArtFOPT = 0xF00B,
  rtOfficeArtClientTextbox = 0xF00D,
  rtOfficeArtChildAnchor = 0xF00F,
  rtOfficeArtClientAnchor = 0xF010,
  rtOfficeArtClientData = 0xF011,
};

constexpr quint32 headerTokenEncrypted = 0xF3D1C4DF;
// Where a slide atom names its notes page (a persist id; 0 for none).
constexpr qsizetype slideAtomNotesRef = 16;
// The text header kind of the speaker notes on a notes page.
constexpr int textTypeNotes = 2;
// Groups followed into groups at most: real decks nest a few levels; the
// records themselves bound the nesting, but not cheaply for hostile files.
constexpr int maxGroupDepth = 64;
// The drawing property that holds the text of a WordArt shape.
constexpr quint16 propGeometryTextUnicode = 0x00C0;
constexpr int recordHeaderSize = 8;
constexpr int userEditAtomMinSize = 0x1C;
constexpr int userEditAtomEncryptedSize = 0x20;
// Showing: where a slide atom names its master (a master id), and where the
// masters' list (the slide list of instance 1) gives each master's id.
constexpr qsizetype slideAtomMasterRef = 12;
constexpr quint16 masterListInstance = 1;
constexpr qsizetype masterPersistAtomMasterId = 12, masterPersistAtomSize = 16;
// Showing: the drawing property of a shape's rotation (16.16 fixed degrees), the shape kinds and flags.
constexpr quint16 propRotation = 0x0004;
// A shape's text box: its insets (EMU), wrapping and anchoring.
constexpr quint16 propTextLeft = 0x0081, propTextTop = 0x0082, propTextRight = 0x0083,
                  propTextBottom = 0x0084, propWrapText = 0x0085, propAnchorText = 0x0087;
constexpr qint32 wrapNone = 2;
constexpr double fixedPointOne = 65536.0;
constexpr int shapeTypeLine = 20, firstConnectorType = 32, lastConnectorType = 40, shapeTypePicture = 75,
              shapeTypeTextBox = 202;
constexpr quint32 shapeFlagOle = 0x10, shapeFlagFlipH = 0x40, shapeFlagFlipV = 0x80,
                  shapeFlagConnector = 0x100;
// Kinds of text (text headers and master styles).
constexpr int textTypeTitle = 0, textTypeBody = 1, textTypeOther = 4, textTypeCenterBody = 5,
              textTypeCenterTitle = 6, textTypeHalfBody = 7, textTypeQuarterBody = 8;

// Limits against hostile files. Even large real decks read well under a
// million record headers and have a few dozen saves; these bounds are far
// above that and keep a crafted file (slides sharing one huge drawing, edit
// chains that loop, directories naming millions of objects) from running long
// or filling memory.
constexpr int maxRecordsPerFile = 1 << 22;  // about 4 million record headers read
constexpr int maxUserEdits = 1 << 14;       // incremental saves followed back
constexpr int maxPersistObjects = 1 << 20;  // objects a deck's directories may name (real decks: thousands)
// The nesting this reader descends into is fixed (document > list, slide >
// drawing > group > shape > text box); it never follows containers deeper.

[[noreturn]] void damaged() {
  throw Failure(QStringLiteral("The file is damaged and cannot be read"));
}
[[noreturn]] void passwordProtected() {
  throw Failure(QStringLiteral("The presentation is password-protected"));
}
[[noreturn]] void tooOld() {
  throw Failure(
      QStringLiteral("The presentation was saved by PowerPoint 95 or earlier, which is not supported"));
}

struct Record {
  quint16 type = 0;
  quint16 instance = 0;
  QByteArrayView body;  // clipped to the enclosing record
};

// Reads records from the stream, counting every header against the limit.
class RecordReader {
 public:
  explicit RecordReader(QByteArrayView stream) : m_stream(stream) {}
  QByteArrayView stream() const { return m_stream; }

  // The record starting at `offset` of the stream, if its header fits.
  std::optional<Record> at(quint32 offset) { return at(m_stream, offset); }

  // The record at `offset` within `within`; a body running past the end is cut.
  std::optional<Record> at(QByteArrayView within, qsizetype offset) {
    if (offset < 0 || offset + recordHeaderSize > within.size()) return std::nullopt;
    if (++m_records > maxRecordsPerFile)
      throw Failure(QStringLiteral("The presentation is too complex to read"));
    const quint16 verInst = u16(within, offset);
    Record r;
    r.instance = verInst >> 4;
    r.type = u16(within, offset + 2);
    const qint64 len = u32(within, offset + 4);
    const qint64 start = offset + recordHeaderSize;
    r.body = within.sliced(start, std::min<qint64>(len, within.size() - start));
    return r;
  }

  // Calls fn(record) for each child record of a container body, in order;
  // fn returns false to stop.
  template <typename F>
  void forEachChild(QByteArrayView body, F&& fn) {
    qsizetype offset = 0;
    while (auto r = at(body, offset)) {
      if (!fn(*r)) return;
      offset += recordHeaderSize + r->body.size();
    }
  }

  std::optional<Record> firstChild(QByteArrayView body, quint16 type) {
    std::optional<Record> found;
    forEachChild(body, [&](const Record& r) {
      if (r.type != type) return true;
      found = r;
      return false;
    });
    return found;
  }

 private:
  QByteArrayView m_stream;
  int m_records = 0;
};

QString textOf(const Record& r) {
  if (r.type == rtTextCharsAtom) {
    const qsizetype units = r.body.size() / 2;
    QString s(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i) s[i] = QChar(u16(r.body, 2 * i));
    return s;
  }
  // Text bytes are the low bytes of UTF-16 code units whose high byte is zero.
  return QString::fromLatin1(r.body.data(), r.body.size());
}

bool isTextAtom(quint16 type) {
  return type == rtTextCharsAtom || type == rtTextBytesAtom;
}

// A text as stored: its characters and the fields in it. A field stands in
// the characters as one placeholder character, replaced by its value when
// the text is shown.
struct StoredText {
  struct Field {
    quint32 position = 0;
    quint16 type = 0;
    quint8 format = 0;
  };
  QString chars;
  std::vector<Field> fields;
  // For showing: the kind of text its header names (-1: none), its style runs and ruler.
  int textType = -1;
  QByteArrayView style, ruler;

  // Takes a style or ruler record for showing; false when the record is neither.
  bool addLook(const Record& r) {
    if (r.type == rtStyleTextPropAtom) return style = r.body, true;
    if (r.type == rtTextRulerAtom) return ruler = r.body, true;
    return false;
  }

  // Takes a text or field record; false when the record is neither.
  bool add(const Record& r) {
    if (isTextAtom(r.type)) {
      chars = textOf(r);
    } else if ((r.type == rtSlideNumberMCAtom || r.type == rtGenericDateMCAtom || r.type == rtHeaderMCAtom ||
                r.type == rtFooterMCAtom) &&
               r.body.size() >= 4) {
      fields.push_back({u32(r.body, 0), r.type, 0});
    } else if (r.type == rtDateTimeMCAtom && r.body.size() >= 5) {
      fields.push_back({u32(r.body, 0), r.type, quint8(r.body[4])});
    } else {
      return false;
    }
    return true;
  }
};

// What the slide's fields show: its number, the date, the header and footer.
struct FieldValues {
  int slideNumber = 1;
  // What automatic date fields show: the time the file was last saved, so the
  // text of a file stays the same from one reading to the next.
  QDateTime clock;
  QString header, footer, fixedDate;
  bool hasFixedDate = false;
  quint8 dateFormat = 0;
};

// A date field's time in one of the date formats a field offers.
QString formatDate(quint8 format, const QDateTime& now) {
  const QLocale locale = QLocale::system();
  switch (format) {
    case 1:
    case 2:
      return locale.toString(now.date(), QLocale::LongFormat);
    case 6:
    case 7:
      return locale.toString(now, QLocale::ShortFormat);
    case 8:
    case 10:
      return locale.toString(now.time(), QLocale::ShortFormat);
    case 9:
    case 11:
    case 12:
      return locale.toString(now.time(), QLocale::LongFormat);
    default:
      return locale.toString(now.date(), QLocale::ShortFormat);
  }
}

// The text with its fields' values; `positions`, when given, receives where
// each stored character (and the end) lands in it.
QString resolve(const StoredText& stored, const FieldValues& values, std::vector<int>* positions = nullptr) {
  QString text = stored.chars;
  if (positions) {
    positions->resize(static_cast<size_t>(text.size()) + 1);
    for (size_t i = 0; i < positions->size(); ++i) (*positions)[i] = static_cast<int>(i);
  }
  // From the last field back, so earlier positions stay valid.
  std::vector<StoredText::Field> fields = stored.fields;
  std::sort(fields.begin(), fields.end(),
            [](const auto& a, const auto& b) { return a.position > b.position; });
  for (const auto& f : fields) {
    if (f.position >= quint32(text.size())) continue;
    QString value;
    switch (f.type) {
      case rtSlideNumberMCAtom:
        value = QString::number(values.slideNumber);
        break;
      case rtDateTimeMCAtom:
        value = formatDate(f.format, values.clock);
        break;
      case rtGenericDateMCAtom:
        value = values.hasFixedDate ? values.fixedDate : formatDate(values.dateFormat, values.clock);
        break;
      case rtHeaderMCAtom:
        value = values.header;
        break;
      default:
        value = values.footer;
        break;
    }
    text.replace(qsizetype(f.position), 1, value);
    if (positions)
      for (size_t i = size_t(f.position) + 1; i < positions->size(); ++i)
        (*positions)[i] += static_cast<int>(value.size()) - 1;
  }
  return text;
}

qint64 toEmu(qint64 masterUnits) {
  return masterUnitsToEmu(masterUnits);
}

std::optional<ShapeBox> anchorBox(const Record& anchor) {
  qint64 top, left, right, bottom;
  if (anchor.body.size() >= 16) {
    top = i32(anchor.body, 0), left = i32(anchor.body, 4), right = i32(anchor.body, 8),
    bottom = i32(anchor.body, 12);
  } else if (anchor.body.size() >= 8) {
    top = i16(anchor.body, 0), left = i16(anchor.body, 2), right = i16(anchor.body, 4),
    bottom = i16(anchor.body, 6);
  } else {
    return std::nullopt;
  }
  return ShapeBox{toEmu(left), toEmu(top), toEmu(right - left), toEmu(bottom - top)};
}

// The text of a WordArt shape, kept among its drawing properties: a table of
// 6-byte entries (id, value), then the data of the complex ones in order.
std::optional<QString> wordArtText(const Record& opt) {
  const qsizetype count = opt.instance;
  const QByteArrayView b = opt.body;
  if (count * 6 > b.size()) return std::nullopt;
  qsizetype data = count * 6;
  for (qsizetype k = 0; k < count; ++k) {
    const quint16 id = u16(b, 6 * k);
    const quint32 value = u32(b, 6 * k + 2);
    if (!(id & 0x8000)) continue;  // not complex: no data after the table
    if (value > quint32(b.size() - data)) return std::nullopt;
    if ((id & 0x3FFF) == propGeometryTextUnicode) {
      QString text = textOf(Record{rtTextCharsAtom, 0, b.sliced(data, value)});
      if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) text.truncate(nul);
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(u'\n', u'\r');
      return text;
    }
    data += value;
  }
  return std::nullopt;
}

// A rectangle given as left, top, right, bottom (group frames and child anchors).
std::optional<ShapeBox> edgesBox(const Record& r) {
  if (r.body.size() < 16) return std::nullopt;
  const qint64 left = i32(r.body, 0), top = i32(r.body, 4), right = i32(r.body, 8), bottom = i32(r.body, 12);
  return ShapeBox{left, top, right - left, bottom - top};
}

// A simple drawing property's value, if the shape sets it.
std::optional<qint32> simpleProperty(const Record& opt, quint16 property) {
  const qsizetype count = opt.instance;
  if (count * 6 > opt.body.size()) return std::nullopt;
  for (qsizetype k = 0; k < count; ++k)
    if ((u16(opt.body, 6 * k) & 0x3FFF) == property && !(u16(opt.body, 6 * k) & 0x8000))
      return i32(opt.body, 6 * k + 2);
  return std::nullopt;
}

// What showing a shape needs of its records besides its text.
struct ShapeGeometry {
  std::optional<ShapeBox> slideBox;    // a top-level shape's anchor, in EMU
  std::optional<ShapeBox> childBox;    // a group member's anchor, in its group's units
  std::optional<ShapeBox> groupUnits;  // a group's own shape: the frame of its members' units
  double rotation = 0;
  int type = -1;
  quint32 flags = 0;
  bool placeholder = false;
  // Its text box as the drawing properties give it.
  std::optional<qint32> insets[4], wrap, anchor;
};

// The master's text styles by kind of text, and the document's defaults.
struct MasterStyles {
  std::map<int, PptMasterStyle> kinds;
};

class BinaryPresentationParser {
 public:
  BinaryPresentationParser(QByteArrayView stream, bool deep, bool display = false)
      : m_records(stream), m_deep(deep), m_display(display) {}

  Deck read(std::optional<quint32> currentEdit, const QDateTime& savedAt) {
    readEdits(currentEdit);
    const auto docOffset = m_persist.value(m_docPersistId, UINT32_MAX);
    const auto doc = m_records.at(docOffset);
    if (!doc || doc->type != rtDocument) damaged();

    Deck deck;
    FieldValues fieldValues;
    fieldValues.clock = savedAt;
    if (auto atom = m_records.firstChild(doc->body, rtDocumentAtom); atom && atom->body.size() >= 8) {
      const qint64 w = i32(atom->body, 0), h = i32(atom->body, 4);
      if (w > 0 && h > 0) deck.slideWidth = toEmu(w), deck.slideHeight = toEmu(h);
      if (atom->body.size() >= 34) fieldValues.slideNumber = i16(atom->body, 32);
    }
    std::optional<Record> slideList;
    m_records.forEachChild(doc->body, [&](const Record& r) {
      if (r.type == rtSlideListWithText && r.instance == 0 && !slideList) slideList = r;
      if (r.type == rtHeadersFooters && r.instance == 3) readHeadersFooters(r, fieldValues);
      if (m_display && r.type == rtEnvironment) readEnvironment(r);
      if (m_display && r.type == rtSlideListWithText && r.instance == masterListInstance) readMasterList(r);
      return true;
    });
    deck.looksRead = m_display;
    if (!slideList) return deck;

    // Each slide's entry: its persist id, then the placeholder texts that
    // belong to it (a text header, then its characters and fields).
    struct SlideEntry {
      quint32 persistId = 0;
      std::vector<StoredText> texts;
    };
    std::vector<SlideEntry> entries;
    m_records.forEachChild(slideList->body, [&](const Record& r) {
      if (r.type == rtSlidePersistAtom) {
        if (r.body.size() >= 4) entries.push_back({u32(r.body, 0), {}});
      } else if (!entries.empty() && r.type == rtTextHeaderAtom) {
        entries.back().texts.emplace_back();
        if (r.body.size() >= 4) entries.back().texts.back().textType = static_cast<int>(u32(r.body, 0));
      } else if (!entries.empty() && !entries.back().texts.empty()) {
        StoredText& text = entries.back().texts.back();
        if (!text.add(r)) text.addLook(r);
      }
      return true;
    });
    for (const SlideEntry& entry : entries) {
      deck.slides.push_back(readSlide(entry.persistId, entry.texts, fieldValues));
      ++fieldValues.slideNumber;
    }
    return deck;
  }

 private:
  // Follows the user edits from the newest back, merging their persist
  // directories (newest first, so older entries never replace newer ones).
  void readEdits(std::optional<quint32> currentEdit) {
    std::optional<quint32> offset = currentEdit;
    auto edit = offset ? m_records.at(*offset) : std::nullopt;
    if (!edit || edit->type != rtUserEditAtom || edit->body.size() < userEditAtomMinSize) {
      // No usable pointer from the Current User stream: take the last user
      // edit found among the top-level records.
      offset = findLastUserEdit();
      if (!offset) damaged();
    }
    QSet<quint32> seen;
    bool newest = true;
    while (offset && *offset != 0 && !seen.contains(*offset)) {
      if (seen.size() >= maxUserEdits) break;
      seen.insert(*offset);
      edit = m_records.at(*offset);
      if (!edit || edit->type != rtUserEditAtom || edit->body.size() < userEditAtomMinSize) {
        if (newest) damaged();
        break;  // an older edit that cannot be read: keep what the newer ones give
      }
      const QByteArrayView b = edit->body;
      if (newest) {
        m_docPersistId = u32(b, 16);
        if (b.size() >= userEditAtomEncryptedSize && u32(b, 0x1C) != 0) passwordProtected();
        newest = false;
      }
      readPersistDirectory(u32(b, 12));
      offset = u32(b, 8);  // the previous edit, 0 for the first
    }
    // An encrypted document keeps its session record among the persist objects.
    for (quint32 objectOffset : std::as_const(m_persist))
      if (auto r = m_records.at(objectOffset); r && r->type == rtCryptSession10Container) passwordProtected();
  }

  // The header, footer and date that the slides' fields show.
  void readHeadersFooters(const Record& container, FieldValues& values) {
    m_records.forEachChild(container.body, [&](const Record& r) {
      if (r.type == rtHeadersFootersAtom && r.body.size() >= 4) {
        values.dateFormat = quint8(i16(r.body, 0));
        values.hasFixedDate = (u16(r.body, 2) & 0x4) != 0;
      } else if (r.type == rtCString) {
        const QString text = textOf(Record{rtTextCharsAtom, 0, r.body});
        if (r.instance == 0) values.fixedDate = text;
        if (r.instance == 1) values.header = text;
        if (r.instance == 2) values.footer = text;
      }
      return true;
    });
  }

  std::optional<quint32> findLastUserEdit() {
    std::optional<quint32> last;
    const QByteArrayView stream = m_records.stream();
    qsizetype offset = 0;
    while (auto r = m_records.at(stream, offset)) {
      if (r->type == rtUserEditAtom && r->body.size() >= userEditAtomMinSize) last = quint32(offset);
      offset += recordHeaderSize + r->body.size();
    }
    return last;
  }

  void readPersistDirectory(quint32 offset) {
    const auto dir = m_records.at(offset);
    if (!dir || dir->type != rtPersistDirectoryAtom) return;
    const QByteArrayView b = dir->body;
    qsizetype at = 0;
    while (at + 4 <= b.size()) {
      const quint32 head = u32(b, at);
      const quint32 firstId = head & 0xFFFFF;
      const quint32 count = head >> 20;
      at += 4;
      for (quint32 k = 0; k < count && at + 4 <= b.size(); ++k, at += 4) {
        if (m_persist.size() >= maxPersistObjects) return;
        if (!m_persist.contains(firstId + k)) m_persist.insert(firstId + k, u32(b, at));
      }
    }
  }

  Slide readSlide(quint32 persistId, const std::vector<StoredText>& placeholderTexts,
                  const FieldValues& fields) {
    Slide slide;
    const auto container = m_records.at(m_persist.value(persistId, UINT32_MAX));
    if (!container || container->type != rtSlide) return slide;  // a dangling entry: an empty slide
    const auto drawing = m_records.firstChild(container->body, rtDrawing);
    if (!drawing) return slide;
    const auto dg = m_records.firstChild(drawing->body, rtOfficeArtDgContainer);
    if (!dg) return slide;
    const auto top = m_records.firstChild(dg->body, rtOfficeArtSpgrContainer);
    if (!top) return slide;
    bool first = true;  // the first shape of the top group is the group itself
    m_records.forEachChild(top->body, [&](const Record& r) {
      if (r.type != rtOfficeArtSpContainer && r.type != rtOfficeArtSpgrContainer) return true;
      if (first) {
        first = false;
        return true;
      }
      slide.shapes.push_back(r.type == rtOfficeArtSpContainer ? readShape(r, placeholderTexts, fields)
                                                              : readGroup(r));
      if (m_deep && r.type == rtOfficeArtSpgrContainer)
        readGroupMembers(r, SlidePlace(), static_cast<int>(slide.shapes.size()), placeholderTexts, fields,
                         slide.nested, 0);
      return true;
    });
    if (m_deep) readNotes(*container, fields, slide.nested);
    if (m_display) {
      slide.look = readLook(*container, *top, placeholderTexts, fields);
      reconcileLook(slide.look, slide);
    }
    return slide;
  }

  // ---- showing ----

  // The document's fonts and its default text style, which every text takes after last.
  void readEnvironment(const Record& environment) {
    m_records.forEachChild(environment.body, [&](const Record& r) {
      if (r.type == rtFontCollection) {
        m_records.forEachChild(r.body, [&](const Record& font) {
          if (font.type != rtFontEntityAtom) return true;
          QString name =
              textOf(Record{rtTextCharsAtom, 0, font.body.first(std::min<qsizetype>(font.body.size(), 64))});
          if (const qsizetype nul = name.indexOf(QChar(0)); nul >= 0) name.truncate(nul);
          if (m_fonts.size() <= font.instance) m_fonts.resize(font.instance + 1);
          m_fonts[font.instance] = name;
          return true;
        });
      } else if (r.type == rtTxMasterStyleAtom) {
        if (auto style = parseMasterStyle(r.body, r.instance)) m_defaults.kinds[r.instance] = *style;
      }
      return true;
    });
  }

  // Which persist object each master id names (the masters' list).
  void readMasterList(const Record& list) {
    m_records.forEachChild(list.body, [&](const Record& r) {
      if (r.type == rtSlidePersistAtom && r.body.size() >= masterPersistAtomSize)
        m_masterObjects.insert(u32(r.body, masterPersistAtomMasterId), u32(r.body, 0));
      return true;
    });
  }

  // The text styles of the master a slide (or title master) names.
  const MasterStyles& mastersOf(const Record& slideContainer, int depth = 0) {
    static const MasterStyles none;
    const auto atom = m_records.firstChild(slideContainer.body, rtSlideAtom);
    if (!atom || atom->body.size() < slideAtomMasterRef + 4) return none;
    const quint32 id = u32(atom->body, slideAtomMasterRef);
    if (auto it = m_masters.find(id); it != m_masters.end()) return it->second;
    MasterStyles styles;
    const auto master = m_records.at(m_persist.value(m_masterObjects.value(id, UINT32_MAX), UINT32_MAX));
    if (master && master->type == rtMainMaster) {
      m_records.forEachChild(master->body, [&](const Record& r) {
        if (r.type == rtTxMasterStyleAtom)
          if (auto style = parseMasterStyle(r.body, r.instance)) styles.kinds[r.instance] = *style;
        return true;
      });
    } else if (master && master->type == rtSlide && depth == 0) {
      styles = mastersOf(*master, depth + 1);  // a title master: its own master's styles
    }
    return m_masters.emplace(id, std::move(styles)).first->second;
  }

  // The styles a kind of text takes after, nearest first: its own kind on the
  // master, the kind it is a variant of, the document's default.
  std::vector<const PptMasterStyle*> stylesFor(int textType, const MasterStyles& master) const {
    std::vector<const PptMasterStyle*> chain;
    auto add = [&](const MasterStyles& from, int kind) {
      if (auto it = from.kinds.find(kind); it != from.kinds.end()) chain.push_back(&it->second);
    };
    add(master, textType);
    if (textType == textTypeCenterBody || textType == textTypeHalfBody || textType == textTypeQuarterBody)
      add(master, textTypeBody);
    if (textType == textTypeCenterTitle) add(master, textTypeTitle);
    if (textType < 0) add(master, textTypeOther);
    add(m_defaults, textTypeOther);
    return chain;
  }

  ShapeGeometry geometryOf(const Record& sp) {
    ShapeGeometry g;
    m_records.forEachChild(sp.body, [&](const Record& r) {
      if (r.type == rtOfficeArtClientAnchor) {
        g.slideBox = anchorBox(r);
      } else if (r.type == rtOfficeArtChildAnchor) {
        g.childBox = edgesBox(r);
      } else if (r.type == rtOfficeArtFSPGR) {
        g.groupUnits = edgesBox(r);
      } else if (r.type == rtOfficeArtFSP && r.body.size() >= 8) {
        g.type = r.instance;
        g.flags = u32(r.body, 4);
      } else if (r.type == rtOfficeArtFOPT) {
        if (auto rotation = simpleProperty(r, propRotation)) g.rotation = *rotation / fixedPointOne;
        const quint16 insets[] = {propTextLeft, propTextTop, propTextRight, propTextBottom};
        for (int i = 0; i < 4; ++i) g.insets[i] = simpleProperty(r, insets[i]);
        g.wrap = simpleProperty(r, propWrapText);
        g.anchor = simpleProperty(r, propAnchorText);
      } else if (r.type == rtOfficeArtClientData) {
        g.placeholder = m_records.firstChild(r.body, rtOEPlaceholderAtom).has_value();
      }
      return true;
    });
    return g;
  }

  // Where a shape lands: through its group's frame, or by its own anchor on the slide.
  std::optional<Placement> placementOf(const ShapeGeometry& g, const GroupFrame* frame) {
    std::optional<Placement> out;
    if (frame && g.childBox) {
      out = placeInGroup(Placement{*g.childBox, g.rotation, false, false}, *frame);
    } else if (g.slideBox) {
      out = Placement{*g.slideBox, g.rotation, false, false};
    }
    if (!out) return out;
    // A shape turned by a quarter keeps its anchor as if upright: its own box is that one turned.
    double r = std::fmod(out->rotation, 180.0);
    if (r < 0) r += 180.0;
    if (r >= 45 && r < 135) {
      ShapeBox& b = out->box;
      b = ShapeBox{b.x + b.cx / 2 - b.cy / 2, b.y + b.cy / 2 - b.cx / 2, b.cy, b.cx};
    }
    out->flipH = (g.flags & shapeFlagFlipH) != 0;
    out->flipV = (g.flags & shapeFlagFlipV) != 0;
    return out;
  }

  SlideLook readLook(const Record& container, const Record& top,
                     const std::vector<StoredText>& placeholderTexts, const FieldValues& fields) {
    SlideLook look;
    const MasterStyles& master = mastersOf(container);
    bool first = true;
    int number = 0;
    m_records.forEachChild(top.body, [&](const Record& r) {
      if (r.type != rtOfficeArtSpContainer && r.type != rtOfficeArtSpgrContainer) return true;
      if (first) {
        first = false;
        return true;
      }
      lookOf(r, ++number, SlidePlace(), nullptr, placeholderTexts, fields, master, look, 0);
      return true;
    });
    return look;
  }

  void lookOf(const Record& r, int number, const SlidePlace& where, const GroupFrame* frame,
              const std::vector<StoredText>& placeholderTexts, const FieldValues& fields,
              const MasterStyles& master, SlideLook& look, int depth) {
    if (r.type == rtOfficeArtSpContainer) {
      look.shapes.push_back(shapeLook(r, number, where, frame, placeholderTexts, fields, master));
      return;
    }
    if (depth >= maxGroupDepth) return;
    // A group: its own shape first (its place and the frame of its members), then the members.
    std::optional<GroupFrame> members;
    bool self = true;
    int member = 0;
    m_records.forEachChild(r.body, [&](const Record& c) {
      if (c.type != rtOfficeArtSpContainer && c.type != rtOfficeArtSpgrContainer) return true;
      if (self) {
        self = false;
        ShapeLook group;
        group.kind = ShapeLook::Kind::Group;
        group.shape = number;
        group.where = where;
        const ShapeGeometry g = geometryOf(c);
        if (const auto placed = placementOf(g, frame)) {
          group.placed = true;
          group.box = placed->box;
          group.rotation = placed->rotation;
          const ShapeBox own = frame && g.childBox ? *g.childBox : g.slideBox.value_or(ShapeBox{});
          members = GroupFrame{*placed, g.groupUnits.value_or(own)};
        }
        look.shapes.push_back(std::move(group));
        return true;
      }
      lookOf(c, number, SlidePlace::groupMember(where, ++member), members ? &*members : nullptr,
             placeholderTexts, fields, master, look, depth + 1);
      return true;
    });
  }

  ShapeLook shapeLook(const Record& sp, int number, const SlidePlace& where, const GroupFrame* frame,
                      const std::vector<StoredText>& placeholderTexts, const FieldValues& fields,
                      const MasterStyles& master) {
    ShapeLook look;
    look.shape = number;
    look.where = where;
    int textType = -1;
    StoredText used;
    const Shape shape = readShape(sp, placeholderTexts, fields, &textType, &used);
    const ShapeGeometry g = geometryOf(sp);
    if (const auto placed = placementOf(g, frame)) {
      look.placed = true;
      look.box = placed->box;
      look.rotation = placed->rotation;
    }
    if (g.flags & shapeFlagOle)
      look.kind = ShapeLook::Kind::Object;
    else if (g.type == shapeTypePicture)
      look.kind = ShapeLook::Kind::Picture;
    else if (g.type == shapeTypeLine || (g.type >= firstConnectorType && g.type <= lastConnectorType) ||
             (g.flags & shapeFlagConnector))
      look.kind = ShapeLook::Kind::Line;
    look.outlined = g.type != shapeTypeTextBox && !g.placeholder && look.kind == ShapeLook::Kind::Shape;
    if (shape.hasTextFrame) {
      look.kind = ShapeLook::Kind::Text;
      std::vector<int> positions;
      const QString resolved = resolve(used, fields, &positions);
      const int kind = used.textType >= 0 ? used.textType : textType;
      look.text = resolved == shape.text
                      ? pptTextLook(shape.text, positions, static_cast<int>(used.chars.size()), used.style,
                                    used.ruler, stylesFor(kind, master), m_fonts)
                      : plainTextLook(shape.text);
      TextLook& text = *look.text;
      if (g.insets[0]) text.insetLeft = *g.insets[0];
      if (g.insets[1]) text.insetTop = *g.insets[1];
      if (g.insets[2]) text.insetRight = *g.insets[2];
      if (g.insets[3]) text.insetBottom = *g.insets[3];
      text.wrap = g.wrap.value_or(0) != wrapNone;
      // Anchors: top, middle, bottom, each plain, centred or on the baseline.
      // Titles sit in the middle of their box unless said otherwise.
      const int anchor = g.anchor.value_or(kind == textTypeTitle || kind == textTypeCenterTitle ? 1 : 0);
      text.anchor = (anchor == 1 || anchor == 4)                                 ? TextLook::Anchor::Middle
                    : (anchor == 2 || anchor == 5 || anchor == 7 || anchor == 9) ? TextLook::Anchor::Bottom
                                                                                 : TextLook::Anchor::Top;
    }
    return look;
  }

  // Deep reading: the text of a group's members, "group 2" for the second,
  // "group 2.1" for the first member of that one when it is a group too.
  // (Tables are groups of cells in this format, so their cells read as members.)
  void readGroupMembers(const Record& group, const SlidePlace& where, int shapeNumber,
                        const std::vector<StoredText>& placeholderTexts, const FieldValues& fields,
                        std::vector<NestedText>& out, int depth) {
    if (depth >= maxGroupDepth) return;
    bool self = true;  // the group's own shape comes first
    int number = 0;
    m_records.forEachChild(group.body, [&](const Record& r) {
      if (r.type != rtOfficeArtSpContainer && r.type != rtOfficeArtSpgrContainer) return true;
      if (self) {
        self = false;
        return true;
      }
      const SlidePlace at = SlidePlace::groupMember(where, ++number);
      if (r.type == rtOfficeArtSpgrContainer) {
        readGroupMembers(r, at, shapeNumber, placeholderTexts, fields, out, depth + 1);
      } else {
        Shape member = readShape(r, placeholderTexts, fields);
        if (member.hasTextFrame && !member.text.isEmpty()) out.push_back({shapeNumber, at, member.text});
      }
      return true;
    });
  }

  // Deep reading: the speaker notes, the notes text of the slide's notes page.
  void readNotes(const Record& slideContainer, const FieldValues& fields, std::vector<NestedText>& out) {
    const auto atom = m_records.firstChild(slideContainer.body, rtSlideAtom);
    if (!atom || atom->body.size() < slideAtomNotesRef + 4) return;
    const quint32 notesId = u32(atom->body, slideAtomNotesRef);
    if (notesId == 0) return;
    const auto notes = m_records.at(m_persist.value(notesId, UINT32_MAX));
    if (!notes || notes->type != rtNotes) return;
    const auto drawing = m_records.firstChild(notes->body, rtDrawing);
    const auto dg = drawing ? m_records.firstChild(drawing->body, rtOfficeArtDgContainer) : std::nullopt;
    const auto top = dg ? m_records.firstChild(dg->body, rtOfficeArtSpgrContainer) : std::nullopt;
    if (!top) return;
    const std::vector<StoredText> none;
    m_records.forEachChild(top->body, [&](const Record& r) {
      if (r.type != rtOfficeArtSpContainer) return true;
      int textType = -1;
      Shape shape = readShape(r, none, fields, &textType);
      if (textType == textTypeNotes && !shape.text.isEmpty())
        out.push_back({0, SlidePlace::notes(), shape.text});
      return true;
    });
  }

  // `textType`, when given, receives the kind its text header names (title,
  // body, notes...); `used`, the stored text it shows.
  Shape readShape(const Record& sp, const std::vector<StoredText>& placeholderTexts,
                  const FieldValues& fields, int* textType = nullptr, StoredText* used = nullptr) {
    Shape shape;
    m_records.forEachChild(sp.body, [&](const Record& r) {
      if (r.type == rtOfficeArtFOPT && !shape.hasTextFrame) {
        // WordArt: searchable like any text shape, as its text is what the slide shows.
        if (auto text = wordArtText(r)) shape.hasTextFrame = true, shape.text = *text;
      } else if (r.type == rtOfficeArtClientAnchor) {
        if (auto box = anchorBox(r)) shape.hasBox = true, shape.box = *box;
      } else if (r.type == rtOfficeArtClientTextbox) {
        readTextbox(r, placeholderTexts, fields, shape, textType, used);
      }
      return true;
    });
    return shape;
  }

  // The client text of a shape: its own characters, or a reference to one of
  // the slide's placeholder texts.
  void readTextbox(const Record& textbox, const std::vector<StoredText>& placeholderTexts,
                   const FieldValues& fields, Shape& shape, int* textType, StoredText* used) {
    StoredText own;
    const StoredText* text = &own;
    m_records.forEachChild(textbox.body, [&](const Record& r) {
      if (r.type == rtTextHeaderAtom) {
        shape.hasTextFrame = true;
        if (r.body.size() >= 4) own.textType = static_cast<int>(u32(r.body, 0));
        if (textType && r.body.size() >= 4) *textType = own.textType;
      } else if (r.type == rtOutlineTextRefAtom && r.body.size() >= 4) {
        const qint32 index = i32(r.body, 0);
        if (index >= 0 && std::size_t(index) < placeholderTexts.size()) {
          shape.hasTextFrame = true;
          text = &placeholderTexts[std::size_t(index)];
        }
      } else if (own.add(r)) {
        shape.hasTextFrame = true;
      } else {
        own.addLook(r);  // styles only show; they never make a text frame
      }
      return true;
    });
    shape.text = resolve(*text, fields);
    if (used) *used = *text;
  }

  // A group on the slide: no text frame of its own; its position is the
  // anchor of its first shape container, which describes the group itself.
  Shape readGroup(const Record& group) {
    Shape shape;
    if (auto self = m_records.firstChild(group.body, rtOfficeArtSpContainer))
      if (auto anchor = m_records.firstChild(self->body, rtOfficeArtClientAnchor))
        if (auto box = anchorBox(*anchor)) shape.hasBox = true, shape.box = *box;
    return shape;
  }

  RecordReader m_records;
  bool m_deep;
  bool m_display;
  // Showing: the document's fonts by index, its default text styles, each master's.
  std::vector<QString> m_fonts;
  MasterStyles m_defaults;
  std::map<quint32, MasterStyles> m_masters;  // by master id
  QHash<quint32, quint32> m_masterObjects;    // master id -> persist id
  QHash<quint32, quint32> m_persist;
  quint32 m_docPersistId = 1;
};

QByteArray streamAt(const CompoundFile& file, const QStringList& path) {
  const int entry = file.find(path);
  return file.isStream(entry) ? file.streamData(entry) : QByteArray();
}

// The last-saved (else created) time from the summary information property
// set; the current time when the file has none.
QDateTime savedTimeOf(const CompoundFile& file) {
  const QByteArray summary = streamAt(file, {QStringLiteral("\x05SummaryInformation")});
  const QByteArrayView ps(summary);
  constexpr quint32 lastSaved = 13, created = 12, vtFileTime = 64;
  if (ps.size() >= 48 && u16(ps, 0) == 0xFFFE && u32(ps, 24) >= 1) {
    const qsizetype section = u32(ps, 44);
    if (section >= 0 && section + 8 <= ps.size()) {
      const quint32 count = u32(ps, section + 4);
      std::optional<QDateTime> found[2];
      for (quint32 i = 0; i < count && i < 1000 && section + 8 + 8 * qsizetype(i) + 8 <= ps.size(); ++i) {
        const quint32 id = u32(ps, section + 8 + 8 * qsizetype(i));
        const qsizetype at = section + qsizetype(u32(ps, section + 12 + 8 * qsizetype(i)));
        if ((id != lastSaved && id != created) || at < 0 || at + 12 > ps.size() || u16(ps, at) != vtFileTime)
          continue;
        const quint64 ticks = quint64(u32(ps, at + 4)) | (quint64(u32(ps, at + 8)) << 32);
        // FILETIME counts 100 ns from 1601-01-01 UTC.
        constexpr qint64 unixEpochInTicks = 116444736000000000LL;
        if (ticks <= quint64(unixEpochInTicks)) continue;
        found[id == lastSaved ? 0 : 1] =
            QDateTime::fromMSecsSinceEpoch(qint64((ticks - quint64(unixEpochInTicks)) / 10000), Qt::UTC)
                .toLocalTime();
      }
      if (found[0]) return *found[0];
      if (found[1]) return *found[1];
    }
  }
  return QDateTime::currentDateTime();
}

}  // namespace

Deck readBinaryPresentation(const ByteSource& bytes, ReadDetail detail) {
  const CompoundFile file(bytes);
  // An encrypted .pptx is an OLE2 file holding the encrypted package.
  if (file.isStream(file.find({QStringLiteral("EncryptedPackage")}))) passwordProtected();

  // Files saved for both PowerPoint 95 and 97 keep the 97 document in a storage of its own.
  QStringList base;
  if (file.isStream(file.find({QStringLiteral("PP97_DUALSTORAGE"), QStringLiteral("PowerPoint Document")})))
    base << QStringLiteral("PP97_DUALSTORAGE");
  const int documentEntry = file.find(base + QStringList{QStringLiteral("PowerPoint Document")});
  if (!file.isStream(documentEntry)) {
    if (file.find({QStringLiteral("PP40")}) >= 0) tooOld();
    throw Failure(QStringLiteral("The file is an OLE2 compound file that holds no presentation"));
  }

  std::optional<quint32> currentEdit;
  const QByteArray currentUser = streamAt(file, base + QStringList{QStringLiteral("Current User")});
  if (currentUser.size() >= 4) {
    // PowerPoint 95 wrote a shorter Current User record: a size, then that many bytes.
    const QByteArrayView cu(currentUser);
    if (currentUser.size() < 28 && qint64(u32(cu, 0)) + 4 == currentUser.size()) tooOld();
    if (currentUser.size() >= 24 && u16(cu, 2) == rtCurrentUserAtom) {
      if (u32(cu, 12) == headerTokenEncrypted) passwordProtected();
      currentEdit = u32(cu, 16);
    }
  }
  const QByteArray stream = file.streamData(documentEntry);
  BinaryPresentationParser parser{QByteArrayView(stream),
                                  detail == ReadDetail::Deep || detail == ReadDetail::Display,
                                  detail == ReadDetail::Display};
  return parser.read(currentEdit, savedTimeOf(file));
}
