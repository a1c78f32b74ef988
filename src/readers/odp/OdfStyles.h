#pragma once

#include <QString>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

// The styles of an OpenDocument presentation as the slide viewer asks for
// them: named styles of each family (content.xml's automatic styles first,
// then styles.xml's), their properties looked up through their parents, list
// styles (also those a presentation style holds), and font names. The
// documents must outlive it. Element and attribute names are written with the
// standard prefixes; each document's own prefixes are mapped to them.
class OdfStyles {
 public:
  OdfStyles(const pugi::xml_document& content, const pugi::xml_document* styles);

  // A property of a style: `kind` names its properties element ("text",
  // "paragraph", "graphic", "table-column", "table-row"), `attribute` the
  // property ("fo:font-size"). The style's own value, else its parents', else
  // the family's default style's; null when none has it. (Both documents are
  // taken to use content.xml's prefixes, as every writer keeps them.)
  const char* property(const char* family, const char* name, const char* kind, const char* attribute) const;
  // The same for every style up the chain, nearest first (for values relative to the parent's).
  std::vector<const char*> propertyChain(const char* family, const char* name, const char* kind,
                                         const char* attribute) const;
  // A list style by name: a text:list-style of its own, or the one a
  // presentation or graphic style of that name holds.
  pugi::xml_node listStyle(const char* name) const;
  // The style of outline level `level` (from 1) of the outline a
  // presentation style belongs to: "Default-outline3" for a style whose
  // parents lead to "Default-outline1". Null when it belongs to none, or the
  // master has no such level.
  const char* outlineLevelStyle(const char* presentationStyle, int level) const;
  // The family a font declaration names (style:font-name="Arial1" -> "Arial").
  QString fontFamily(const char* fontName) const;

  // The local name of an element or attribute whose prefix the document
  // maps to the standard one ("fo:font-size" in a document that calls the
  // namespace "fo2" matches "fo2:font-size").
  bool is(const pugi::xml_node& node, const char* standardName) const;
  const char* attribute(const pugi::xml_node& node, const char* standardName) const;

 private:
  void index(const pugi::xml_document& doc);
  std::string qualified(const char* standardName) const;
  pugi::xml_node find(const char* family, const char* name) const;

  std::map<std::string, std::string> m_prefixes;     // standard prefix -> the document's
  std::map<std::string, pugi::xml_node> m_styles;    // family + '\n' + name
  std::map<std::string, pugi::xml_node> m_defaults;  // by family
  std::map<std::string, pugi::xml_node> m_lists;     // list styles by name
  std::map<std::string, QString> m_fonts;            // font declarations by name
};
