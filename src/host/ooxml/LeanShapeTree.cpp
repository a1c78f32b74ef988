// The lean shape-tree pass: one pass over a shape tree part. It follows the .pptx reader's rules
// (see OoxmlReader.cpp) for the plain parts presentation programs write, with
// a tokenizer that keeps only what those rules look at, and gives up (the
// full reader takes over) wherever the full scanner would report a problem or
// the reader would take a path this pass does not take. It gives up more
// often than needed, never less: giving up only costs time.
#include "host/ooxml/LeanShapeTree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "host/ooxml/ShapeElements.h"
#include "host/ooxml/XmlNameScan.h"
#include "host/ooxml/XmlScanner.h"

namespace {

using Ns = XmlScanner::Ns;

std::atomic<bool> leanPassesOn{true};

#if defined(__GNUC__)
#define LEAN_INLINE inline __attribute__((always_inline))
#else
#define LEAN_INLINE inline
#endif

template <size_t N>
LEAN_INLINE bool is(std::string_view s, const char (&literal)[N]) {
  return s.size() == N - 1 && std::memcmp(s.data(), literal, N - 1) == 0;
}

// Whether 8 to 16 bytes at a and b are equal: two loads of eight that overlap.
LEAN_INLINE bool same8To16Bytes(const char* a, const char* b, size_t n) {
  quint64 x0, y0, x1, y1;
  std::memcpy(&x0, a, 8);
  std::memcpy(&y0, b, 8);
  std::memcpy(&x1, a + n - 8, 8);
  std::memcpy(&y1, b + n - 8, 8);
  return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}

// Whether n bytes at a and b are equal; `eightReadable`: eight bytes may be
// read at each, so that a short n takes one load.
LEAN_INLINE bool sameBytes(const char* a, const char* b, size_t n, bool eightReadable) {
  if (n <= 8 && eightReadable) {
    quint64 x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    const quint64 mask = n == 8 ? ~quint64(0) : (quint64(1) << (8 * n)) - 1;
    return ((x ^ y) & mask) == 0;
  }
  if (n > 8 && n <= 16) return same8To16Bytes(a, b, n);
  return std::memcmp(a, b, n) == 0;
}

// Whether the n bytes of a tag at `a` equal those of a kept tag at `b`,
// whose keys (the '<' and the eight bytes after it) are equal. Only bytes
// inside the two tags are read.
LEAN_INLINE bool sameTagBytes(const char* a, const char* b, size_t n) {
  if (n <= 9) return true;
  if (n >= 8 && n <= 16) return same8To16Bytes(a, b, n);
#ifdef __SSE2__
  if (n >= 16 && n <= 32) {
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n - 16));
    const __m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n - 16));
    return _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x0, y0), _mm_cmpeq_epi8(x1, y1))) == 0xFFFF;
  }
#endif
  return std::memcmp(a, b, n) == 0;
}

// Whether the n bytes at a (in a buffer ending at aEnd, which may end first)
// equal those at b, a kept tag with 16 bytes of room after it.
LEAN_INLINE bool sameSegment(const char* a, const char* aEnd, const char* b, size_t n) {
  return static_cast<size_t>(aEnd - a) >= n && sameBytes(a, b, n, aEnd - a >= 8);
}

constexpr bool littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// A prefix of up to eight bytes as one number, so that looking it up compares numbers.
LEAN_INLINE quint64 prefixKey(std::string_view prefix) {
  quint64 key = 0;
  const size_t n = std::min<size_t>(prefix.size(), sizeof key);
  for (size_t i = 0; i < n; ++i) key |= quint64(static_cast<unsigned char>(prefix[i])) << (8 * i);
  return key;
}

class LeanShapeTree {
 public:
  // A start tag read before, by this thread in this part or an earlier one.
  // Presentation programs write the same tags over and over (every run's
  // <a:rPr lang="en-US" dirty="0"/>, every shape's <a:off x=".." y=".."/>):
  // a tag with the bytes of one read before reads the same, and so does one
  // that differs only inside attribute values (each value ends at its first
  // quote), so such tags are compared, not read again.
  static constexpr size_t maxSeenTag = 64;  // longer tags are always read
  struct SeenTag {
    quint64 head = 0;         // its first eight bytes after '<'
    std::uint8_t length = 0;  // through its '>'; 0 for an empty slot
    std::uint8_t nameLength = 0;
    std::uint8_t colon = 0;  // offset of the name's colon after '<', 0 for none
    bool selfClosing = false;
    bool prefixedAttributes = false;
    bool recent = false;  // of the two slots for a key, the one used last
    std::uint8_t ns = 0;  // its namespace, when nsPass is the current pass
    quint32 nsPass = 0;   // prefixes are bound per part
    // The offsets of its values' quotes; noTemplate: too many values to keep.
    std::uint8_t values = 0;
    std::array<std::uint8_t, 4> open{};
    std::array<std::uint8_t, 4> close{};
    // 1 + the SeenSubtrees of the element it starts (0 for none): two, as a
    // tag may start elements of two kinds (p:spPr of a text box, of a picture).
    std::array<std::uint8_t, 2> subtree{};
    std::uint8_t lastSubtree = 0;  // the one matched or kept last
    char bytes[maxSeenTag + 16];   // the tag; 16 more so that 16-byte loads stay inside
  };
  static constexpr std::uint8_t noTemplate = 0xFF;
  static constexpr int seenTagBits = 8;  // two slots for each key
  static constexpr size_t seenTagSlots = size_t(1) << seenTagBits;

