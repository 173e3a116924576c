// The fixed images at the head of the files page's icon list, by the numbers
// the tree's nodes answer for "Icon": folders, drives, the places of the
// source tree ("Backup Source", "Agents", the target and restore roots), mail
// items and searches. Images that file systems add come after them.
#pragma once

namespace Kit {
class ImageList;
}

namespace SourcePicker {

// The number of fixed images.
inline constexpr int kPlaceIconCount = 30;

// Appends the fixed images to an empty list, numbered 0 to kPlaceIconCount - 1.
void AddPlaceIcons(Kit::ImageList& list);

}  // namespace SourcePicker
