// The pictures of the mail tree's icon numbers (MailModel.h): a folder, the
// five default folders each marked with its own sign, a message and the
// mailbox. 16 × 16 pixels on white, which icon sources make transparent.
#pragma once

#include "Image/RgbaImage.h"

namespace Mail {

inline constexpr int kIconCount = 12;

// The picture of icon number (0 to kIconCount - 1); the numbers no node uses
// (6 to 9) show the plain folder.
Core::RgbaImage IconPicture(int number);

}  // namespace Mail
