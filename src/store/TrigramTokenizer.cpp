#include "store/TrigramTokenizer.h"

#include <sqlite3.h>

#include <QChar>
#include <QList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/AsciiBytes.h"

namespace {

// One code point folded as the search folds it when case does not matter:
// Qt compares without regard to case by Unicode simple case folding, which
// maps ASCII only to ASCII (A-Z to a-z).
char32_t foldedCodePoint(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
  return QChar::toCaseFolded(c);
}

constexpr int asciiKeyBits = 21;  // three code points of seven bits

// The key of three ASCII code points.
constexpr std::uint32_t asciiKey(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  return (a << 14) | (b << 7) | c;
}

// The map of ASCII trigrams as a new document finds it: those holding white
// space, which are never indexed, count as seen already.
const std::vector<std::uint64_t>& asciiBitsAtStart() {
  static const std::vector<std::uint64_t> bits = [] {
    // The keys of two first code points fill two words, one per half of the third.
    std::uint64_t third[2] = {0, 0};
    for (std::uint32_t c = 0; c < 128; ++c)
      if (breaksTrigrams(c)) third[c >> 6] |= std::uint64_t(1) << (c & 63);
    std::vector<std::uint64_t> map(std::size_t(1) << (asciiKeyBits - 6));
    for (std::uint32_t a = 0; a < 128; ++a)
      for (std::uint32_t b = 0; b < 128; ++b) {
        const std::size_t word = asciiKey(a, b, 0) >> 6;
        const bool blank = breaksTrigrams(a) || breaksTrigrams(b);
        map[word] = blank ? ~std::uint64_t(0) : third[0];
        map[word + 1] = blank ? ~std::uint64_t(0) : third[1];
      }
    return map;
  }();
  return bits;
}

// The trigrams of one document already handed to the index, as keys of their
// three code points. Trigrams of ASCII characters, most of any text, are bits
// of a map (three times seven bits), set back after each document through the
// list of those set; the others go to a table with open addressing, made
// only for a document that has them.
class SeenTrigrams {
 public:
  SeenTrigrams() : m_asciiBits(asciiBitsAtStart()) {}
  void reset(std::size_t expected) {
    const std::vector<std::uint64_t>& start = asciiBitsAtStart();
    for (const std::uint32_t key : m_asciiSet) m_asciiBits[key >> 6] = start[key >> 6];
    m_asciiSet.clear();
    m_expected = expected;
    m_slots.clear();
  }
  // The map of ASCII keys: a key is seen, or holds white space, where its bit is set.
  const std::uint64_t* asciiBits() const { return m_asciiBits.data(); }
  // True the first time an ASCII key is seen.
  bool insertAscii(std::uint32_t key) {
    std::uint64_t& word = m_asciiBits[key >> 6];
    const std::uint64_t bit = std::uint64_t(1) << (key & 63);
    if (word & bit) return false;
    word |= bit;
    m_asciiSet.push_back(key);
    return true;
  }
  // True the first time any other key is seen.
  bool insert(std::uint64_t key) {
    if (m_slots.empty()) makeTable();
    const std::size_t mask = m_slots.size() - 1;
    // The product's top bits, which every bit of the key reaches.
    for (std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> m_shift);;
         i = (i + 1) & mask) {
      if (m_slots[i] == key) return false;
      if (m_slots[i] == 0) {
        m_slots[i] = key;
        return true;
      }
    }
  }

 private:
  void makeTable() {
    std::size_t capacity = 64;
    m_shift = 58;
    while (capacity < m_expected * 2) {
      capacity *= 2;
      --m_shift;
    }
    m_slots.assign(capacity, 0);
  }

  std::vector<std::uint64_t> m_asciiBits;
  std::vector<std::uint32_t> m_asciiSet;
  std::size_t m_expected = 0;
  std::vector<std::uint64_t> m_slots;
  int m_shift = 58;  // 64 - log2(capacity)
};

// One code point of UTF-8 at `p` (before `end`): its value and the byte after
// it. Bytes that are no UTF-8 count as code points of their own.
const char* nextCodePoint(const char* p, const char* end, std::uint32_t& cp) {
  const auto b = static_cast<unsigned char>(*p);
  if (b < 0x80) {
    cp = b;
    return p + 1;
  }
  int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || end - p <= extra) {
    cp = 0x110000 + b;  // outside Unicode: never equal to a real code point
    return p + 1;
  }
  cp = b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if ((c & 0xC0) != 0x80) {
      cp = 0x110000 + b;
      return p + 1;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  return p + 1 + extra;
}

int createTokenizer(void*, const char**, int, Fts5Tokenizer** out) {
  *out = reinterpret_cast<Fts5Tokenizer*>(new SeenTrigrams);
  return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer* tokenizer) {
  delete reinterpret_cast<SeenTrigrams*>(tokenizer);
}

