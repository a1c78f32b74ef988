/*
 * Checks that a place within a slide and its written name turn into each other without loss.
 * Places nest: a group member can be the start of a deeper member, a table cell, a diagram text or
 * a chart, and its name then comes first in theirs.
 */
#include <gtest/gtest.h>

#include "readers/SlidePlace.h"

TEST(SlidePlace, EachPlaceHasOneNameThatReadsBackAsIt) {
  const SlidePlace group = SlidePlace::groupMember({}, 2);
  // The first member of the group that is itself the second member of the shape, hence "2.1".
  const SlidePlace inner = SlidePlace::groupMember(group, 1);
  const struct {
    SlidePlace place;
    const char* name;
    SlidePlace::Kind kind;
  } cases[] = {
      {SlidePlace(), "", SlidePlace::Kind::Shape},
      {group, "group 2", SlidePlace::Kind::Shape},
      {inner, "group 2.1", SlidePlace::Kind::Shape},
      {SlidePlace::groupMember(inner, 12), "group 2.1.12", SlidePlace::Kind::Shape},
      {SlidePlace::tableCell({}, 2, 3), "table r2c3", SlidePlace::Kind::TableCell},
      {SlidePlace::tableCell(SlidePlace::groupMember({}, 1), 1, 2), "group 1 table r1c2",
       SlidePlace::Kind::TableCell},
      {SlidePlace::diagramText({}, 3), "diagram 3", SlidePlace::Kind::DiagramText},
      {SlidePlace::diagramText(inner, 1), "group 2.1 diagram 1", SlidePlace::Kind::DiagramText},
      {SlidePlace::chart({}), "chart", SlidePlace::Kind::Chart},
      {SlidePlace::chart(group), "group 2 chart", SlidePlace::Kind::Chart},
      {SlidePlace::notes(), "notes", SlidePlace::Kind::Notes},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.place.name(), QString::fromLatin1(c.name));
    EXPECT_EQ(c.place.kind(), c.kind) << c.name;
    EXPECT_EQ(SlidePlace::fromName(QString::fromLatin1(c.name)), c.place) << c.name;
  }
  EXPECT_TRUE(SlidePlace().isShapeItself());
  EXPECT_FALSE(group.isShapeItself());
  EXPECT_NE(group, inner);
  EXPECT_NE(SlidePlace::tableCell({}, 2, 3), SlidePlace::tableCell({}, 3, 2));
}

// A name is read whole or not at all: a blank too many, a missing number, another case, or a
// number beyond 32 bits such as 99999999999 gives no place, never the part that could be read.
TEST(SlidePlace, ANameOfNoPlaceIsNone) {
  for (const char* name : {"group", "group ", "group 2.", "group .1", "group 2 ", "group -1", "group 2 notes",
                           "table r2", "table r2c", "table rc3", "table r2c3 ", "diagram", "diagram x",
                           "charts", "Chart", "group 2 group 3", "shape 1", " notes", "group 99999999999"})
    EXPECT_FALSE(SlidePlace::fromName(QString::fromLatin1(name))) << name;
}