  // The content of an element passed over before (after its start tag,
  // through its end tag), whose start tag is kept as `owner`. Passed-over
  // elements repeat too (every shape's p:spPr), mostly with other attribute
  // values and other text: content with the same bytes around its values and
  // texts reads the same, as each value ends at its first quote and each text
  // at the next '<'. So it is compared, not read again.
  static constexpr size_t maxSubtree = 256;
  static constexpr size_t maxSubtreeHoles = 16;
  struct SeenSubtree {
    const SeenTag* owner = nullptr;
    quint64 ownerHead = 0;
    quint32 pass = 0;  // the pass whose prefixes it was resolved with, 0 for none
    // The one-letter prefixes of its names; another part resolves the same
    // names when it declares these. Bound to its pass when it has others.
    std::array<char, 8> prefixes{};
    std::uint8_t prefixCount = 0;
    bool passBound = false;
    std::uint16_t length = 0;
    std::uint8_t holes = 0;
    std::uint8_t depth = 0;  // the deepest level of elements below the owner's
    std::array<std::uint16_t, maxSubtreeHoles> holeStart{}, holeEnd{};
    std::array<char, maxSubtreeHoles> holeStop{};  // what ends each: its quote, or '<'
    char bytes[maxSubtree + 16];
  };
  static constexpr size_t seenSubtrees = 32;

  // The memory a pass works in, kept by each thread from one part to the next
  // (a deck's slides are many small parts).
  struct Buffers {
    std::vector<std::string_view> open;
    std::string shapeText;
    std::array<SeenTag, seenTagSlots> seenTags{};
    quint32 passes = 0;
    std::array<SeenSubtree, seenSubtrees> subtrees{};
    size_t nextSubtree = 0;
  };

  LeanShapeTree(const char* begin, const char* end, ReadDetail detail, Buffers& buffers)
      : m_p(begin), m_end(end), m_boxes(detail == ReadDetail::WithBoxes), m_buffers(buffers) {
    // One slot per level the scanner allows, so that opening an element never grows it.
    if (buffers.open.size() < XmlScanner::maxDepth + 1) buffers.open.resize(XmlScanner::maxDepth + 1);
    m_open = buffers.open.data();
    m_seenTags = buffers.seenTags.data();
    m_pass = ++buffers.passes;
    if (m_pass == 0) {  // counted round: nothing resolved before may seem current
      for (SeenTag& t : buffers.seenTags) t.nsPass = 0;
      for (SeenSubtree& t : buffers.subtrees) t.pass = 0;
      m_pass = buffers.passes = 1;
    }
    m_shapeText.swap(buffers.shapeText);
    m_shapeText.clear();
    m_shapeText.reserve(256);
  }
  ~LeanShapeTree() { m_buffers.shapeText.swap(m_shapeText); }
  LeanShapeTree(const LeanShapeTree&) = delete;
  LeanShapeTree& operator=(const LeanShapeTree&) = delete;

  bool read(std::string_view rootLocal, std::vector<TreeShape>& shapes);

 private:
  enum class Token { Start, End, Text, GiveUp };
  // How a start tag is taken: the root (its namespace declarations kept), an
  // element the reader looks at (name and attributes kept), or one inside an
  // element it passes over (only checked).
  enum class Mode { Root, Inspect, Skip };
  struct Binding {
    std::string_view prefix;
    quint64 key;
    Ns ns;
  };

  template <Mode mode>
  Token next();
  // Reads the end tag at `lt`, which must close the innermost open element;
  // the place after it, or null.
  const char* endTag(const char* lt);
  template <Mode mode>
  bool startTag();
  // The tag seen before that reads as the one at lt does, with the length
  // of the one at lt; otherwise null, with the slot to keep it in (null when
  // the part ends too soon for a key) and its key.
  SeenTag* findSeen(const char* lt, quint64& head, SeenTag*& spare, size_t& length) const;
  // Whether the slot holds a tag that reads as the one at lt does, whose
  // length is then set.
  bool matchSeen(const SeenTag* seen, const char* lt, quint64 head, size_t& length) const;
  // startTag() for a tag not seen before: reads it, and keeps it in `seen`.
  template <Mode mode>
  bool readStartTag(SeenTag* seen, quint64 head);
  // The namespaces of the element just started and of its attributes; false
  // for a prefix that is not declared.
  bool resolveTag();
  // resolveTag(), answered from an equal tag resolved before when there is one.
  bool resolveCurrent() {
    if (m_seen && m_seen->nsPass == m_pass) {
      m_ns = static_cast<Ns>(m_seen->ns);
      return true;
    }
    const std::uint8_t oneLetter = m_prefixedAttributes ? unknownNs : oneLetterNs(m_prefix);
    if (oneLetter != unknownNs)
      m_ns = static_cast<Ns>(oneLetter);
    else if (!resolveTag())
      return false;
    if (m_seen) m_seen->ns = static_cast<std::uint8_t>(m_ns), m_seen->nsPass = m_pass;
    return true;
  }
  bool resolve(std::string_view prefix, Ns& ns) const;
  // The namespace of a one-letter prefix already looked up in this part, or unknownNs.
  std::uint8_t oneLetterNs(std::string_view prefix) const {
    return prefix.size() == 1 ? m_oneLetterNs[static_cast<unsigned char>(prefix[0])] : unknownNs;
  }  // Consumes the rest of the element just started. Most elements passed
  // over close themselves: those without a call.
  bool skip() {
    if (!m_pendingEnd) return skipContent();
    m_pendingEnd = false;
    --m_depth;
    return true;
  }
  bool skipContent();
  // skipContent() token by token.
  bool skipTokens();
  // The place after the content at m_p of the element `owner` starts, when
  // it reads as content kept of that element did (`resolved`: content whose
  // names were resolved); null otherwise.
  const char* matchKept(SeenTag* owner, bool resolved) const;
  // When the content at p reads as `seen` does: the place after it.
  const char* matchSubtree(const SeenSubtree& seen, const char* p) const;
  // Keeps the content [begin, end) just read of the element `owner` starts;
  // `pass`: the pass its names were resolved in, 0 when they were not.
  void keepSubtree(SeenTag* owner, const char* begin, const char* end, quint32 pass);
  // Whether this part declares every prefix of the content.
  bool declaresAll(const SeenSubtree& seen) const {
    Ns ignored;
    for (size_t i = 0; i < seen.prefixCount; ++i)
      if (!resolve(std::string_view(&seen.prefixes[i], 1), ignored)) return false;
    return true;
  }
  // Consumes the element just started with read(), or by comparing its
  // content with content read so before; keeps content keepable() allows.
  // `resolved`: read() resolves the names it reads, and content kept so is
  // only compared in a part that resolves the same names.
  template <typename F, typename K>
  bool passOverKept(bool resolved, F&& read, K&& keepable);
  static bool keepAny(std::string_view) { return true; }
  template <typename F, typename K>
  bool passOverResolved(F&& read, K&& keepable) {
    return passOverKept(true, std::forward<F>(read), std::forward<K>(keepable));
  }
  template <typename F>
  bool passOverResolved(F&& read) {
    return passOverKept(true, std::forward<F>(read), keepAny);
  }
  // Calls child() for each child element of the element just started; child()
  // consumes its element whole. False when the pass gives up.
  template <typename F>
  bool eachChild(F&& child);