// Appends the UTF-8 of code point `cp` (a byte that is no UTF-8, as itself).
char* appendUtf8(char* out, std::uint32_t cp) {
  if (cp >= 0x110000) {
    *out++ = static_cast<char>(cp - 0x110000);
  } else if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

// Each ASCII code point folded: A-Z to a-z.
struct FoldedAscii {
  unsigned char of[128] = {};
  constexpr FoldedAscii() {
    for (char32_t c = 0; c < 128; ++c)
      of[c] = static_cast<unsigned char>(c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c);
  }
};
constexpr FoldedAscii foldedAscii;

// A document all in ASCII, most of them: a byte is a code point, and the last
// three make a key as they come. A key holding white space, as the first two
// do (the document starts after blanks), counts as seen: the one branch is
// for a trigram the document has not given yet, which is rare.
// Hands a trigram of an ASCII document to the index, the first time it comes;
// out of line, so that the loop over the bytes keeps nothing of it.
[[gnu::noinline]] int newAsciiTrigram(SeenTrigrams& seen, void* context, std::uint32_t key, int at,
                                      TokenCallback token) {
  seen.insertAscii(key);
  const char folded[3] = {static_cast<char>(key >> 14), static_cast<char>((key >> 7) & 0x7F),
                          static_cast<char>(key & 0x7F)};
  return token(context, 0, folded, 3, at - 2, at + 1);
}

int tokenizeAsciiDocument(SeenTrigrams& seen, void* context, const char* text, int length,
                          TokenCallback token) {
  // The map's words by a pointer of their own, which the call for a new
  // trigram cannot change: the compiler need not load it again for each byte.
  const std::uint64_t* const bits = seen.asciiBits();
  const auto* const begin = reinterpret_cast<const unsigned char*>(text);
  const auto* const end = begin + length;
  std::uint32_t key = asciiKey(' ', ' ', ' ');
  // One byte: its key, and the index told of a trigram not seen before.
  const auto next = [&](const unsigned char* at) {
    key = ((key << 7) | foldedAscii.of[*at]) & ((1u << asciiKeyBits) - 1);
    if (__builtin_expect((bits[key >> 6] >> (key & 63)) & 1, 1)) return SQLITE_OK;
    return newAsciiTrigram(seen, context, key, static_cast<int>(at - begin), token);
  };
  // Four bytes a turn, one test of the end for the four: a tenth fewer
  // instructions for the loop that takes most of the tokenizer's time.
  const unsigned char* p = begin;
  for (; end - p >= 4; p += 4) {
    int rc = next(p);
    if (rc == SQLITE_OK) rc = next(p + 1);
    if (rc == SQLITE_OK) rc = next(p + 2);
    if (rc == SQLITE_OK) rc = next(p + 3);
    if (rc != SQLITE_OK) return rc;
  }
  for (; p < end; ++p)
    if (const int rc = next(p); rc != SQLITE_OK) return rc;
  return SQLITE_OK;
}

// Texts and terms are folded here, code point by code point as the search
// folds them, so that the index is given the texts as they are.
int tokenize(Fts5Tokenizer* tokenizer, void* context, int flags, const char* text, int length,
             TokenCallback token) {
  auto& seen = *reinterpret_cast<SeenTrigrams*>(tokenizer);
  const bool document = (flags & FTS5_TOKENIZE_DOCUMENT) != 0;
  if (document) seen.reset(static_cast<std::size_t>(length));
  if (document && isAsciiBytes(text, length))
    return tokenizeAsciiDocument(seen, context, text, length, token);
  const char* const end = text + length;
  const char* start[3] = {text, text, text};  // of the last three code points
  std::uint32_t cp[3] = {0, 0, 0};            // folded
  int count = 0;
  for (const char* p = text; p < end;) {
    start[0] = start[1];
    start[1] = start[2];
    start[2] = p;
    cp[0] = cp[1];
    cp[1] = cp[2];
    p = nextCodePoint(p, end, cp[2]);
    if (cp[2] < 0x110000) cp[2] = foldedCodePoint(cp[2]);
    if (++count < 3) continue;
    if (breaksTrigrams(cp[0]) || breaksTrigrams(cp[1]) || breaksTrigrams(cp[2])) continue;
    if (document) {
      const bool seenBefore = (cp[0] | cp[1] | cp[2]) < 0x80
                                  ? !seen.insertAscii(asciiKey(cp[0], cp[1], cp[2]))
                                  : !seen.insert((std::uint64_t(1) << 63) | (std::uint64_t(cp[0]) << 42) |
                                                 (std::uint64_t(cp[1]) << 21) | cp[2]);
      if (seenBefore) continue;
    }
    char folded[12];
    const char* const foldedEnd = appendUtf8(appendUtf8(appendUtf8(folded, cp[0]), cp[1]), cp[2]);
    const int from = static_cast<int>(start[0] - text), to = static_cast<int>(p - text);
    const int rc = token(context, 0, folded, static_cast<int>(foldedEnd - folded), from, to);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

}  // namespace

bool registerTrigramTokenizer(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
  sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (!api || api->iVersion < 2) return false;
  static fts5_tokenizer tokenizer{createTokenizer, deleteTokenizer, tokenize};
  return api->xCreateTokenizer(api, trigramTokenizerName, nullptr, &tokenizer, nullptr) == SQLITE_OK;
}

QByteArray foldedIndexText(QByteArrayView utf8) {
  QByteArray folded(utf8.size() * 4, Qt::Uninitialized);  // a fold may take more bytes than the original
  char* out = folded.data();
  const char* const end = utf8.constData() + utf8.size();
  for (const char* p = utf8.constData(); p < end;) {
    std::uint32_t cp = 0;
    p = nextCodePoint(p, end, cp);
    if (cp < 0x110000) cp = cp == 0 ? U'\n' : foldedCodePoint(cp);
    out = appendUtf8(out, cp);
  }
  folded.resize(out - folded.constData());
  return folded;
}

std::vector<QByteArray> foldedTrigramsOf(const QString& term) {
  const QList<uint> points = term.toUcs4();
  std::vector<QByteArray> trigrams;
  for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
    char bytes[12];
    char* out = bytes;
    bool kept = true;
    for (qsizetype k = i; k < i + 3; ++k) {
      kept = kept && points[k] != 0 && !breaksTrigrams(points[k]);
      out = appendUtf8(out, foldedCodePoint(points[k]));
    }
    const QByteArray trigram(bytes, out - bytes);
    if (kept && std::find(trigrams.begin(), trigrams.end(), trigram) == trigrams.end())
      trigrams.push_back(trigram);
  }
  return trigrams;
}
