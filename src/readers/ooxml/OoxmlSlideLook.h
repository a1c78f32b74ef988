#pragma once

#include <map>
#include <memory>
#include <string>

#include "readers/SlideLook.h"

class OoxmlParts;

// Reads how the slides of a .pptx package look: every shape of a slide in
// drawing order, group members through their groups' frames, tables with
// their grids, and texts with the paragraph and font properties they have
// or inherit (the shape's list style, the layout's and master's placeholder,
// the master's text styles, the presentation's default text style, the
// theme's fonts). Layouts, masters and themes are read once per package.
class OoxmlSlideLook {
 public:
  // `presentationPart`: the main document part, which holds the default text style.
  OoxmlSlideLook(OoxmlParts& parts, const std::string& presentationPart);
  ~OoxmlSlideLook();

  // The look of one slide part. Throws Failure when the part itself cannot
  // be read; a layout, master or theme that cannot be read only leaves the
  // defaults.
  SlideLook read(const std::string& slidePart);

  struct Styles;  // what a layout or master gives its slides

 private:
  const Styles& stylesOf(const std::string& part, bool master);

  OoxmlParts& m_parts;
  std::unique_ptr<Styles> m_presentation;  // its default text style, no placeholders
  std::map<std::string, std::unique_ptr<Styles>> m_styles;
};