  // Calls f(prefix, local, value) for each attribute of the current tag but
  // namespace declarations; the tag was checked when it was read.
  template <typename F>
  void eachAttribute(F&& f) const;
  std::optional<std::string_view> attribute(std::string_view local) const {
    std::optional<std::string_view> found;
    eachAttribute([&](std::string_view prefix, std::string_view name, std::string_view value) {
      if (!found && prefix.empty() && name == local) found = value;
    });
    return found;
  }
  std::optional<qint64> integerAttribute(std::string_view local) const;

  bool shapeTree(std::vector<TreeShape>& shapes);
  bool shape(TreeShape& out);
  bool xfrm(TreeShape& out);
  bool textBody();
  bool paragraph();
  bool runText();
  // The run just started when it is written the way presentation programs
  // write nearly every run, <a:rPr .../><a:t>text</a:t></a:r> with a run
  // property tag seen before: read in one step, with what the tokens one by
  // one would give. No when it is anything else, and then nothing is consumed.
  enum class Plain { No, Read, GiveUp };
  Plain plainRun();
  // The same for a paragraph of such runs, between an a:pPr and an
  // a:endParaRPr that close themselves, each when there.
  Plain plainParagraph();
  // Whether a: is DrawingML here, as a:p, a:r, a:rPr and a:t must be for the
  // tokens to read them as such.
  bool drawingPrefixReady() const;
  // At p, a tag seen before that starts with `start`, closes itself and has
  // no prefixed attributes: the place after it. p itself when there is no
  // tag of that name at p; null when there is one but not such.
  const char* plainSeenTag(const char* p, std::string_view start) const;
  // A plain run's content from p (after <a:r>), its text added: the place
  // after </a:r>; null when it is not plain, with giveUp set when its text
  // cannot be decoded.
  const char* plainRunFrom(const char* p, bool& giveUp);

  const char* m_p;
  const char* m_end;
  bool m_boxes;  // read the shapes' boxes
  Buffers& m_buffers;
  std::string_view* m_open;  // qualified names of the open elements, m_depth of them
  SeenTag* m_seenTags;
  SeenTag* m_seen = nullptr;  // the current tag's, when it has one
  quint32 m_pass = 0;
  size_t m_depth = 0;
  bool m_pendingEnd = false;        // the current start tag closed itself
  std::vector<Binding> m_bindings;  // declared on the root, the only place allowed; last first
  bool m_bindingsFinal = false;     // the root's start tag has been read
  static constexpr std::uint8_t unknownNs = 0xFF;
  // The namespace of each one-letter prefix once it was looked up; unknownNs before.
  mutable std::array<std::uint8_t, 256> m_oneLetterNs = makeUnknown();
  static constexpr std::array<std::uint8_t, 256> makeUnknown() {
    std::array<std::uint8_t, 256> a{};
    a.fill(unknownNs);
    return a;
  }
  mutable quint64 m_lastKey = ~quint64(0);
  mutable size_t m_lastSize = 0;
  mutable Ns m_lastNs = Ns::None;
  // The current tag, when inspected.
  Ns m_ns = Ns::None;
  std::string_view m_prefix;
  std::string_view m_local;
  bool m_prefixedAttributes = false;
  // The attributes of the current tag, read again when asked for: most tags
  // looked at have none that matter.
  const char* m_attributesBegin = nullptr;
  const char* m_attributesEnd = nullptr;
  std::string_view m_text;  // the current text
  std::string m_shapeText;
};

bool LeanShapeTree::resolve(std::string_view prefix, Ns& ns) const {
  // Presentation programs write one-letter prefixes (p:, a:, r:): those are
  // looked up once each, then by their letter.
  const bool oneLetter = prefix.size() == 1 && m_bindingsFinal;
  if (const std::uint8_t known = oneLetterNs(prefix); known != unknownNs) {
    ns = static_cast<Ns>(known);
    return true;
  }
  const quint64 key = prefixKey(prefix);
  // Elements take turns among two or three prefixes: the last answer first.
  if (key == m_lastKey && prefix.size() == m_lastSize && prefix.size() <= 8) {
    ns = m_lastNs;
    return true;
  }
  for (const Binding& b : m_bindings)
    if (b.key == key && b.prefix.size() == prefix.size() && (prefix.size() <= 8 || b.prefix == prefix)) {
      ns = b.ns;
      if (m_bindingsFinal) m_lastKey = key, m_lastSize = prefix.size(), m_lastNs = ns;
      if (oneLetter) m_oneLetterNs[static_cast<unsigned char>(prefix[0])] = static_cast<std::uint8_t>(ns);
      return true;
    }
  if (prefix.empty()) {
    ns = Ns::None;
    return true;
  }
  if (is(prefix, "xml")) {
    ns = Ns::Other;
    return true;
  }
  return false;  // undeclared: the full scanner may report it
}

bool LeanShapeTree::resolveTag() {
  if (!resolve(m_prefix, m_ns)) return false;
  bool resolved = true;
  if (m_prefixedAttributes) {
    Ns ignored;
    eachAttribute([&](std::string_view prefix, std::string_view, std::string_view) {
      if (!prefix.empty() && !resolve(prefix, ignored)) resolved = false;
    });
  }
  return resolved;
}

