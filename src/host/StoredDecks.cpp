#include "host/StoredDecks.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/FileAccess.h"
#include "base/PlatformPaths.h"
#include "base/SettingsStore.h"
#include "base/TextFind.h"
#include "host/DeckCache.h"
#include "host/DeckFingerprint.h"
#include "readers/PresentationReader.h"
#include "store/TeamDeckStore.h"

namespace {

// The layout of a body: a version byte, then counts and texts, each count a
// 32-bit number and each text its UTF-8 length and bytes:
//   slides, { shapes, { frame flag byte, text } }, inside texts, { shape, where, text }
constexpr char bodyVersion = 1;

class BodyWriter {
 public:
  explicit BodyWriter(QByteArray& out) : m_out(out) {}
  void byte(char b) { m_out.append(b); }
  void number(quint32 n) {
    char b[4];
    std::memcpy(b, &n, 4);
    m_out.append(b, 4);
  }
  // The text's UTF-8 length and bytes, as QString::toUtf8() gives them (a
  // surrogate without its pair becomes '?'), written in place.
  void text(const QString& t) {
    const qsizetype at = m_out.size();
    m_out.resize(at + 4 + 3 * t.size());
    char* const start = m_out.data() + at + 4;
    char* o = start;
    const char16_t* p = QStringView(t).utf16();
    const char16_t* const end = p + t.size();
    while (p < end) {
#ifdef __SSE2__
      // Eight ASCII units at a time, as most texts are.
      while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))),
                                              _mm_setzero_si128())) != 0xFFFF)
          break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
        p += 8;
        o += 8;
      }
      if (p == end) break;
#endif
      const char16_t c = *p++;
      if (c < 0x80) {
        *o++ = char(c);
      } else if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
      } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
        const char32_t u = QChar::surrogateToUcs4(c, *p++);
        *o++ = char(0xF0 | (u >> 18));
        *o++ = char(0x80 | ((u >> 12) & 0x3F));
        *o++ = char(0x80 | ((u >> 6) & 0x3F));
        *o++ = char(0x80 | (u & 0x3F));
      } else if (QChar::isSurrogate(c)) {
        *o++ = '?';
      } else {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
      }
    }
    const auto length = static_cast<quint32>(o - start);
    std::memcpy(m_out.data() + at, &length, 4);
    m_out.resize(at + 4 + length);
  }

 private:
  QByteArray& m_out;
};

// Reads a body, refusing anything that runs past its end.
class BodyReader {
 public:
  explicit BodyReader(QByteArrayView in) : m_p(in.constData()), m_end(in.constData() + in.size()) {}
  bool byte(char& b) {
    if (m_end - m_p < 1) return false;
    b = *m_p++;
    return true;
  }
  bool number(quint32& n) {
    if (m_end - m_p < 4) return false;
    std::memcpy(&n, m_p, 4);
    m_p += 4;
    return true;
  }
  // A count of items each at least `itemBytes` long: no more than fit in what is left.
  bool count(quint32& n, qint64 itemBytes) { return number(n) && qint64(n) * itemBytes <= m_end - m_p; }
  bool text(QByteArrayView& t) {
    quint32 n;
    if (!number(n) || n > quint32(m_end - m_p)) return false;
    t = QByteArrayView(m_p, n);
    m_p += n;
    return true;
  }
  bool atEnd() const { return m_p == m_end; }

 private:
  const char* m_p;
  const char* m_end;
};

// Walks a body: onSlides(count) first, then onShape(slide, index, count,
// frame, text) for each top-level shape in order (count: the slide's
// shapes), then onNested(slide, shape, where, text) for each text inside a
// shape; texts as the body holds them (UTF-8). False when it is not a body.
template <class OnSlides, class OnShape, class OnNested>
bool walkBody(QByteArrayView body, OnSlides&& onSlides, OnShape&& onShape, OnNested&& onNested) {
  BodyReader r(body);
  char version = 0;
  quint32 slides = 0;
  if (!r.byte(version) || version != bodyVersion || !r.count(slides, 4)) return false;
  onSlides(slides);
  for (quint32 s = 0; s < slides; ++s) {
    quint32 shapes = 0;
    if (!r.count(shapes, 5)) return false;
    for (quint32 i = 0; i < shapes; ++i) {
      char frame = 0;
      QByteArrayView text;
      if (!r.byte(frame) || !r.text(text)) return false;
      onShape(s, i, shapes, frame != 0, text);
    }
  }
  quint32 inside = 0;
  if (!r.count(inside, 16)) return false;
  for (quint32 i = 0; i < inside; ++i) {
    quint32 slide = 0, shape = 0;
    QByteArrayView where, text;
    if (!r.number(slide) || slide >= slides || !r.number(shape) || !r.text(where) || !r.text(text))
      return false;
    onNested(slide, shape, where, text);
  }
  return r.atEnd();
}

}  // namespace

