#pragma once

#include <string_view>

#include "readers/ooxml/XmlScanner.h"

// Whether an element of a shape tree is one of its shapes (what a slide
// counts as a top-level shape): the reader and the slide look ask alike.
inline bool isShapeElement(XmlScanner::Ns ns, std::string_view local) {
  if (ns == XmlScanner::Ns::Presentation)
    return local == "sp" || local == "grpSp" || local == "graphicFrame" || local == "cxnSp" ||
           local == "pic" || local == "contentPart";
  return ns == XmlScanner::Ns::PowerPoint2010 && local == "contentPart";
}
