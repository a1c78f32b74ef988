#pragma once

#include <QByteArrayView>
#include <string>
#include <string_view>
#include <vector>

#include "host/Deck.h"

// A shape as read from a slide's, layout's or master's shape tree, with what
// box inheritance needs.
struct TreeShape {
  Shape shape;
  bool isPlaceholder = false;
  std::string placeholderType;  // "obj" when the file gives none
  long placeholderIndex = 0;
  // With ReadDetail::Deep: the text of group members and table cells, their
  // shape number not yet set.
  std::vector<NestedText> nested;
};

// Reads the top-level shapes of a part whose root is p:<rootLocal> in one
// lean pass, exactly as the .pptx reader's full scanner would read them, for
// parts written the plain way presentation programs write them. Returns false
// (shapes left unspecified) as soon as the part holds anything else:
// markup-compatibility branches the reader would follow, content parts,
// CDATA, comments or declarations inside the root, namespace declarations
// below it, an undeclared prefix, any damage. The caller then reads the part
// with the full reader, which also says what is wrong with it.
// With ReadDetail::TextOnly the shapes' own boxes are passed over too.
bool readLeanShapeTree(QByteArrayView xml, std::string_view rootLocal, std::vector<TreeShape>& shapes,
                       ReadDetail detail = ReadDetail::WithBoxes);

// Whether the reader takes the lean passes at all, this one and that over
// relationships parts (tests compare both ways).
bool leanPassesEnabled();
void setLeanPassesEnabled(bool enabled);
