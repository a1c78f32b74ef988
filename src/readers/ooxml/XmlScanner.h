#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A pull parser for the XML parts of a package, built for one fast pass: it
// hands out start tags, end tags and text as views into the buffer, resolves
// namespace prefixes only when asked, never expands anything but the five
// predefined entities and character references, and refuses document type
// declarations. Transitional and Strict namespaces map to the same Ns value.
// Malformed XML throws Failure naming the part and the line.
class XmlScanner {
 public:
  // Deeper element nesting is refused. Real parts, even with groups nested
  // dozens deep, stay far below; the common XML parsers stop at 256 by default.
  static constexpr int maxDepth = 512;

  enum class Ns : std::uint8_t {
    None,  // no namespace
    Other,
    Presentation,         // p:
    Drawing,              // a:
    Relationships,        // r: (relationship ids in attributes)
    MarkupCompatibility,  // mc:
    PowerPoint2010,       // p14:
    Diagram,              // dgm: (SmartArt data)
    DiagramDrawing,       // dsp: (SmartArt as drawn)
    Chart,                // c:
  };
  enum class Token { Start, End, Text, Eof };

  // `xml` must outlive the scanner; `partName` names the part in errors.
  XmlScanner(QByteArrayView xml, const QString& partName);
  // The same with the part's name as the package spells it, which must
  // outlive the scanner too: it is made text only for an error.
  XmlScanner(QByteArrayView xml, std::string_view partName);

  Token next();

  // The current element, after Start or End.
  std::string_view localName() const { return m_local; }
  Ns ns() const;
  bool is(Ns ns, std::string_view local) const { return m_local == local && this->ns() == ns; }
  // Open elements including the current one after Start; after End the
  // element is already closed.
  int depth() const { return static_cast<int>(m_open.size()); }
  // A raw (undecoded) attribute value of the current start tag.
  std::optional<std::string_view> attribute(std::string_view local, Ns ns = Ns::None) const;
  // The decoded value of an attribute.
  std::optional<std::string> attributeText(std::string_view local, Ns ns = Ns::None) const;
  // The same without a copy where there is nothing to decode: a view of the
  // raw value, or of `scratch` holding the decoded one.
  std::optional<std::string_view> attributeText(std::string_view local, std::string& scratch,
                                                Ns ns = Ns::None) const;

  // Moves to the next child element of the element open at `parentDepth`
  // (skipping text and whatever is left of the previous child); false once
  // that element has ended.
  bool nextChild(int parentDepth);
  // Appends the decoded character data directly inside the current element
  // (after Start) to `out` as UTF-8, and moves past its end.
  void readText(std::string& out);

  // Moves to the root element and checks that it is ns:local; throws Failure
  // ("The file is damaged: <part> is not <what>") when it is not.
  void startRoot(Ns ns, std::string_view local, const QString& what);

  // Throws Failure: the part is not well-formed at the current position.
  [[noreturn]] void fail(const QString& what) const;

  // What a namespace URI stands for.
  static Ns namespaceOfUri(std::string_view uri);
  // Appends character data with its references decoded and line ends
  // normalised, as readText does; false when it is malformed.
  static bool decode(std::string_view raw, std::string& out);

 private:
  struct Binding {
    std::string_view prefix;
    Ns ns;
    int depth;
  };
  struct Attribute {
    std::string_view prefix;  // empty when none
    std::string_view local;
    std::string_view value;
  };
  struct Resolved {
    std::string_view prefix;
    Ns ns = Ns::None;
    std::uint64_t generation = ~std::uint64_t(0);  // of the bindings it was looked up in
  };

  // keep: the tag's name, attributes and namespace declarations are kept
  // for asking; otherwise it is only checked.
  void startTag(bool keep);
  void endTag(bool keep);
  // Moves on until the element open at parentDepth + 1 has ended, checking
  // the markup as next() does but keeping nothing of it; elements that only
  // draw (passedOverWhole) are passed over by their end tag, unchecked.
  void skipDeeperThan(int parentDepth);
  // Passes over the innermost open element by its end tag when it is one of
  // those; false when it is not, or when that needs the markup tokenised.
  bool passOverWhole();
  // Whether an element of this name holds nothing a reader takes unless it
  // reads the element on purpose: how things are drawn (shape and group
  // properties with their geometry and paths, fills, lines, effects, text
  // and run properties, shape styles, picture fills, animation timing), a
  // shape's non-visual properties, the default text style, extension lists,
  // a frame's graphic (whose tables, diagrams and charts only deep reading
  // looks into) and the shapes themselves (a plain search reads a group's
  // members no more than that). Where a reader moves on past one, it is
  // passed over by its end tag. Measured on real decks: that pays for these;
  // the rest is checked tag by tag.
  static bool passedOverWhole(std::string_view qname);
  Ns resolve(std::string_view prefix, bool isElement) const;
  void appendDecoded(std::string_view raw, std::string& out) const;
  // The part's name as errors give it.
  QString partName() const;

  const char* m_begin;
  const char* m_p;
  const char* m_end;
  QString m_partName;
  std::string_view m_partNameUtf8;       // when given so, m_partName is empty
  std::vector<std::string_view> m_open;  // qualified names of the open elements
  std::vector<Binding> m_bindings;
  std::vector<Attribute> m_attributes;
  std::string_view m_name;    // qualified name of the current element
  std::string_view m_prefix;  // its prefix, empty when none
  std::string_view m_local;   // its local name
  std::string_view m_text;    // raw text of the current Text token
  bool m_textIsCdata = false;
  bool m_pendingEnd = false;  // the current start tag closed itself
  bool m_rootDone = false;
  // Passing over by end tags is tried again only from here on: the last try
  // found something only tokenising tells, up to this place.
  const char* m_passOverFrom = nullptr;
  mutable std::optional<Ns> m_ns;
  std::uint64_t m_bindingsChanged = 0;  // counts every binding added or removed
  mutable std::array<Resolved, 4> m_resolved{};
  mutable size_t m_nextResolved = 0;
};

// An attribute of the element just started as a whole number, read the same
// in every locale; none when it is missing or not a number throughout.
std::optional<qint64> integerAttribute(const XmlScanner& xml, std::string_view name);
