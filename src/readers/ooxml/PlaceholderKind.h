#pragma once

#include <string_view>

// Placeholders of a slide inherit from the layout, layouts from the master,
// where the master has one placeholder per kind: "title", "body", or the
// date, footer, slide number and header ("dt", "ftr", "sldNum", "hdr").
inline std::string_view masterPlaceholderKind(std::string_view type) {
  if (type == "title" || type == "ctrTitle") return "title";
  if (type == "dt" || type == "ftr" || type == "sldNum" || type == "hdr") return type;
  return "body";
}
