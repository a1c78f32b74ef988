#include "host/StoredDecks.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "host/DeckCache.h"
#include "host/PresentationReader.h"
#include "host/TextFind.h"
#include "store/DeckStore.h"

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
  void text(const QString& t) {
    const QByteArray utf8 = t.toUtf8();
    number(static_cast<quint32>(utf8.size()));
    m_out.append(utf8);
  }

 private:
  QByteArray& m_out;
};

// Reads a body, refusing anything that runs past its end.
class BodyReader {
 public:
  explicit BodyReader(const QByteArray& in) : m_p(in.constData()), m_end(in.constData() + in.size()) {}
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
  bool text(QString& t) {
    quint32 n;
    if (!number(n) || n > quint32(m_end - m_p)) return false;
    t = QString::fromUtf8(m_p, n);
    m_p += n;
    return true;
  }
  bool atEnd() const { return m_p == m_end; }

 private:
  const char* m_p;
  const char* m_end;
};

}  // namespace

QByteArray StoredDecks::bodyOf(const Deck& deck) {
  QByteArray out;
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
      w.text(n.where);
      w.text(n.text);
    }
  return out;
}

std::optional<Deck> StoredDecks::deckOf(const QByteArray& body) {
  BodyReader r(body);
  Deck deck;
  deck.boxesRead = false;
  char version = 0;
  quint32 slides = 0;
  if (!r.byte(version) || version != bodyVersion || !r.count(slides, 4)) return std::nullopt;
  deck.slides.resize(slides);
  for (Slide& slide : deck.slides) {
    quint32 shapes = 0;
    if (!r.count(shapes, 5)) return std::nullopt;
    slide.shapes.resize(shapes);
    for (Shape& shape : slide.shapes) {
      char frame = 0;
      if (!r.byte(frame) || !r.text(shape.text)) return std::nullopt;
      shape.hasTextFrame = frame != 0;
    }
  }
  quint32 inside = 0;
  if (!r.count(inside, 16)) return std::nullopt;
  for (quint32 i = 0; i < inside; ++i) {
    quint32 slide = 0, shape = 0;
    NestedText n;
    if (!r.number(slide) || slide >= slides || !r.number(shape) || !r.text(n.where) || !r.text(n.text))
      return std::nullopt;
    n.shape = static_cast<int>(shape);
    deck.slides[slide].nested.push_back(std::move(n));
  }
  if (!r.atEnd()) return std::nullopt;
  return deck;
}

QString StoredDecks::indexTextOf(const Deck& deck) {
  // Every text on a line of its own: a term that would span two texts only
  // makes a deck a candidate in vain, it never hides one.
  QString all;
  for (const Slide& slide : deck.slides) {
    for (const Shape& shape : slide.shapes)
      if (!shape.text.isEmpty()) all += shape.text + QLatin1Char('\n');
    for (const NestedText& n : slide.nested)
      if (!n.text.isEmpty()) all += n.text + QLatin1Char('\n');
  }
  return foldedForFind(all);
}

bool StoredDeckReader::canonicalStamp(const QString& path, QString& canonical, FileStamp& stamp) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    canonical = QFileInfo(path).canonicalFilePath();
    const std::optional<FileStamp> found = canonical.isEmpty() ? std::nullopt : regularFileStamp(canonical);
    if (found) stamp = *found;
    return found.has_value();
  }
  if (!S_ISREG(st.st_mode)) return false;  // the reader says what it is instead
  stamp = stampOf(st);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash < 0    ? QStringLiteral(".")
                         : slash == 0 ? QStringLiteral("/")
                                      : path.left(slash);
  QString canonicalFolder;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    canonicalFolder = m_canonicalFolders.value(folder);
  }
  if (canonicalFolder.isEmpty()) {
    canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_canonicalFolders.insert(folder, canonicalFolder);
  }
  canonical = canonicalFolder +
              (canonicalFolder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
              path.mid(slash + 1);
  return true;
}

Deck StoredDeckReader::read(const QString& path, ReadDetail detail, const QSet<qint64>* candidates) {
  const bool deep = detail == ReadDetail::Deep;
  QString canonical;
  FileStamp before;
  if (!canonicalStamp(path, canonical, before)) return readPresentationFile(path, detail, m_files);
  if (const qint64 id = m_store.idOf(canonical, before, presentationReaderVersion, deep)) {
    if (candidates && !candidates->contains(id)) return Deck{};
    const std::optional<QByteArray> body = m_store.bodyOf(canonical, id);
    if (std::optional<Deck> deck = body ? StoredDecks::deckOf(*body) : std::nullopt) {
      // Kept from a deep reading: a plain search is given what a plain reading gives.
      if (!deep)
        for (Slide& slide : deck->slides) slide.nested.clear();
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
    m_store.keep(canonical, before, presentationReaderVersion, deep, StoredDecks::bodyOf(deck),
                 StoredDecks::indexTextOf(deck));
  }
  return deck;
}
