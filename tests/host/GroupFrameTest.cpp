/*
 * Checks how a group member's box and rotation are carried from the group's child frame to the
 * place where the group is shown. A table of single groups covers moving, stretching, mirroring
 * and turning one at a time, and a second test feeds one placement into the next as the group.
 */
#include <gtest/gtest.h>

#include "readers/GroupFrame.h"

namespace {
// The vertical flip is always off here, so no case covers it.
Placement at(qint64 x, qint64 y, qint64 cx, qint64 cy, double rotation = 0, bool flipH = false) {
  return Placement{{x, y, cx, cy}, rotation, flipH, false};
}
}  // namespace

TEST(GroupFrame, MembersLandWhereTheGroupShowsItsChildFrame) {
  struct Case {
    const char* what;
    Placement group;
    ShapeBox child;
    Placement member;
    ShapeBox box;
    double rotation;
  };
  // Mirrored: the member spans x 100 to 300 of 1000, so its left edge lands at 1000 - 300 = 700,
  // and 30 degrees becomes 360 - 30 = 330. Turned by 90: its centre (50, 50) goes to (950, 50), so
  // the box starts at (900, 0).
  const Case cases[] = {
      {"a frame that is its own box",
       at(100, 100, 1000, 1000),
       {100, 100, 1000, 1000},
       at(200, 300, 100, 50),
       {200, 300, 100, 50},
       0},
      {"moved", at(1000, 2000, 500, 500), {0, 0, 500, 500}, at(10, 20, 30, 40), {1010, 2020, 30, 40}, 0},
      {"stretched",
       at(0, 0, 2000, 1000),
       {0, 0, 1000, 1000},
       at(500, 500, 100, 100),
       {1000, 500, 200, 100},
       0},
      {"mirrored, and turned the other way",
       at(0, 0, 1000, 1000, 0, true),
       {0, 0, 1000, 1000},
       at(100, 0, 200, 100, 30),
       {700, 0, 200, 100},
       330},
      {"turned about the group's centre",
       at(0, 0, 1000, 1000, 90),
       {0, 0, 1000, 1000},
       at(0, 0, 100, 100),
       {900, 0, 100, 100},
       90},
      {"an empty child frame stretches nothing",
       at(100, 100, 0, 0),
       {0, 0, 0, 0},
       at(5, 5, 10, 10),
       {105, 105, 10, 10},
       0},
  };
  for (const Case& c : cases) {
    const Placement p = placeInGroup(c.member, GroupFrame{c.group, c.child});
    EXPECT_EQ(p.box.x, c.box.x) << c.what;
    EXPECT_EQ(p.box.y, c.box.y) << c.what;
    EXPECT_EQ(p.box.cx, c.box.cx) << c.what;
    EXPECT_EQ(p.box.cy, c.box.cy) << c.what;
    EXPECT_NEAR(p.rotation, c.rotation, 1e-9) << c.what;
  }
}

TEST(GroupFrame, NestedGroupsCompose) {
  // Group A shows a 100-unit child frame ten times larger; group B sits in it.
  const GroupFrame a{at(1000, 0, 1000, 1000), {0, 0, 100, 100}};
  // The scale is 1000 / 100 = 10, so x is 1000 + 10 * 10 = 1100 and the width 50 * 10 = 500.
  const Placement b = placeInGroup(at(10, 10, 50, 50), a);
  EXPECT_EQ(b.box.x, 1100);
  EXPECT_EQ(b.box.cx, 500);
  // B's own scale is 500 / 50 = 10: x is 1100 + 5 * 10 and y is 100 + 5 * 10.
  const Placement member = placeInGroup(at(5, 5, 5, 5), GroupFrame{b, {0, 0, 50, 50}});
  EXPECT_EQ(member.box.x, 1150);
  EXPECT_EQ(member.box.y, 150);
  EXPECT_EQ(member.box.cx, 50);
}
