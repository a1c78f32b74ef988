#pragma once

// How a term is matched against a text. With everything but matchCase off, a
// term matches as a plain substring, with or without letter case.
struct MatchOptions {
  bool matchCase = false;
  // Only where the characters just before and after are not word characters.
  bool wholeWords = false;
  // Accents, typographic quotes, dashes, spaces and compatibility forms ignored.
  bool loose = false;
  // The term is a Perl-compatible regular expression.
  bool regex = false;

  bool plain() const { return !wholeWords && !loose && !regex; }
  friend bool operator==(const MatchOptions&, const MatchOptions&) = default;
};