QByteArray StoredDecks::bodyOf(const Deck& deck) {
  // The size of the body when its texts are ASCII, as most are, and room for
  // the longest to be written at up to three bytes a unit: written without
  // growing it on the way.
  qsizetype size = 9, longest = 0;
  for (const Slide& slide : deck.slides) {
    size += 4;
    for (const Shape& shape : slide.shapes) {
      size += 5 + shape.text.size();
      longest = std::max(longest, shape.text.size());
    }
    for (const NestedText& n : slide.nested) {
      size += 32 + n.text.size();  // a place's name is short
      longest = std::max(longest, n.text.size());
    }
  }
  size += 2 * longest;
  QByteArray out;
  out.reserve(size);
  BodyWriter w(out);
  w.byte(bodyVersion);
  w.number(static_cast<quint32>(deck.slides.size()));
  quint32 inside = 0;
  for (const Slide& slide : deck.slides) {
    w.number(static_cast<quint32>(slide.shapes.size()));
    for (const Shape& shape : slide.shapes) {
      w.byte(shape.hasTextFrame ? 1 : 0);
      w.text(shape.text);
    }
    inside += static_cast<quint32>(slide.nested.size());
  }
  w.number(inside);
  for (quint32 s = 0; s < deck.slides.size(); ++s)
    for (const NestedText& n : deck.slides[s].nested) {
      w.number(s);
      w.number(static_cast<quint32>(n.shape));
      w.text(n.where.name());
      w.text(n.text);
    }
  return out;
}

std::optional<Deck> StoredDecks::deckOf(QByteArrayView body, bool inside, const TermPrefilter* terms,
                                        Leaving leaving) {
  Deck deck;
  deck.boxesRead = false;
  bool placesNamed = true;  // every text inside a shape names its place as the readers do
  std::optional<TermPrefilter::Run> run;
  if (terms) run.emplace(*terms, body);
  const bool leaveOut = run && leaving == Leaving::Out;
  const bool whole = walkBody(
      body, [&](quint32 slides) { deck.slides.resize(slides); },
      [&](quint32 slide, quint32 index, quint32 count, bool frame, QByteArrayView text) {
        const bool holds = !run || run->mayHold(text);
        if (leaveOut && !holds) return;
        std::vector<Shape>& shapes = deck.slides[slide].shapes;
        if (!leaveOut && index == 0) shapes.reserve(count);
        shapes.resize(index);  // shapes left out before this one, as empty ones
        Shape& shape = shapes.emplace_back();
        shape.hasTextFrame = frame;
        if (holds) shape.text = QString::fromUtf8(text);
      },
      [&](quint32 slide, quint32 shape, QByteArrayView where, QByteArrayView text) {
        if (!inside) return;
        const bool holds = !run || run->mayHold(text);
        if (leaveOut && !holds) return;
        std::optional<SlidePlace> place = SlidePlace::fromName(QString::fromUtf8(where));
        if (!place) {
          placesNamed = false;
          return;
        }
        // searchDeck comes to a shape's inner texts through the shape.
        std::vector<Shape>& shapes = deck.slides[slide].shapes;
        if (leaveOut && shapes.size() < shape) shapes.resize(shape);
        NestedText& n = deck.slides[slide].nested.emplace_back();
        n.shape = static_cast<int>(shape);
        n.where = std::move(*place);
        if (holds) n.text = QString::fromUtf8(text);
      });
  if (!whole || !placesNamed) return std::nullopt;
  return deck;
}

std::optional<QByteArray> StoredDecks::indexTextOf(QByteArrayView body) {
  // Every text on a line of its own: a term that would span two texts only
  // makes a deck a candidate in vain, it never hides one.
  QByteArray all;
  all.reserve(body.size());
  auto add = [&](QByteArrayView text) {
    if (text.isEmpty()) return;
    all.append(text);
    all.append('\n');
  };
  const bool whole = walkBody(
      body, [](quint32) {}, [&](quint32, quint32, quint32, bool, QByteArrayView text) { add(text); },
      [&](quint32, quint32, QByteArrayView, QByteArrayView text) { add(text); });
  if (!whole) return std::nullopt;
  return all;
}

std::unique_ptr<DeckStore> StoredDecks::openStore(const QString& url, const SettingsStore& settings,
                                                  DeckStore::Warn warn) {
  if (!url.trimmed().isEmpty()) return TeamDeckStore::open(url.trimmed(), std::move(warn));
  return DeckStore::open(DeckStore::defaultFile(), DeckStore::maxBytesSetting(settings), std::move(warn),
                         [](const QByteArray& body) { return indexTextOf(body); });
}

std::unique_ptr<DeckStore> StoredDecks::openUserStore(const SettingsStore& settings, DeckStore::Warn warn) {
  return openStore(settings.read(QLatin1String(SettingsKey::DeckStoreUrl)), settings, std::move(warn));
}