template <typename F>
void LeanShapeTree::eachAttribute(F&& f) const {
  const char* p = m_attributesBegin;
  const char* const end = m_attributesEnd;
  while (true) {
    while (p < end && isXmlSpace(*p)) ++p;
    if (p >= end || *p == '>' || *p == '/') return;
    const char* nameStart = p;
    const char* colon;
    p = scanShortXmlName(p, end, colon);
    const char* nameEnd = p;
    const std::string_view name(nameStart, static_cast<size_t>(nameEnd - nameStart));
    while (*p != '"' && *p != '\'') ++p;
    const char quote = *p++;
    const char* close = findXmlByte(p, end, quote);
    const std::string_view value(p, static_cast<size_t>(close - p));
    p = close + 1;
    const bool declaration =
        name.size() >= 5 && std::memcmp(name.data(), "xmlns", 5) == 0 && (name.size() == 5 || name[5] == ':');
    if (declaration) continue;
    if (colon)
      f(std::string_view(nameStart, static_cast<size_t>(colon - nameStart)),
        std::string_view(colon + 1, static_cast<size_t>(nameEnd - colon - 1)), value);
    else
      f(std::string_view(), name, value);
  }
}

LEAN_INLINE LeanShapeTree::SeenTag* LeanShapeTree::findSeen(const char* lt, quint64& head, SeenTag*& spare,
                                                            size_t& length) const {
  spare = nullptr;
  if (!littleEndian || m_end - lt <= 8) return nullptr;
  // The key: the eight bytes after '<' (for a short tag, some of what follows it).
  std::memcpy(&head, lt + 1, 8);
  SeenTag* const pair = &m_seenTags[((head * 0x9E3779B97F4A7C15ULL) >> (64 - seenTagBits)) & ~size_t(1)];
  for (int i = 0; i < 2; ++i)
    if (matchSeen(&pair[i], lt, head, length)) {
      pair[i].recent = true;
      pair[1 - i].recent = false;
      return &pair[i];
    }
  spare = pair[0].recent ? &pair[1] : &pair[0];
  return nullptr;
}

LEAN_INLINE bool LeanShapeTree::matchSeen(const SeenTag* seen, const char* lt, quint64 head,
                                          size_t& length) const {
  if (seen->head != head || seen->length == 0) return false;
  const size_t room = static_cast<size_t>(m_end - lt);
  if (seen->length <= room && sameTagBytes(lt, seen->bytes, seen->length)) {
    length = seen->length;
    return true;
  }
  if (seen->values == 0 || seen->values == noTemplate) return false;
  // The bytes around the values, each value ending at its first quote.
  const char* const earlier = seen->bytes;
  size_t from = 0;     // in the earlier tag
  const char* p = lt;  // in this one
  for (size_t i = 0; i < seen->values; ++i) {
    const size_t n = seen->open[i] + 1u - from;  // through the opening quote
    if (!sameSegment(p, m_end, earlier + from, n)) return false;
    p = findXmlByte(p + n, m_end, earlier[seen->open[i]]);
    if (p == m_end) return false;
    from = seen->close[i];
  }
  const size_t n = seen->length - from;  // from the last closing quote through '>'
  if (!sameSegment(p, m_end, earlier + from, n)) return false;
  length = static_cast<size_t>(p + n - lt);
  return true;
}

template <LeanShapeTree::Mode mode>
LEAN_INLINE bool LeanShapeTree::startTag() {
  constexpr bool keep = mode != Mode::Skip;
  const char* const lt = m_p;
  quint64 head = 0;
  SeenTag* spare = nullptr;
  size_t length = 0;
  SeenTag* const seen = mode == Mode::Root ? nullptr : findSeen(lt, head, spare, length);
  m_seen = nullptr;
  if (seen) {
    if (m_depth >= XmlScanner::maxDepth) return false;
    const char* nameStart = lt + 1;
    const std::string_view name(nameStart, seen->nameLength);
    if (keep) {
      m_prefix = seen->colon ? std::string_view(nameStart, seen->colon - 1u) : std::string_view();
      m_local = seen->colon ? name.substr(seen->colon) : name;
      m_prefixedAttributes = seen->prefixedAttributes;
      m_attributesBegin = nameStart + seen->nameLength;
      m_attributesEnd = lt + length;
    }
    if (seen->selfClosing) m_pendingEnd = true;
    m_seen = seen;
    m_open[m_depth++] = name;
    m_p = lt + length;
    return true;
  }
  return readStartTag<mode>(spare, head);
}

