#pragma once

#include "readers/ShapeBox.h"

// Where a shape lands on its slide: its box and how it is turned and mirrored.
struct Placement {
  ShapeBox box;
  double rotation = 0;  // degrees clockwise about the box's centre, from 0 to 360
  bool flipH = false, flipV = false;
};

// A group as its members see it: their coordinates are those of `child`,
// which the group shows stretched over its own placement (both .pptx and
// .ppt groups work so; a group whose child frame is its own box leaves its
// members where they are).
struct GroupFrame {
  Placement placement;  // the group's own, on the slide
  ShapeBox child;       // the frame of the members' coordinates
};

// Where a member placed at `own` in its group's child coordinates lands on
// the slide: stretched and moved with the frame, mirrored with the group,
// then turned with it about the group's centre. (A member turned inside a
// group stretched unevenly would be sheared; it keeps its own shape here.)
Placement placeInGroup(const Placement& own, const GroupFrame& group);