bool StoredDeckReader::canonicalStamp(const QString& path, QString& canonical, FileStamp& stamp) {
  const PathLook look = lookAtPath(path);
  if (look.kind == PathLook::Kind::Missing) return false;
  if (look.kind == PathLook::Kind::Link) {
    canonical = QFileInfo(path).canonicalFilePath();
    const std::optional<FileStamp> found = canonical.isEmpty() ? std::nullopt : regularFileStamp(canonical);
    if (found) stamp = *found;
    return found.has_value();
  }
  if (look.kind != PathLook::Kind::RegularFile) return false;  // the reader says what it is instead
  stamp = look.stamp;
  const qsizetype slash = lastSeparatorIndex(path);
  const QStringView folderView = slash < 0    ? QStringView(u".")
                                 : slash == 0 ? QStringView(u"/")
                                              : QStringView(path).left(slash);
  // The path in its folder's canonical path; a folder that is its own
  // canonical path (most are) leaves the path as it is.
  const auto inCanonicalFolder = [&](const QString& canonicalFolder) {
    if (slash > 0 && path[slash] == QLatin1Char('/') && canonicalFolder == folderView)
      canonical = path;
    else
      canonical = canonicalFolder +
                  (canonicalFolder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                  path.mid(slash + 1);
  };
  {
    // The path is made here, under the lock: no thread keeps a share of the
    // kept strings beyond it, so only their writer ever frees them.
    std::shared_lock<std::shared_mutex> lock(m_foldersMutex);
    if (folderView == m_lastFolder) {
      inCanonicalFolder(m_lastCanonicalFolder);
      return true;
    }
    const auto known = m_canonicalFolders.constFind(folderView.toString());
    if (known != m_canonicalFolders.cend()) {
      inCanonicalFolder(*known);
      return true;
    }
  }
  QString folder = folderView.toString();
  QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
  if (canonicalFolder.isEmpty()) return false;
  inCanonicalFolder(canonicalFolder);
  std::lock_guard<std::shared_mutex> lock(m_foldersMutex);
  m_canonicalFolders.insert(folder, canonicalFolder);
  m_lastFolder = std::move(folder);
  m_lastCanonicalFolder = std::move(canonicalFolder);
  return true;
}

Deck StoredDeckReader::read(const QString& path, ReadDetail detail, const QSet<qint64>* candidates,
                            const TermPrefilter* terms, bool* fromStore) {
  if (fromStore) *fromStore = false;
  const bool deep = detail == ReadDetail::Deep;
  QString canonical;
  FileStamp before;
  if (!canonicalStamp(path, canonical, before)) return readPresentationFile(path, detail, m_files);
  // Only a store a round trip away is told of files in batches.
  const std::shared_ptr<Batch> batch = filesAhead() > 0 ? takeBatch(path) : nullptr;
  if (batch) {
    lookUpAhead(*batch, deep);
    lookUp(*batch, deep);
  }
  const Batch::File* looked = batch ? batch->fileFor(path, canonical, before, deep) : nullptr;
  if (looked && looked->id && *looked->id && !looked->mayHold) return Deck{};
  const QByteArray fingerprint = looked                         ? looked->fingerprint
                                 : m_store.findsByFingerprint() ? deckFingerprint(canonical, before, m_files)
                                                                : QByteArray();
  const qint64 id = looked && looked->id
                        ? *looked->id
                        : m_store.idOf(canonical, before, presentationReaderVersion, deep, fingerprint);
  if (id) {
    if (candidates && !candidates->contains(id)) return Deck{};
    // Kept from a deep reading: a plain search is given what a plain reading gives.
    std::optional<Deck> deck;
    const auto decode = [&](QByteArrayView body) {
      deck = StoredDecks::deckOf(body, deep, terms, m_leaving);
    };
    if (const QByteArray* body = batch ? batch->bodyOf(id) : nullptr)
      decode(*body);
    else
      m_store.useBody(canonical, id, decode);
    if (deck) {
      if (fromStore) *fromStore = true;
      return std::move(*deck);
    }
  }
  const qint64 readStart = QDateTime::currentMSecsSinceEpoch() * 1000000;
  Deck deck = readPresentationFile(path, detail, m_files);
  // Only a file that stood still while it was read, and whose content was
  // written long enough before, is kept: its stamp then shows its next
  // change. (A later change of its status alone, as when its times are set,
  // changes the stamp all the same.)
  if (regularFileStamp(canonical) == before && before.modified + DeckCache::racyNanoseconds < readStart) {
    const QByteArray body = StoredDecks::bodyOf(deck);
    if (const std::optional<QByteArray> indexText = StoredDecks::indexTextOf(body))
      m_store.keep(canonical, before, presentationReaderVersion, deep, body, *indexText, fingerprint);
  }
  return deck;
}