template <LeanShapeTree::Mode mode>
LEAN_INLINE bool LeanShapeTree::readStartTag(SeenTag* seen, quint64 head) {
  constexpr bool keep = mode != Mode::Skip;
  const char* const lt = m_p;
  bool declares = false;    // has a namespace declaration
  bool prefixed = false;    // has a prefixed attribute
  std::uint8_t values = 0;  // where its values lie, for a kept tag
  std::array<std::uint8_t, 4> valueOpen{}, valueClose{};
  const char* p = m_p + 1;
  const char* nameStart = p;
  const char* colon;
  p = scanShortXmlName(p, m_end, colon);
  if (p == nameStart || m_depth >= XmlScanner::maxDepth) return false;
  const std::string_view name(nameStart, static_cast<size_t>(p - nameStart));
  if (keep) {
    m_prefix =
        colon ? std::string_view(nameStart, static_cast<size_t>(colon - nameStart)) : std::string_view();
    m_local = colon ? std::string_view(colon + 1, static_cast<size_t>(p - colon - 1)) : name;
    m_attributesBegin = p;
  }
  while (true) {
    while (p < m_end && isXmlSpace(*p)) ++p;
    if (p >= m_end) return false;
    if (*p == '>') {
      ++p;
      break;
    }
    if (*p == '/') {
      if (p + 1 >= m_end || p[1] != '>') return false;
      p += 2;
      m_pendingEnd = true;
      break;
    }
    const char* attrStart = p;
    const char* attrColon;
    p = scanShortXmlName(p, m_end, attrColon);
    if (p == attrStart) return false;
    const std::string_view attrName(attrStart, static_cast<size_t>(p - attrStart));
    while (p < m_end && isXmlSpace(*p)) ++p;
    if (p >= m_end || *p != '=') return false;
    ++p;
    while (p < m_end && isXmlSpace(*p)) ++p;
    if (p >= m_end || (*p != '"' && *p != '\'')) return false;
    const char quote = *p++;
    const char* close = findXmlByte(p, m_end, quote);
    if (close == m_end) return false;
    const std::string_view value(p, static_cast<size_t>(close - p));
    if (values < valueOpen.size() && static_cast<size_t>(close - lt) < maxSeenTag) {
      valueOpen[values] = static_cast<std::uint8_t>(p - 1 - lt);
      valueClose[values] = static_cast<std::uint8_t>(close - lt);
      ++values;
    } else {
      values = noTemplate;
    }
    p = close + 1;
    if (*attrStart == 'x' && attrName.size() >= 5 && std::memcmp(attrStart, "xmlns", 5) == 0 &&
        (attrName.size() == 5 || attrName[5] == ':')) {
      declares = true;
      if (!keep) continue;  // a declaration inside a passed-over element only scopes what is not looked at
      if (mode != Mode::Root) return false;  // scoped declarations are left to the full scanner
      const std::string_view prefix = attrName.size() > 5 ? attrName.substr(6) : std::string_view();
      // Last declared first, as the full scanner looks them up.
      m_bindings.insert(m_bindings.begin(),
                        Binding{prefix, prefixKey(prefix), XmlScanner::namespaceOfUri(value)});
      continue;
    }
    if (attrColon) prefixed = true;
  }
  if (keep) m_attributesEnd = p, m_prefixedAttributes = prefixed;
  // Tags with declarations are read in full each time: where one is allowed depends on the mode.
  // A short tag's key takes in what follows it: when that is text (<a:t>
  // and its words) the key will not come again, and keeping it would only
  // push out one that does.
  const bool keyed = p - lt >= 9 || (p < m_end && *p == '<');
  if (seen && keyed && !declares && static_cast<size_t>(p - lt) <= maxSeenTag) {
    seen->head = head;
    seen->length = static_cast<std::uint8_t>(p - lt);
    seen->nameLength = static_cast<std::uint8_t>(name.size());
    seen->colon = static_cast<std::uint8_t>(colon ? colon - lt : 0);
    seen->selfClosing = m_pendingEnd;
    seen->prefixedAttributes = prefixed;
    seen->nsPass = 0;
    seen->subtree = {};
    seen->values = values;
    seen->open = valueOpen;
    seen->close = valueClose;
    std::memcpy(seen->bytes, lt, static_cast<size_t>(p - lt));
    seen->recent = true;
    m_seenTags[static_cast<size_t>(seen - m_seenTags) ^ 1].recent = false;
    m_seen = seen;
  }
  m_open[m_depth++] = name;
  m_p = p;
  return true;
}

LEAN_INLINE const char* LeanShapeTree::endTag(const char* lt) {
  if (m_depth == 0) return nullptr;
  const char* p = lt + 2;
  const std::string_view open = m_open[m_depth - 1];
  if (open.size() < static_cast<size_t>(m_end - p) && p[open.size()] == '>' &&
      sameBytes(p, open.data(), open.size(), p + 8 <= m_end && open.data() + 8 <= m_end)) {
    p += open.size();
  } else {
    const char* nameStart = p;
    while (p < m_end && *p != '>' && !isXmlSpace(*p)) ++p;
    const std::string_view name(nameStart, static_cast<size_t>(p - nameStart));
    while (p < m_end && isXmlSpace(*p)) ++p;
    if (p >= m_end || *p != '>' || name != open) return nullptr;
  }
  --m_depth;
  return p + 1;
}

template <LeanShapeTree::Mode mode>
LEAN_INLINE LeanShapeTree::Token LeanShapeTree::next() {
  if (m_pendingEnd) {
    m_pendingEnd = false;
    --m_depth;
    return Token::End;
  }
  if (m_p >= m_end) return Token::GiveUp;  // ends inside an element
  if (*m_p != '<') {
    const char* lt = findXmlByte(m_p, m_end, '<');
    m_text = std::string_view(m_p, static_cast<size_t>(lt - m_p));
    m_p = lt;
    return Token::Text;
  }
  const char second = m_p + 1 < m_end ? m_p[1] : '\0';
  if (second == '/') {
    const char* after = endTag(m_p);
    if (!after) return Token::GiveUp;
    m_p = after;
    return Token::End;
  }
  if (second == '?' || second == '!') return Token::GiveUp;  // instructions, comments, CDATA, declarations
  return startTag<mode>() ? Token::Start : Token::GiveUp;
}

template <typename F, typename K>
bool LeanShapeTree::passOverKept(bool resolved, F&& read, K&& keepable) {
  if (m_pendingEnd) {
    m_pendingEnd = false;
    --m_depth;
    return true;
  }
  SeenTag* const owner = m_seen;  // the start tag just read
  if (const char* after = owner ? matchKept(owner, resolved) : nullptr) {
    m_p = after;
    --m_depth;
    return true;
  }
  const char* const start = m_p;
  if (!read()) return false;
  if (owner && static_cast<size_t>(m_p - start) <= maxSubtree &&
      keepable(std::string_view(start, static_cast<size_t>(m_p - start))))
    keepSubtree(owner, start, m_p, resolved ? m_pass : 0);
  return true;
}

bool LeanShapeTree::skipContent() {
  return passOverKept(
      false, [&] { return skipTokens(); }, [](std::string_view) { return true; });
}

