/*
 * Cuts one XML part, held in memory, into start, end and text tokens, and keeps names, text and
 * attribute values as views into that buffer, decoded when asked for. m_p marks the reading place
 * and m_open holds the names of the open elements; depth, the matching of end tags and the
 * lifetime of namespace bindings depend on the two staying in step. nextChild() and readText() are
 * loops over next(), while skipDeeperThan() moves the same state past content nobody reads.
 * Prefixes become namespaces late, when a caller asks, through the bindings startTag() recorded.
 * Malformed input ends in fail(), which throws Failure; decode() returns false instead.
 */
#include "readers/ooxml/XmlScanner.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/Failure.h"
#include "readers/ooxml/XmlElementEnd.h"
#include "readers/ooxml/XmlNameScan.h"

namespace {

#if defined(__GNUC__)
#define SCANNER_INLINE inline __attribute__((always_inline))
#else
#define SCANNER_INLINE inline
#endif

// The length is compared first so that memcmp stays inside the buffer; close to the end of the
// data a longer prefix simply does not match.
bool startsWith(const char* p, const char* end, std::string_view prefix) {
  return static_cast<size_t>(end - p) >= prefix.size() && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// Returns null when nothing is found, unlike findXmlByte, which returns the end; next() takes the
// null as an unterminated construct.
const char* findSequence(const char* p, const char* end, std::string_view what) {
  const std::string_view rest(p, static_cast<size_t>(end - p));
  const size_t at = rest.find(what);
  return at == std::string_view::npos ? nullptr : p + at;
}

// The branches follow the payload bits that one to four bytes can hold: 7, 11, 16 and 21. U+20AC
// takes the three-byte branch and becomes E2 82 AC. The value is not checked here: decodeInto()
// asks isXmlChar() first, which keeps out surrogates and anything past 10FFFF.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The characters XML allows.
bool isXmlChar(char32_t c) {
  // Left out are the control characters other than tab, LF and CR, the surrogates D800 to DFFF,
  // and FFFE and FFFF. A numeric reference to character 0 is therefore refused although its digits
  // are fine.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::string_view prefixOf(std::string_view qname) {
  const size_t colon = qname.find(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

std::string_view localOf(std::string_view qname) {
  const size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The names XmlScanner::passedOverWhole takes, by the prefixes every
// producer writes (another prefix only costs the time of tokenising),
// compared whole and inline, by length first.
constexpr bool isPassedOverName(std::string_view q) {
  switch (q.size()) {
    case 4:
      return q == "a:ln" || q == "p:sp";
    case 5:
      return q == "a:rPr" || q == "a:pPr" || q == "p:pic";
    case 6:
      return q == "a:sp3d" || q == "a:tcPr" || q == "p:spPr";
    case 7:
      return q == "p:style" || q == "p:grpSp" || q == "p:cxnSp";
    case 8:
      return q == "a:extLst" || q == "p:extLst" || q == "a:bodyPr" || q == "p:timing" || q == "p:nvSpPr";
    case 9:
      return q == "a:scene3d" || q == "p:grpSpPr" || q == "a:graphic" || q == "p:nvPicPr";
    case 10:
      return q == "a:custGeom" || q == "a:lstStyle" || q == "a:gradFill" || q == "a:blipFill" ||
             q == "p:blipFill";
    case 11:
      return q == "a:solidFill" || q == "a:effectLst" || q == "a:effectDag" || q == "p:nvGrpSpPr" ||
             q == "p:nvCxnSpPr";
    case 12:
      return q == "a:endParaRPr";
    case 14:
      return q == "p:graphicFrame";
    case 18:
      return q == "p:nvGraphicFramePr" || q == "p:defaultTextStyle";
    default:
      return false;
  }
}

// Each name under the case of its length.
constexpr std::string_view passedOverNames[] = {"a:ln",
                                                "a:rPr",
                                                "a:pPr",
                                                "a:sp3d",
                                                "a:tcPr",
                                                "p:spPr",
                                                "p:style",
                                                "a:extLst",
                                                "p:extLst",
                                                "a:bodyPr",
                                                "p:timing",
                                                "p:nvSpPr",
                                                "a:scene3d",
                                                "p:grpSpPr",
                                                "a:graphic",
                                                "p:nvPicPr",
                                                "a:custGeom",
                                                "a:lstStyle",
                                                "a:gradFill",
                                                "a:blipFill",
                                                "p:blipFill",
                                                "a:solidFill",
                                                "a:effectLst",
                                                "a:effectDag",
                                                "p:nvGrpSpPr",
                                                "p:nvCxnSpPr",
                                                "a:endParaRPr",
                                                "p:nvGraphicFramePr",
                                                "p:defaultTextStyle",
                                                "p:sp",
                                                "p:pic",
                                                "p:grpSp",
                                                "p:cxnSp",
                                                "p:graphicFrame"};
// A name under the case of another length could not compare equal, and its elements would quietly
// be tokenised instead; "p:sp" under case 5, for example, stops the build here. A new name goes
// into both the switch and this list, since a name that stands in the switch alone is not checked.
static_assert(std::all_of(std::begin(passedOverNames), std::end(passedOverNames), isPassedOverName));

}  // namespace

// Delegates with an empty QString and keeps the UTF-8 name as it is, so that scanning a part costs
// no conversion; partName() converts when a message needs it.
XmlScanner::XmlScanner(QByteArrayView xml, std::string_view partName) : XmlScanner(xml, QString()) {
  m_partNameUtf8 = partName;
}

QString XmlScanner::partName() const {
  return m_partNameUtf8.empty()
             ? m_partName
             : QString::fromUtf8(m_partNameUtf8.data(), static_cast<qsizetype>(m_partNameUtf8.size()));
}

// The scanner keeps pointers into `xml` and does not copy it, so the bytes must outlive the
// scanner and the views taken from it.
XmlScanner::XmlScanner(QByteArrayView xml, const QString& partName)
    : m_begin(xml.data()), m_p(xml.data()), m_end(xml.data() + xml.size()), m_partName(partName) {
  // Left in place, the mark would reach next() as text before the root element and be refused.
  if (startsWith(m_p, m_end, "\xEF\xBB\xBF")) m_p += 3;  // UTF-8 byte order mark
  // One allocation each per part, rather than one per doubling.
  m_open.reserve(64);
  m_bindings.reserve(16);
  m_attributes.reserve(16);
}

XmlScanner::Ns XmlScanner::namespaceOfUri(std::string_view uri) {
  struct Known {
    std::string_view uri;
    Ns ns;
  };
  static constexpr Known known[] = {
      {"http://schemas.openxmlformats.org/presentationml/2006/main", Ns::Presentation},
      {"http://purl.oclc.org/ooxml/presentationml/main", Ns::Presentation},
      {"http://schemas.openxmlformats.org/drawingml/2006/main", Ns::Drawing},
      {"http://purl.oclc.org/ooxml/drawingml/main", Ns::Drawing},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", Ns::Relationships},
      {"http://purl.oclc.org/ooxml/officeDocument/relationships", Ns::Relationships},
      {"http://schemas.openxmlformats.org/markup-compatibility/2006", Ns::MarkupCompatibility},
      {"http://schemas.microsoft.com/office/powerpoint/2010/main", Ns::PowerPoint2010},
      {"http://schemas.openxmlformats.org/drawingml/2006/diagram", Ns::Diagram},
      {"http://purl.oclc.org/ooxml/drawingml/diagram", Ns::Diagram},
      {"http://schemas.microsoft.com/office/drawing/2008/diagram", Ns::DiagramDrawing},
      {"http://schemas.openxmlformats.org/drawingml/2006/chart", Ns::Chart},
      {"http://purl.oclc.org/ooxml/drawingml/chart", Ns::Chart},
  };
  // The whole URI must match, byte for byte and as written in the attribute. Where two URIs are
  // listed for one vocabulary they give the same Ns, so callers need not tell them apart. Unlisted
  // ones share Ns::Other and cannot be distinguished from each other.
  for (const Known& k : known)
    if (k.uri == uri) return k.ns;
  return Ns::Other;
}

// On success the scanner stands on the root's Start token, so its attributes can be read and its
// children walked. A part that is not even well-formed fails inside next(), with the message of
// fail() rather than this one.
void XmlScanner::startRoot(Ns ns, std::string_view local, const QString& what) {
  if (next() != Token::Start || !is(ns, local))
    throw Failure(QStringLiteral("The file is damaged: %1 is not %2").arg(partName(), what));
}

void XmlScanner::fail(const QString& what) const {
  const qint64 line = 1 + std::count(m_begin, std::min(m_p, m_end), '\n');
  throw Failure(QStringLiteral("The file is damaged: %1 is not well-formed XML (line %2: %3)")
                    .arg(partName())
                    .arg(line)
                    .arg(what));
}

XmlScanner::Token XmlScanner::next() {
  // The remembered namespace belongs to the previous token's prefix.
  m_ns.reset();
  // An empty-element tag gives two tokens. startTag() left the element open and set this flag, so
  // the caller saw Start at the element's own depth; this call gives the End without reading on,
  // and the name members still hold the name from the Start.
  if (m_pendingEnd) {
    m_pendingEnd = false;
    m_open.pop_back();
    if (m_open.empty()) m_rootDone = true;
    return Token::End;
  }
  // Bindings of elements closed by now.
  while (!m_bindings.empty() && m_bindings.back().depth > depth()) {
    // Done here and not when the end tag is read, so that ns() can still resolve the prefix of an
    // End token, even one declared on the closed element itself. After an element at depth 4
    // closes, depth is 3, and its bindings go with the following call.
    m_bindings.pop_back();
    // The new generation makes the answers kept in m_resolved stale.
    ++m_bindingsChanged;
  }

  while (true) {
    if (m_rootDone) return Token::Eof;  // what follows the root element is not read
    // The root is either still open or not yet seen here, so running out of data is an error in
    // both cases.
    if (m_p >= m_end) {
      if (!m_open.empty()) fail(QStringLiteral("the part ends inside an element"));
      fail(QStringLiteral("there is no root element"));
    }
    if (*m_p != '<') {
      const char* lt = findXmlByte(m_p, m_end, '<');
      // The text stays raw, with its references undecoded, and white space between tags inside the
      // root is a Text token too. A run of characters may come in pieces, because comments and
      // CDATA sections split it; readText() joins them.
      m_text = std::string_view(m_p, static_cast<size_t>(lt - m_p));
      m_textIsCdata = false;
      m_p = lt;
      if (m_open.empty()) {
        if (!std::all_of(m_text.begin(), m_text.end(), isXmlSpace))
          fail(QStringLiteral("text outside the root element"));
        continue;
      }
      return Token::Text;
    }
    // Most markup is start and end tags: tell them apart by the second byte.
    const char second = m_p + 1 < m_end ? m_p[1] : '\0';
    // A '<' as the last byte of the data leaves '\0' in `second`; it goes this way too and fails
    // in startTag() as a tag without a name.
    if (second != '/' && second != '?' && second != '!') {
      startTag(true);
      return Token::Start;
    }
    if (second == '/') {
      endTag(true);
      return Token::End;
    }
    if (startsWith(m_p, m_end, "<?")) {
      const char* close = findSequence(m_p + 2, m_end, "?>");
      if (!close) fail(QStringLiteral("an unterminated processing instruction"));
      m_p = close + 2;
      continue;
    }
    if (startsWith(m_p, m_end, "<!--")) {
      const char* close = findSequence(m_p + 4, m_end, "-->");
      if (!close) fail(QStringLiteral("an unterminated comment"));
      m_p = close + 3;
      continue;
    }
    if (startsWith(m_p, m_end, "<![CDATA[")) {
      const char* close = findSequence(m_p + 9, m_end, "]]>");
      if (!close) fail(QStringLiteral("an unterminated CDATA section"));
      if (m_open.empty()) fail(QStringLiteral("a CDATA section outside the root element"));
      // The 9 is the length of the opening marker. The flag keeps readText() from decoding
      // references, since an ampersand in a CDATA section is plain text.
      m_text = std::string_view(m_p + 9, static_cast<size_t>(close - m_p - 9));
      m_textIsCdata = true;
      m_p = close + 3;
      return Token::Text;
    }
    if (startsWith(m_p, m_end, "<!DOCTYPE"))
      fail(QStringLiteral("a document type declaration, which package parts never have"));
    if (startsWith(m_p, m_end, "<!")) fail(QStringLiteral("an unknown declaration"));
    startTag(true);
    return Token::Start;
  }
}

// Leaves the scanner just past the end of the element at parentDepth + 1, without giving out
// tokens. Elements whose names passedOverWhole() takes are jumped by a search for their end tag,
// the others are read tag by tag. Name and attributes may afterwards be those of a skipped tag, so
// they mean something again only after next(). Nothing happens when depth is already parentDepth
// or less.
void XmlScanner::skipDeeperThan(int parentDepth) {
  // An element that closed itself has no end tag to search for; the search would run on into what
  // follows it.
  if (depth() > parentDepth && !m_pendingEnd) passOverWhole();
  while (depth() > parentDepth) {
    if (m_pendingEnd) {
      m_pendingEnd = false;
      m_open.pop_back();
      if (m_open.empty()) m_rootDone = true;
      continue;
    }
    if (m_p >= m_end) fail(QStringLiteral("the part ends inside an element"));
    if (*m_p != '<') {
      m_p = findXmlByte(m_p, m_end, '<');
      continue;
    }
    const char second = m_p + 1 < m_end ? m_p[1] : '\0';
    if (second == '/') {
      endTag(false);
      // Past what stopped the last try, the element open here may be passed over whole again.
      if (m_passOverFrom && m_p >= m_passOverFrom && depth() > parentDepth) {
        m_passOverFrom = nullptr;
        passOverWhole();
      }
    } else if (second != '?' && second != '!') {
      // The tag is still checked and put on m_open, but its attributes and bindings are not
      // recorded, since nothing looks them up in skipped content.
      startTag(false);
      if (!m_pendingEnd) passOverWhole();
    } else {
      // next() reads on after a comment to the following token, which may open or close an
      // element; the loop goes by the depth it leaves.
      next();  // comments and the like, rare: as next() takes them
    }
  }
}

// Needs m_p just inside the innermost open element, past its start tag. On true the element is
// closed and m_p lies past its end tag; on false nothing has moved and the caller goes on tag by
// tag.
bool XmlScanner::passOverWhole() {
  const std::string_view qname = m_open.back();
  // m_passOverFrom is where the last search gave up. Until m_p reaches it no new search starts,
  // otherwise nested elements would scan the same bytes again and again. With a comment 900 bytes
  // into a shape, children opened before it are read by tags, and searches resume behind it.
  if (m_p < m_passOverFrom || !passedOverWhole(qname)) return false;
  const XmlElementEnd found = findXmlElementEnd(m_p, m_end, qname);
  if (!found.after) {
    m_passOverFrom = found.stop;
    return false;
  }
  // The search consumed the end tag as well, so the bookkeeping of endTag() is done here.
  m_p = found.after;
  m_open.pop_back();
  if (m_open.empty()) m_rootDone = true;
  return true;
}

bool XmlScanner::passedOverWhole(std::string_view qname) {
  return isPassedOverName(qname);
}

SCANNER_INLINE void XmlScanner::startTag(bool keep) {
  const char* p = m_p + 1;
  const char* nameStart = p;
  const char* colon;
  p = scanXmlName(p, m_end, colon);
  if (p == nameStart) fail(QStringLiteral("a tag without a name"));
  // The name is pushed from registers: pushing the member just stored, as a
  // whole, would wait for both of its halves to reach memory.
  const std::string_view name(nameStart, static_cast<size_t>(p - nameStart));
  // Name, prefix and local name are set even when `keep` is false; `keep` governs the attributes
  // and bindings.
  m_name = name;
  m_prefix = colon ? std::string_view(nameStart, static_cast<size_t>(colon - nameStart)) : std::string_view();
  m_local = colon ? std::string_view(colon + 1, static_cast<size_t>(p - colon - 1)) : name;
  // Tested before the push, so at most maxDepth elements are open at once.
  if (depth() >= maxDepth) fail(QStringLiteral("elements nested more than %1 deep").arg(maxDepth));
  m_open.push_back(name);

  // Cleared for skipped tags too, so that attributes of an earlier tag are not found under this
  // name.
  m_attributes.clear();
  while (true) {
    while (p < m_end && isXmlSpace(*p)) ++p;
    if (p >= m_end) fail(QStringLiteral("an unterminated tag"));
    if (*p == '>') {
      ++p;
      break;
    }
    if (*p == '/') {
      if (p + 1 >= m_end || p[1] != '>') fail(QStringLiteral("a stray '/' in a tag"));
      p += 2;
      // The element stays on m_open until next() or skipDeeperThan() takes up the flag and closes
      // it.
      m_pendingEnd = true;
      break;
    }
    const char* attrStart = p;
    const char* attrColon;
    p = scanXmlName(p, m_end, attrColon);
    if (p == attrStart) fail(QStringLiteral("a malformed attribute"));
    const std::string_view attrName(attrStart, static_cast<size_t>(p - attrStart));
    const std::string_view attrPrefix =
        attrColon ? std::string_view(attrStart, static_cast<size_t>(attrColon - attrStart))
                  : std::string_view();
    const std::string_view attrLocal =
        attrColon ? std::string_view(attrColon + 1, static_cast<size_t>(p - attrColon - 1)) : attrName;
    while (p < m_end && isXmlSpace(*p)) ++p;
    if (p >= m_end || *p != '=') fail(QStringLiteral("an attribute without a value"));
    ++p;
    while (p < m_end && isXmlSpace(*p)) ++p;
    if (p >= m_end || (*p != '"' && *p != '\'')) fail(QStringLiteral("an attribute value without quotes"));
    const char quote = *p++;
    // The quote that opened the value is the one that ends it, so a '>' or the other kind of quote
    // inside is plain content.
    const char* close = findXmlByte(p, m_end, quote);
    if (close == m_end) fail(QStringLiteral("an unterminated attribute value"));
    const std::string_view value(p, static_cast<size_t>(close - p));
    p = close + 1;
    // The syntax has been checked by now, and a skipped tag needs no more than that.
    if (!keep) continue;
    m_attributes.push_back({attrPrefix, attrLocal, value});
    if (attrName == "xmlns") {
      // depth() already counts this element, so the binding lasts until the element has closed. As
      // prefixes are resolved when asked for, a declaration holds for the whole tag, including a
      // prefix used before it.
      m_bindings.push_back({std::string_view(), namespaceOfUri(value), depth()});
      ++m_bindingsChanged;
    } else if (attrName.size() > 6 && attrName.substr(0, 6) == "xmlns:") {
      // "xmlns:a" binds "a", the part from offset 6; the size test above makes sure that something
      // follows the colon.
      m_bindings.push_back({attrName.substr(6), namespaceOfUri(value), depth()});
      ++m_bindingsChanged;
    }
  }
  m_p = p;
}

SCANNER_INLINE void XmlScanner::endTag(bool keep) {
  const char* p = m_p + 2;
  const char* nameStart = p;
  std::string_view name;
  // Nearly always the tag is exactly the open element's name and '>': compare
  // at once (names never hold '>' or white space, so the scan below would end
  // at the same place).
  if (!m_open.empty() && m_open.back().size() < static_cast<size_t>(m_end - p) &&
      p[m_open.back().size()] == '>' && sameXmlName(p, m_open.back().data(), m_open.back().size())) {
    // The size test in the condition keeps the look at the '>' inside the buffer. The '>' itself
    // turns away longer names, such as an end tag "a:pPr" while "a:p" is open.
    name = m_open.back();
    p += name.size();
  } else {
    while (p < m_end && *p != '>' && !isXmlSpace(*p)) ++p;
    // Taken when white space stands before the '>', which is allowed, and when the name is not the
    // open one or the tag is cut off, which fail below.
    name = std::string_view(nameStart, static_cast<size_t>(p - nameStart));
    while (p < m_end && isXmlSpace(*p)) ++p;
    if (p >= m_end || *p != '>') fail(QStringLiteral("an unterminated end tag"));
    if (m_open.empty() || m_open.back() != name)
      fail(QStringLiteral("the end tag </%1> does not match the open element")
               .arg(QString::fromUtf8(name.data(), name.size())));
  }
  if (keep) {
    m_name = name;
    m_prefix = prefixOf(name);
    m_local = localOf(name);
  }
  m_open.pop_back();
  if (m_open.empty()) m_rootDone = true;
  m_p = p + 1;
}

XmlScanner::Ns XmlScanner::resolve(std::string_view prefix, bool isElement) const {
  // Unprefixed attributes are in no namespace; unprefixed elements take the default one.
  if (prefix.empty() && !isElement) return Ns::None;
  // Searched from the back, so that the innermost declaration of a prefix hides the outer ones.
  for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
    if (it->prefix == prefix) return it->ns;
  if (prefix.empty()) return Ns::None;
  // XML itself binds this prefix, so it needs no declaration.
  if (prefix == "xml") return Ns::Other;
  fail(QStringLiteral("the prefix %1 is not declared").arg(QString::fromUtf8(prefix.data(), prefix.size())));
}

XmlScanner::Ns XmlScanner::ns() const {
  if (!m_ns) {
    // Elements use a handful of prefixes, looked up again and again: remember
    // the last answers until a binding comes or goes.
    for (const Resolved& r : m_resolved)
      if (r.generation == m_bindingsChanged && r.prefix == m_prefix) return *(m_ns = r.ns);
    m_ns = resolve(m_prefix, true);
    // Slots are reused in turn. An entry carries the generation it was found in, so one binding
    // pushed or popped makes the older entries miss without clearing them.
    m_resolved[m_nextResolved] = {m_prefix, *m_ns, m_bindingsChanged};
    m_nextResolved = (m_nextResolved + 1) % m_resolved.size();
  }
  return *m_ns;
}

std::optional<std::string_view> XmlScanner::attribute(std::string_view local, Ns ns) const {
  // The local name is compared first, so a prefix is looked up just for attributes that could
  // match. "id" and "r:id" share a local name and are told apart by `ns`.
  for (const Attribute& a : m_attributes) {
    if (a.local != local) continue;
    // The declaration "xmlns:r" is stored with the local name "r"; asked for "r", the lookup would
    // otherwise try to resolve "xmlns" and fail as undeclared.
    if (a.prefix == "xmlns") continue;
    if (resolve(a.prefix, false) == ns) return a.value;
  }
  return std::nullopt;
}

std::optional<std::string> XmlScanner::attributeText(std::string_view local, Ns ns) const {
  const auto raw = attribute(local, ns);
  if (!raw) return std::nullopt;
  std::string out;
  appendDecoded(*raw, out);
  return out;
}

// Avoids a copy for plain values: the view then points into the XML data. With a reference or
// carriage return in the value it points into `scratch` and holds only until that string changes.
std::optional<std::string_view> XmlScanner::attributeText(std::string_view local, std::string& scratch,
                                                          Ns ns) const {
  const auto raw = attribute(local, ns);
  // (find_first_of would look for each byte of the value in the set, one call each.)
  if (!raw || std::none_of(raw->begin(), raw->end(), [](char c) { return c == '&' || c == '\r'; }))
    return raw;
  scratch.clear();
  appendDecoded(*raw, scratch);
  return std::string_view(scratch);
}

// parentDepth is the depth taken on the parent's Start token. With 2, a child's Start gives depth
// 3 and true; the next call first skips whatever is left of that child, back to 2. The parent's
// end tag lowers depth to 1 and gives false, so by then the parent's End has been consumed and
// must not be waited for.
bool XmlScanner::nextChild(int parentDepth) {
  // What is left of the previous child, which the caller did not read.
  if (depth() > parentDepth) skipDeeperThan(parentDepth);
  while (true) {
    switch (next()) {
      case Token::Start:
        if (depth() == parentDepth + 1) return true;
        // Inside a child the caller passed over: the rest of it is only checked.
        skipDeeperThan(parentDepth);
        break;
      case Token::End:
        if (depth() < parentDepth) return false;
        break;
      case Token::Text:
        break;
      case Token::Eof:
        return false;
    }
  }
}

// Called on an element's Start; appends its own text to `out`, which is not cleared, and returns
// with the End consumed. Text of child elements comes at a greater depth and is left out. An
// empty-element tag gives its End at once and appends nothing.
void XmlScanner::readText(std::string& out) {
  const int elementDepth = depth();
  while (true) {
    switch (next()) {
      case Token::Text:
        if (depth() == elementDepth) {
          if (m_textIsCdata) {
            // Line ends are normalised in CDATA sections too.
            for (size_t i = 0; i < m_text.size(); ++i) {
              if (m_text[i] == '\r') {
                out += '\n';
                if (i + 1 < m_text.size() && m_text[i + 1] == '\n') ++i;
              } else {
                out += m_text[i];
              }
            }
          } else {
            appendDecoded(m_text, out);
          }
        }
        break;
      case Token::Start:
        break;
      case Token::End:
        if (depth() < elementDepth) return;
        break;
      case Token::Eof:
        return;
    }
  }
}

namespace {
// Decodes character data (references, line ends) and appends it to `out`.
// Malformed data calls problem(message) with a function that makes the
// message, and returns what problem returns.
template <typename Problem>
bool decodeInto(std::string_view raw, std::string& out, Problem&& problem) {
  // An empty view may have a null pointer, which must not reach memchr.
  if (raw.empty()) return true;
  // The next reference and the next carriage return, found with memchr and
  // looked for again only once passed.
  auto nextOf = [&](char c, size_t from) {
    const void* at = std::memchr(raw.data() + from, c, raw.size() - from);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - raw.data()) : raw.size();
  };
  size_t nextAmp = nextOf('&', 0);
  size_t nextCr = nextOf('\r', 0);
  size_t i = 0;
  while (i < raw.size()) {
    // Copy the plain stretch up to the next reference or carriage return at once.
    if (nextAmp < i) nextAmp = nextOf('&', i);
    if (nextCr < i) nextCr = nextOf('\r', i);
    // raw.size() stands for "none left": once both are there, the rest is copied in one piece and
    // the loop ends.
    const size_t j = std::min(nextAmp, nextCr);
    out.append(raw.data() + i, j - i);
    if (j >= raw.size()) break;
    if (raw[j] == '\r') {
      // XML turns CR LF and a lone CR into LF.
      out += '\n';
      i = j + 1;
      if (i < raw.size() && raw[i] == '\n') ++i;
      continue;
    }
    const size_t semicolon = raw.find(';', j);
    // At most 11 characters fit between '&' and ';'. The highest code point needs 8, as "#x10FFFF"
    // or "#1114111". What was decoded before the problem stays in `out`.
    if (semicolon == std::string_view::npos || semicolon - j > 12)
      return problem([] { return QStringLiteral("a malformed entity reference"); });
    const std::string_view entity = raw.substr(j + 1, semicolon - j - 1);
    if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "amp")
      out += '&';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else if (entity.size() > 1 && entity[0] == '#') {
      // For "#x41" the digits are "41", and c goes from 0 to 4 to 4 * 16 + 1 = 65, which is 'A'. A
      // capital 'X' is not taken as hexadecimal and fails as a digit.
      const bool hex = entity[1] == 'x';
      const std::string_view digits = entity.substr(hex ? 2 : 1);
      if (digits.empty()) return problem([] { return QStringLiteral("an empty character reference"); });
      char32_t c = 0;
      for (const char d : digits) {
        int v;
        if (d >= '0' && d <= '9')
          v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
          v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
          v = d - 'A' + 10;
        else
          return problem([] { return QStringLiteral("a malformed character reference"); });
        c = c * (hex ? 16 : 10) + static_cast<char32_t>(v);
        // Tested after each digit, so c is at most 10FFFF before the next multiplication and
        // cannot overflow 32 bits.
        if (c > 0x10FFFF) return problem([] { return QStringLiteral("a character reference out of range"); });
      }
      if (!isXmlChar(c))
        return problem([] { return QStringLiteral("a reference to a character XML does not allow"); });
      appendUtf8(out, c);
    } else {
      return problem([&] {
        return QStringLiteral("an unknown entity &%1;").arg(QString::fromUtf8(entity.data(), entity.size()));
      });
    }
    i = semicolon + 1;
  }
  return true;
}
}  // namespace

void XmlScanner::appendDecoded(std::string_view raw, std::string& out) const {
  decodeInto(raw, out, [this](auto message) -> bool {
    fail(message());
    return false;  // not reached: fail throws
  });
}

// For callers without a scanner: malformed data gives false instead of Failure, and the message is
// not even built. `out` may then hold the part decoded so far.
bool XmlScanner::decode(std::string_view raw, std::string& out) {
  return decodeInto(raw, out, [](auto) { return false; });
}

std::optional<qint64> integerAttribute(const XmlScanner& xml, std::string_view name) {
  const auto raw = xml.attribute(name);
  if (!raw) return std::nullopt;
  qint64 value = 0;
  // The whole raw value must be a number: "-5" is taken, while "+5", "12.5", " 7", an empty value
  // and one beyond 64 bits give nullopt, the same answer as for a missing attribute.
  const auto [end, error] = std::from_chars(raw->data(), raw->data() + raw->size(), value);
  if (error != std::errc() || end != raw->data() + raw->size()) return std::nullopt;
  return value;
}
