/*
 * Carries a group member's placement from the group's child coordinates to the slide in a fixed
 * order: stretch and shift, mirror, then turn. Each step works on the position the one before it
 * left, so the order can't be changed freely. Positions stay in doubles until the end, so rounding
 * happens only once.
 */
#include "readers/GroupFrame.h"

#include <cmath>
#include <numbers>

namespace {
// fmod keeps the sign of its input, hence the added turn: -90 becomes 270, and 450 becomes 90.
double normalisedDegrees(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  return d;
}
}  // namespace

Placement placeInGroup(const Placement& own, const GroupFrame& group) {
  const ShapeBox& outer = group.placement.box;
  const ShapeBox& frame = group.child;
  // An empty child frame (as some writers leave it) stretches nothing.
  const double sx = frame.cx > 0 ? static_cast<double>(outer.cx) / static_cast<double>(frame.cx) : 1.0;
  const double sy = frame.cy > 0 ? static_cast<double>(outer.cy) / static_cast<double>(frame.cy) : 1.0;
  // With outer x 1000 and cx 400, frame x 100 and cx 200, a member at 150 with cx 50 lands at 1000
  // + 50 * 2 = 1100, 100 wide.
  double x = static_cast<double>(outer.x) + static_cast<double>(own.box.x - frame.x) * sx;
  double y = static_cast<double>(outer.y) + static_cast<double>(own.box.y - frame.y) * sy;
  const double w = static_cast<double>(own.box.cx) * sx;
  const double h = static_cast<double>(own.box.cy) * sy;
  Placement out;
  out.rotation = own.rotation;
  // Two mirrorings on the same axis cancel out.
  out.flipH = own.flipH != group.placement.flipH;
  out.flipV = own.flipV != group.placement.flipV;
  // Mirroring the group mirrors each member within it and turns it the other way.
  if (group.placement.flipH) {
    // Reflects the box about the group's vertical centre line; subtracting w gives the left edge
    // again. The member at 1100 above moves to 2000 + 400 - 1100 - 100 = 1200.
    x = 2.0 * static_cast<double>(outer.x) + static_cast<double>(outer.cx) - x - w;
    out.rotation = -out.rotation;
  }
  if (group.placement.flipV) {
    y = 2.0 * static_cast<double>(outer.y) + static_cast<double>(outer.cy) - y - h;
    out.rotation = -out.rotation;
  }
  if (group.placement.rotation != 0) {
    // The member's centre turns about the group's (clockwise, y pointing down).
    const double angle = group.placement.rotation * std::numbers::pi / 180.0;
    const double gx = static_cast<double>(outer.x) + static_cast<double>(outer.cx) / 2.0;
    const double gy = static_cast<double>(outer.y) + static_cast<double>(outer.cy) / 2.0;
    const double dx = x + w / 2.0 - gx, dy = y + h / 2.0 - gy;
    // Only the centre is turned; the box itself stays upright and carries its turn in `rotation`.
    // At 90 degrees, a centre 100 to the right of the group's ends up 100 below it.
    x = gx + dx * std::cos(angle) - dy * std::sin(angle) - w / 2.0;
    y = gy + dx * std::sin(angle) + dy * std::cos(angle) - h / 2.0;
    out.rotation += group.placement.rotation;
  }
  out.rotation = normalisedDegrees(out.rotation);
  out.box = {std::llround(x), std::llround(y), std::llround(w), std::llround(h)};
  return out;
}
