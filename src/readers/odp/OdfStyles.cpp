/*
 * Builds lookup tables over the styles of one or two parsed OpenDocument files and answers queries
 * from them. The constructor first learns which prefixes the content document uses, then indexes
 * its styles and, if given, those of the second document. Queries spell names with the standard
 * prefixes, which are translated before each comparison. The tables hold pugixml node handles and
 * the results are pointers into the documents' text, so both stay valid only while the documents
 * do.
 */
#include "readers/odp/OdfStyles.h"

#include <cstring>

namespace {
// Parents followed at most, against styles that name each other in a loop.
constexpr int maxParents = 32;

const std::pair<const char*, const char*> standardPrefixes[] = {
    {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"presentation", "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"},
};
}  // namespace

// The prefix map must be complete before indexing, because index() recognises elements through it.
// Content goes first since emplace keeps the earlier entry when both documents define the same
// key.
OdfStyles::OdfStyles(const pugi::xml_document& content, const pugi::xml_document* styles) {
  // Each prefix starts out mapped to itself, so a namespace the root element does not declare is
  // still looked up under its standard prefix.
  for (const auto& [prefix, uri] : standardPrefixes) m_prefixes[prefix] = prefix;
  for (const pugi::xml_attribute& a : content.document_element().attributes()) {
    if (std::strncmp(a.name(), "xmlns:", 6) != 0) continue;
    for (const auto& [prefix, uri] : standardPrefixes)
      if (std::strcmp(a.value(), uri) == 0) m_prefixes[prefix] = a.name() + 6;
  }
  index(content);
  if (styles) index(*styles);
}

// Swaps the prefix and keeps the rest: with "fo" mapped to "fo2", "fo:font-size" becomes
// "fo2:font-size". Names without a colon or with an unlisted prefix come back unchanged.
std::string OdfStyles::qualified(const char* standardName) const {
  const char* colon = std::strchr(standardName, ':');
  if (!colon) return standardName;
  const auto it = m_prefixes.find(std::string(standardName, colon));
  // colon still points at the ':' inside standardName, so this appends ":font-size", separator
  // included.
  return (it == m_prefixes.end() ? std::string(standardName, colon) : it->second) + colon;
}

bool OdfStyles::is(const pugi::xml_node& node, const char* standardName) const {
  return qualified(standardName) == node.name();
}

// Null means the attribute is absent; one that is present but empty yields an empty string.
const char* OdfStyles::attribute(const pugi::xml_node& node, const char* standardName) const {
  const pugi::xml_attribute a = node.attribute(qualified(standardName).c_str());
  return a ? a.value() : nullptr;
}

void OdfStyles::index(const pugi::xml_document& doc) {
  const pugi::xml_node root = doc.document_element();
  for (const pugi::xml_node& child : root.children()) {
    if (is(child, "office:font-face-decls")) {
      // Quotes around a family are dropped, so 'Liberation Sans' is stored without them and can
      // serve as a plain family name.
      for (const pugi::xml_node& face : child.children())
        if (const char* name = attribute(face, "style:name"))
          if (const char* family = attribute(face, "svg:font-family"))
            m_fonts.emplace(name, QString::fromUtf8(family).remove(QLatin1Char('\'')));
      continue;
    }
    if (!is(child, "office:automatic-styles") && !is(child, "office:styles")) continue;
    for (const pugi::xml_node& style : child.children()) {
      const char* name = attribute(style, "style:name");
      if (is(style, "style:style") && name) {
        const char* family = attribute(style, "style:family");
        // The first of a name wins: content.xml's automatic styles come first.
        m_styles.emplace(std::string(family ? family : "") + '\n' + name, style);
        // A presentation or graphic style may hold the list style of its texts.
        for (const pugi::xml_node& props : style.children())
          for (const pugi::xml_node& list : props.children())
            if (is(list, "text:list-style")) m_lists.emplace(name, list);
      } else if (is(style, "text:list-style") && name) {
        // List styles share one table keyed by name alone, with no family, so here too the first
        // entry of a name stays.
        m_lists.emplace(name, style);
      } else if (is(style, "style:default-style")) {
        if (const char* family = attribute(style, "style:family")) m_defaults.emplace(family, style);
      }
    }
  }
}

