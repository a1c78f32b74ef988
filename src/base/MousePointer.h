#pragma once

// The values of the main window's pointer. The window is busy exactly while
// its pointer is the hourglass; list edits are refused then.
namespace MousePointer {
inline constexpr int Default = 0;
inline constexpr int Hourglass = 11;
// The custom pointer: the hand image from HAND-M.CUR, or the arrow without it.
inline constexpr int Custom = 99;
}  // namespace MousePointer
