/*
 * Appends the text of DrawingML bodies to a string the caller owns. readTextBody goes through the
 * paragraphs and readParagraph through their runs, fields and breaks, calling itself by way of
 * readAlternateContent for content given in several forms.
 */
#include "readers/ooxml/DrawingText.h"

using Ns = XmlScanner::Ns;

void readAlternateContent(XmlScanner& xml, const std::function<void(int)>& readBranch) {
  // A Fallback only counts when there is no Choice before it.
  const int depth = xml.depth();
  bool chosen = false;
  while (xml.nextChild(depth)) {
    if (chosen || xml.ns() != Ns::MarkupCompatibility) continue;
    if (xml.localName() == "Choice" || xml.localName() == "Fallback") {
      chosen = true;
      readBranch(xml.depth());
    }
  }
}

void readParagraph(XmlScanner& xml, int depth, std::string& text) {
  while (xml.nextChild(depth)) {
    if (xml.ns() == Ns::Drawing) {
      const std::string_view local = xml.localName();
      if (local == "r" || local == "fld") {
        const int runDepth = xml.depth();
        while (xml.nextChild(runDepth))
          if (xml.is(Ns::Drawing, "t")) xml.readText(text);
      } else if (local == "br") {
        text += '\x0B';
      }
    } else if (xml.is(Ns::MarkupCompatibility, "AlternateContent")) {
      // The branch adds to the same string, so its runs keep their place among those around it.
      readAlternateContent(xml, [&](int branchDepth) { readParagraph(xml, branchDepth, text); });
    }
  }
}

void readTextBody(XmlScanner& xml, std::string& text) {
  const int depth = xml.depth();
  bool first = true;
  while (xml.nextChild(depth)) {
    if (!xml.is(Ns::Drawing, "p")) continue;
    // Empty paragraphs count too: "a", "", "b" gives "a\r\rb". Nothing separates the first from
    // text already in the string.
    if (!first) text += '\r';
    first = false;
    readParagraph(xml, xml.depth(), text);
  }
}