// The newline keeps family and name apart in the key, as in "paragraph\nP1", so equal names in
// different families do not collide. A null name or a miss gives an empty node, which ends the
// parent walks.
pugi::xml_node OdfStyles::find(const char* family, const char* name) const {
  if (!name) return {};
  const auto it = m_styles.find(std::string(family) + '\n' + name);
  return it == m_styles.end() ? pugi::xml_node() : it->second;
}

// Collects values from the style itself, then its parents, then the family default. Styles lacking
// the attribute add nothing, so positions in the result do not tell how far up a value was found.
std::vector<const char*> OdfStyles::propertyChain(const char* family, const char* name, const char* kind,
                                                  const char* attribute) const {
  std::vector<const char*> out;
  const std::string element = qualified((std::string("style:") + kind + "-properties").c_str());
  const std::string wanted = qualified(attribute);
  auto take = [&](const pugi::xml_node& style) {
    if (const pugi::xml_attribute a = style.child(element.c_str()).attribute(wanted.c_str()))
      out.push_back(a.value());
  };
  pugi::xml_node style = find(family, name);
  for (int step = 0; style && step < maxParents; ++step) {
    take(style);
    // The parameter named attribute hides the method, hence this->. Without a parent name, find()
    // receives null and the loop stops.
    style = find(family, this->attribute(style, "style:parent-style-name"));
  }
  // The default style is consulted even when the named style does not exist.
  if (const auto it = m_defaults.find(family); it != m_defaults.end()) take(it->second);
  return out;
}

const char* OdfStyles::property(const char* family, const char* name, const char* kind,
                                const char* attribute) const {
  const std::vector<const char*> chain = propertyChain(family, name, kind, attribute);
  return chain.empty() ? nullptr : chain.front();
}

pugi::xml_node OdfStyles::listStyle(const char* name) const {
  if (!name) return {};
  const auto it = m_lists.find(name);
  return it == m_lists.end() ? pugi::xml_node() : it->second;
}

// An undeclared font name is taken to be the family itself; null gives an empty string.
QString OdfStyles::fontFamily(const char* fontName) const {
  if (!fontName) return {};
  const auto it = m_fonts.find(fontName);
  return it == m_fonts.end() ? QString::fromUtf8(fontName) : it->second;
}

// Climbs from the given style until a name ends in "-outline1", then swaps that ending for the
// wanted level.
const char* OdfStyles::outlineLevelStyle(const char* presentationStyle, int level) const {
  static constexpr char firstLevel[] = "-outline1";
  constexpr size_t firstLevelLength = sizeof(firstLevel) - 1;
  pugi::xml_node style = find("presentation", presentationStyle);
  for (int step = 0; style && step < maxParents; ++step) {
    const char* own = attribute(style, "style:name");
    const std::string name = own ? own : "";
    // The strict comparison demands some text before the suffix. For "Default-outline1", 16
    // characters less 9 leave "Default", and level 3 gives "Default-outline3".
    if (name.size() > firstLevelLength &&
        name.compare(name.size() - firstLevelLength, firstLevelLength, firstLevel) == 0) {
      const std::string wanted =
          name.substr(0, name.size() - firstLevelLength) + "-outline" + std::to_string(level);
      const pugi::xml_node levelStyle = find("presentation", wanted.c_str());
      // Returns the name held by the document, not the local string, which is gone after the
      // return.
      return levelStyle ? attribute(levelStyle, "style:name") : nullptr;
    }
    style = find("presentation", attribute(style, "style:parent-style-name"));
  }
  return nullptr;
}
