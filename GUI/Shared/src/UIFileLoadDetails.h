// The pictures of file-tree nodes: each drawn node asks once for the icon
// of its type, which goes into its session's image list. Icons are cached
// per extension: after ten files of one extension have shown the cached
// icon, it is trusted without asking again.
//
// One loader serves the process, on one thread only (the main thread).
#pragma once

#include "String/MString.h"
#include "UIFile.h"

#include <QImage>

#include <deque>
#include <functional>
#include <map>

class UIFile_LoadDetails {
public:
    // The icon for a file's path; a null image when there is none.
    using IconSource = std::function<QImage(const Core::MString& path)>;

    // At most this many nodes wait; the oldest gives way.
    static constexpr size_t kMaxPending = 30;

    static UIFile_LoadDetails& Instance();

    // Queues node; a node pushed out of a full list may be queued again.
    void AddPending(const UIFileRef& node);
    // Gives every pending node its icon, the newest first.
    void LoadPending();
    size_t PendingCount() const { return pending_.size(); }

    // Replaces the icon source (MakeIconBitmap); for tests.
    void SetIconSource(IconSource source) { source_ = std::move(source); }

private:
    UIFile_LoadDetails();
    void LoadIcon(UIFile& file);

    std::deque<UIFileRef> pending_;
    // Per extension ("txt"): the image its files showed last, and how many
    // files showed that image since (or had no icon at all).
    struct KnownIcon {
        int index = 0;
        int confirmations = 0;
    };
    std::map<Core::MString, KnownIcon> iconByExtension_;
    QImage scratch_;
    IconSource source_;
};

// The theme icon of the type that path's name gives, drawn 32 x 32 and
// reduced to 16 x 16 by averaging each 2 x 2 block; null for a path shorter than 3
// characters or a type without an icon. Raises "path too long" past 3839.
QImage MakeIconBitmap(const Core::MString& path);

// Whether two icons look alike: every second byte of the first 48 of row 8.
bool SameIcon(const QImage& a, const QImage& b);