const char* LeanShapeTree::matchKept(SeenTag* owner, bool resolved) const {
  for (int k = 0; k < 2; ++k) {
    const int i = (owner->lastSubtree + k) & 1;  // the one used last first
    if (!owner->subtree[i]) continue;
    const SeenSubtree& seen = m_buffers.subtrees[owner->subtree[i] - 1u];
    if (seen.owner != owner || seen.ownerHead != owner->head) continue;
    // Content resolved, in this part or in one that declares its prefixes:
    // another part may bind them otherwise, or not at all.
    if (resolved && (seen.pass == 0 || (seen.pass != m_pass && (seen.passBound || !declaresAll(seen)))))
      continue;
    if (const char* after = matchSubtree(seen, m_p)) {
      owner->lastSubtree = static_cast<std::uint8_t>(i);
      return after;
    }
  }
  return nullptr;
}

const char* LeanShapeTree::matchSubtree(const SeenSubtree& seen, const char* p) const {
  if (m_depth + seen.depth > XmlScanner::maxDepth) return nullptr;
  // The content kept ends with the end tag of the element it was read in;
  // that must be this element's (a slot may have changed hands since).
  const std::string_view name = m_open[m_depth - 1];
  if (seen.length < name.size() + 3 ||
      std::memcmp(seen.bytes + seen.length - name.size() - 3, "</", 2) != 0 ||
      std::memcmp(seen.bytes + seen.length - name.size() - 1, name.data(), name.size()) != 0 ||
      seen.bytes[seen.length - 1] != '>')
    return nullptr;
  size_t from = 0;
  for (size_t i = 0; i < seen.holes; ++i) {
    const size_t n = seen.holeStart[i] - from;
    if (!sameSegment(p, m_end, seen.bytes + from, n)) return nullptr;
    p = findXmlByte(p + n, m_end, seen.holeStop[i]);
    if (p == m_end) return nullptr;
    from = seen.holeEnd[i];
  }
  const size_t n = seen.length - from;
  if (!sameSegment(p, m_end, seen.bytes + from, n)) return nullptr;
  return p + n;
}

void LeanShapeTree::keepSubtree(SeenTag* owner, const char* begin, const char* end, quint32 pass) {
  // The content was read token by token just now, so it is plain markup:
  // between tags text, inside tags names, blanks and quoted values.
  SeenSubtree found;
  found.length = static_cast<std::uint16_t>(end - begin);
  int depth = 0, deepest = 0;
  const char* p = begin;
  while (p < end) {
    if (*p != '<') {  // text, up to the next tag
      const char* const textEnd = findXmlByte(p, end, '<');
      if (found.holes == maxSubtreeHoles) return;
      found.holeStart[found.holes] = static_cast<std::uint16_t>(p - begin);
      found.holeEnd[found.holes] = static_cast<std::uint16_t>(textEnd - begin);
      found.holeStop[found.holes++] = '<';
      p = textEnd;
      continue;
    }
    const bool closing = p + 1 < end && p[1] == '/';
    const char* nameStart = p + (closing ? 2 : 1);
    for (++p; p < end && *p != '>'; ++p) {
      if (isXmlSpace(*p)) nameStart = p + 1;
      if (*p == ':' && !closing) {
        if (p - nameStart != 1) {
          found.passBound = true;
        } else if (std::find(found.prefixes.begin(), found.prefixes.begin() + found.prefixCount,
                             *nameStart) == found.prefixes.begin() + found.prefixCount) {
          if (found.prefixCount == found.prefixes.size())
            found.passBound = true;
          else
            found.prefixes[found.prefixCount++] = *nameStart;
        }
      }
      if (*p != '"' && *p != '\'') continue;
      const char quote = *p;
      const char* const valueEnd = findXmlByte(p + 1, end, quote);
      if (found.holes == maxSubtreeHoles || valueEnd == end) return;
      found.holeStart[found.holes] = static_cast<std::uint16_t>(p + 1 - begin);
      found.holeEnd[found.holes] = static_cast<std::uint16_t>(valueEnd - begin);
      found.holeStop[found.holes++] = quote;
      p = valueEnd;
    }
    if (p == end) return;
    if (closing)
      --depth;
    else if (p[-1] != '/')
      deepest = std::max(deepest, ++depth);
    else
      deepest = std::max(deepest, depth + 1);
    ++p;
  }
  found.depth = static_cast<std::uint8_t>(std::min(deepest, 255));
  found.owner = owner;
  found.ownerHead = owner->head;
  found.pass = pass;
  std::memcpy(found.bytes, begin, found.length);
  // Kept beside the one used last, in place of the other.
  const auto owned = [&](int i) {
    return owner->subtree[i] && m_buffers.subtrees[owner->subtree[i] - 1u].owner == owner;
  };
  const int i = owned(owner->lastSubtree) ? 1 - owner->lastSubtree : owner->lastSubtree;
  size_t slot;
  if (owned(i)) {
    slot = owner->subtree[i] - 1u;
  } else {
    slot = m_buffers.nextSubtree++ % seenSubtrees;
    owner->subtree[i] = static_cast<std::uint8_t>(slot + 1);
  }
  owner->lastSubtree = static_cast<std::uint8_t>(i);
  m_buffers.subtrees[slot] = found;
}

bool LeanShapeTree::skipTokens() {
  // The tokens of next<Mode::Skip>() in one loop: the text between tags is
  // not looked at, and tags seen before are only compared.
  const size_t depth = m_depth;
  const char* p = m_p;
  const char* const end = m_end;
  while (true) {
    if (p >= end) return false;
    if (*p != '<') {
      p = findXmlByte(p, end, '<');
      if (p == end) return false;
    }
    const char second = p + 1 < end ? p[1] : '\0';
    if (second == '/') {
      p = endTag(p);
      if (!p) return false;
      if (m_depth < depth) {
        m_p = p;
        return true;
      }
      continue;
    }
    if (second == '?' || second == '!') return false;
    quint64 head = 0;
    SeenTag* spare = nullptr;
    size_t length = 0;
    if (const SeenTag* const seen = findSeen(p, head, spare, length)) {
      if (m_depth >= XmlScanner::maxDepth) return false;
      if (!seen->selfClosing) m_open[m_depth++] = std::string_view(p + 1, seen->nameLength);
      p += length;
      continue;
    }
    m_p = p;
    if (!readStartTag<Mode::Skip>(spare, head)) return false;
    p = m_p;
    if (m_pendingEnd) {
      m_pendingEnd = false;
      --m_depth;
    }
  }
}

