#include <gtest/gtest.h>

#include "sets/FindSets.h"

TEST(FindSets, StoredFormAndReadingRule) {
  struct Case {
    QStringList entries;
    QString stored;
  };
  // Entries that come back as they were.
  const Case roundTrips[] = {
      {{}, ""},
      {{"alpha", "beta gamma"}, "::alpha::beta gamma"},
      {{"  pear  ", " "}, "::  pear  :: "},
      {{"a:b", ":"}, "::a:b:::"},
  };
  for (const Case& c : roundTrips) {
    EXPECT_EQ(FindSets::encode(c.entries), c.stored);
    EXPECT_EQ(FindSets::decode(c.stored), c.entries) << c.stored.toStdString();
  }
  // Stored texts that read back otherwise.
  const Case readings[] = {
      {{"alpha", "beta"}, "alpha::::beta"},  // no leading separator, an empty piece
      {{"x", "y"}, "::x::y"},                // the entry x::y as stored
      {{":a"}, ":::a"},                      // separators are taken from the left
      {{}, "::::"},
  };
  for (const Case& c : readings) EXPECT_EQ(FindSets::decode(c.stored), c.entries) << c.stored.toStdString();
  // An entry holding the separator or an empty entry is stored as it is but does not come back.
  EXPECT_EQ(FindSets::encode({"x::y", ""}), "::x::y::");
  EXPECT_EQ(FindSets::decode(FindSets::encode({"x::y", ""})), QStringList({"x", "y"}));
}
