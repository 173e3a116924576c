// What the nodes of one file tree share: the image list their icon numbers
// index and the job whose "Sources/include" and "Sources/exclude" lists the
// tree shows and edits. A tree's root hands its session to the topmost file
// nodes, and every node made below a file node takes its parent's.
#pragma once

#include "JobNode.h"
#include "Object/IObject.h"
#include "Object/MReference.h"

namespace Kit {
class ImageList;
}

class UIFileSession : public Core::IObject {
public:
    // images is borrowed from the form that owns the tree and never freed
    // here; job may be empty (a tree for choosing folders has no job).
    explicit UIFileSession(Kit::ImageList* images = nullptr, JobNodeRef job = JobNodeRef())
        : images_(images), job_(std::move(job)) {}
    ~UIFileSession() override = default;

    Kit::ImageList* GetImages() const { return images_; }
    JobNodeRef GetJob() const { return job_; }

private:
    Kit::ImageList* images_;
    JobNodeRef job_;
};

using UIFileSessionRef = Core::MReference<UIFileSession>;