template <typename F>
bool LeanShapeTree::eachChild(F&& child) {
  const size_t depth = m_depth;
  while (true) {
    switch (next<Mode::Inspect>()) {
      case Token::Start:
        if (!resolveCurrent() || !child()) return false;
        break;
      case Token::End:
        if (m_depth < depth) return true;
        break;
      case Token::Text:
        break;
      case Token::GiveUp:
        return false;
    }
  }
}

std::optional<qint64> LeanShapeTree::integerAttribute(std::string_view local) const {
  const auto raw = attribute(local);
  if (!raw) return std::nullopt;
  qint64 value = 0;
  const auto [end, error] = std::from_chars(raw->data(), raw->data() + raw->size(), value);
  if (error != std::errc() || end != raw->data() + raw->size()) return std::nullopt;
  return value;
}

bool LeanShapeTree::read(std::string_view rootLocal, std::vector<TreeShape>& shapes) {
  if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) m_p += 3;
  // Before the root: white space and processing instructions only.
  while (true) {
    while (m_p < m_end && isXmlSpace(*m_p)) ++m_p;
    if (m_end - m_p < 2 || *m_p != '<') return false;
    if (m_p[1] == '!') return false;
    if (m_p[1] != '?') break;
    const std::string_view rest(m_p + 2, static_cast<size_t>(m_end - m_p - 2));
    const size_t close = rest.find("?>");
    if (close == std::string_view::npos) return false;
    m_p += 2 + close + 2;
  }
  if (m_p[1] == '/' || !startTag<Mode::Root>()) return false;
  m_bindingsFinal = true;
  if (!resolveTag()) return false;
  if (m_ns != Ns::Presentation || m_local != rootLocal) return false;
  // What follows the root element is never read.
  return eachChild([&] {
    if (m_ns != Ns::Presentation || !is(m_local, "cSld")) return skip();
    return eachChild([&] {
      if (m_ns != Ns::Presentation || !is(m_local, "spTree")) return skip();
      return shapeTree(shapes);
    });
  });
}

bool LeanShapeTree::shapeTree(std::vector<TreeShape>& shapes) {
  shapes.reserve(shapes.size() + 16);  // a slide's shapes, most of the time
  return eachChild([&] {
    if (isShapeElement(m_ns, m_local)) {
      shapes.emplace_back();
      return shape(shapes.back());
    }
    if (m_ns == Ns::MarkupCompatibility && is(m_local, "AlternateContent")) return false;  // branches
    return skip();
  });
}

bool LeanShapeTree::shape(TreeShape& out) {
  const bool isSp = is(m_local, "sp");
  m_shapeText.clear();
  const bool read = eachChild([&] {
    if (m_ns != Ns::Presentation && m_ns != Ns::PowerPoint2010) return skip();
    const std::string_view local = m_local;
    if (local.size() > 4 && local.substr(0, 2) == "nv" && local.substr(local.size() - 2) == "Pr") {
      // p:nvSpPr, p:nvPicPr, ...: the placeholder mark sits in their p:nvPr.
      // Most shapes have none; content seen before without one is compared.
      return passOverResolved(
          [&] {
            return eachChild([&] {
              if (!is(m_local, "nvPr")) return skip();
              return eachChild([&] {
                if (m_ns != Ns::Presentation || !is(m_local, "ph")) return skip();
                out.isPlaceholder = true;
                if (const auto type = attribute("type")) {
                  out.placeholderType.clear();
                  if (!XmlScanner::decode(*type, out.placeholderType)) return false;
                } else {
                  out.placeholderType = "obj";
                }
                out.placeholderIndex = static_cast<long>(integerAttribute("idx").value_or(0));
                return skip();
              });
            });
          },
          [&](std::string_view content) {
            // Only content with no p:ph anywhere (nor anything like it)
            // reads the same whatever its prefixes stand for.
            return !out.isPlaceholder && content.find(":ph") == std::string_view::npos &&
                   content.find("<ph") == std::string_view::npos;
          });
    }
    // Without boxes these are passed over, but their children, and those of
    // an a:xfrm among them, are still resolved, as the full reader resolves
    // them, so that a damaged part fails as it would otherwise.
    if (is(local, "spPr") || is(local, "grpSpPr")) {
      if (!m_boxes)
        return passOverResolved([&] {
          return eachChild([&] {
            if (m_ns != Ns::Drawing || !is(m_local, "xfrm")) return skip();
            return eachChild([&] { return skip(); });
          });
        });
      return eachChild([&] {
        if (m_ns != Ns::Drawing || !is(m_local, "xfrm")) return skip();
        return xfrm(out);
      });
    }
    if (is(local, "xfrm")) {  // p:graphicFrame, p14:contentPart
      if (!m_boxes) return passOverResolved([&] { return eachChild([&] { return skip(); }); });
      return xfrm(out);
    }
    if (isSp && is(local, "txBody") && m_ns == Ns::Presentation) {
      out.shape.hasTextFrame = true;
      return textBody();
    }
    return skip();
  });
  if (!read) return false;
  if (out.shape.hasTextFrame)
    out.shape.text = QString::fromUtf8(m_shapeText.data(), static_cast<qsizetype>(m_shapeText.size()));
  return true;
}

bool LeanShapeTree::xfrm(TreeShape& out) {
  std::optional<qint64> x, y, cx, cy;
  const bool read = eachChild([&] {
    if (m_ns == Ns::Drawing && is(m_local, "off")) {
      x = integerAttribute("x");
      y = integerAttribute("y");
    } else if (m_ns == Ns::Drawing && is(m_local, "ext")) {
      cx = integerAttribute("cx");
      cy = integerAttribute("cy");
    }
    return skip();
  });
  if (!read) return false;
  if (x && y && cx && cy) out.shape.hasBox = true, out.shape.box = ShapeBox{*x, *y, *cx, *cy};
  return true;
}

