// Where the mail tree's icons stand in the icon source of the selection
// trees ("shared/file_icons", FileIcons.h), which the job editor's pages
// register: each icon number's picture is added there once per process, the
// first time an entry that shows it is looked at. Processes without those
// pages (the job runner, cwfs) have no icon source and show no icons.
#pragma once

namespace Mail {

// The index of number's icon in the icon source, adding its picture first
// when that has not been done. -1 while no icon source takes the picture (the
// next call tries again) and for a number outside 0 to kIconCount - 1. Any
// thread may ask; two threads that ask at once may both add the picture,
// which only leaves a spare copy in the source.
int IconIndex(int number);

}  // namespace Mail
