#pragma once

#include <QByteArray>
#include <string>
#include <string_view>

// The parts of an open .pptx package as the readers beyond the text reader
// (the slide look) ask for them.
class OoxmlParts {
 public:
  virtual ~OoxmlParts() = default;
  // The part as UTF-8; throws Failure when it cannot be read.
  virtual QByteArray partBytes(const std::string& name) = 0;
  // The part that the first relationship of `source` of this type
  // ("slideLayout", "slideMaster", "theme") leads to; empty when none does.
  virtual std::string relatedPart(const std::string& source, std::string_view type) = 0;
  // The part that the relationship of `source` with this id leads to; empty
  // when none does (or it leads outside the package).
  virtual std::string relationshipTarget(const std::string& source, std::string_view id) = 0;
};