bool LeanShapeTree::textBody() {
  bool first = true;
  return eachChild([&] {
    if (m_ns != Ns::Drawing || !is(m_local, "p")) return skip();
    if (!first) m_shapeText += '\r';
    first = false;
    if (!m_pendingEnd) {
      const Plain plain = plainParagraph();
      if (plain != Plain::No) return plain == Plain::Read;
    }
    return paragraph();
  });
}

bool LeanShapeTree::paragraph() {
  return eachChild([&] {
    if (m_ns == Ns::Drawing) {
      if (is(m_local, "r") || is(m_local, "fld")) {
        if (is(m_local, "r") && !m_pendingEnd) {
          const Plain plain = plainRun();
          if (plain != Plain::No) return plain == Plain::Read;
        }
        return eachChild([&] {
          if (m_ns != Ns::Drawing || !is(m_local, "t")) return skip();
          return runText();
        });
      }
      if (is(m_local, "br")) m_shapeText += '\x0B';
      return skip();
    }
    if (m_ns == Ns::MarkupCompatibility && is(m_local, "AlternateContent")) return false;  // branches
    return skip();
  });
}

bool LeanShapeTree::drawingPrefixReady() const {
  return oneLetterNs("a") == static_cast<std::uint8_t>(Ns::Drawing);
}

const char* LeanShapeTree::plainSeenTag(const char* p, std::string_view start) const {
  if (static_cast<size_t>(m_end - p) <= start.size() || std::memcmp(p, start.data(), start.size()) != 0 ||
      !xmlNameBytes.table[static_cast<unsigned char>(p[start.size()])] /* the name goes on */)
    return p;
  quint64 head = 0;
  SeenTag* spare = nullptr;
  size_t length = 0;
  const SeenTag* const seen = findSeen(p, head, spare, length);
  // Closing itself, and without prefixed attributes, whose prefixes would need resolving.
  if (!seen || !seen->selfClosing || seen->prefixedAttributes) return nullptr;
  return p + length;
}

const char* LeanShapeTree::plainRunFrom(const char* p, bool& giveUp) {
  p = plainSeenTag(p, "<a:rPr");
  if (!p) return nullptr;
  constexpr std::string_view open = "<a:t>", close = "</a:t></a:r>";
  if (static_cast<size_t>(m_end - p) < open.size() || std::memcmp(p, open.data(), open.size()) != 0)
    return nullptr;
  p += open.size();
  const char* const lt = findXmlByte(p, m_end, '<');
  if (static_cast<size_t>(m_end - lt) < close.size() || std::memcmp(lt, close.data(), close.size()) != 0)
    return nullptr;
  if (!XmlScanner::decode(std::string_view(p, static_cast<size_t>(lt - p)), m_shapeText)) {
    giveUp = true;
    return nullptr;
  }
  return lt + close.size();
}

LeanShapeTree::Plain LeanShapeTree::plainRun() {
  // Only where a: is DrawingML, as a:rPr and a:t must be for the tokens to
  // read them so.
  if (!drawingPrefixReady() || m_depth + 1 >= XmlScanner::maxDepth) return Plain::No;
  bool giveUp = false;
  const char* const end = plainRunFrom(m_p, giveUp);
  if (giveUp) return Plain::GiveUp;
  if (!end) return Plain::No;
  m_p = end;
  --m_depth;  // the run is closed
  return Plain::Read;
}

LeanShapeTree::Plain LeanShapeTree::plainParagraph() {
  if (!drawingPrefixReady() || m_depth + 2 >= XmlScanner::maxDepth) return Plain::No;
  const size_t textBefore = m_shapeText.size();
  const auto no = [&] {
    m_shapeText.resize(textBefore);
    return Plain::No;
  };
  const char* p = plainSeenTag(m_p, "<a:pPr");
  if (!p) return no();
  constexpr std::string_view run = "<a:r>", close = "</a:p>";
  while (static_cast<size_t>(m_end - p) >= run.size() && std::memcmp(p, run.data(), run.size()) == 0) {
    bool giveUp = false;
    p = plainRunFrom(p + run.size(), giveUp);
    if (giveUp) return Plain::GiveUp;
    if (!p) return no();
  }
  p = plainSeenTag(p, "<a:endParaRPr");
  if (!p || static_cast<size_t>(m_end - p) < close.size() || std::memcmp(p, close.data(), close.size()) != 0)
    return no();
  m_p = p + close.size();
  --m_depth;  // the paragraph is closed
  return Plain::Read;
}

bool LeanShapeTree::runText() {
  // The character data directly inside a:t; that of elements within it is not text.
  const size_t depth = m_depth;
  while (true) {
    switch (next<Mode::Skip>()) {
      case Token::Text:
        if (m_depth == depth && !XmlScanner::decode(m_text, m_shapeText)) return false;
        break;
      case Token::Start:
        break;
      case Token::End:
        if (m_depth < depth) return true;
        break;
      case Token::GiveUp:
        return false;
    }
  }
}

}  // namespace

bool readLeanShapeTree(QByteArrayView xml, std::string_view rootLocal, std::vector<TreeShape>& shapes,
                       ReadDetail detail) {
  // Groups, tables and notes are read by the full reader only.
  if (detail == ReadDetail::Deep || !leanPassesOn.load(std::memory_order_relaxed)) return false;
  thread_local LeanShapeTree::Buffers buffers;
  LeanShapeTree tree(xml.data(), xml.data() + xml.size(), detail, buffers);
  return tree.read(rootLocal, shapes);
}

bool leanPassesEnabled() {
  return leanPassesOn.load();
}

void setLeanPassesEnabled(bool enabled) {
  leanPassesOn.store(enabled);
}
