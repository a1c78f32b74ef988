#pragma once

#include <string_view>

// Passing over an element without tokenising it: the search for its end tag
// runs at the speed of a byte search, tags of other names are not looked at.
struct XmlElementEnd {
  const char* after = nullptr;  // just past the end tag; null when not found
  // When not found: where the search gave up (a comment, CDATA section or
  // processing instruction, which may hide tags, or something out of the
  // ordinary, or the end of the data). Only a tokenising pass tells more.
  const char* stop = nullptr;
};

// The end of the element named `qname` that is open at `p`, a place between
// two pieces of markup or text: its end tag, counting elements of the same
// name opened and closed on the way. The two bytes before `p` must be
// readable (a start tag precedes it).
XmlElementEnd findXmlElementEnd(const char* p, const char* end, std::string_view qname);
