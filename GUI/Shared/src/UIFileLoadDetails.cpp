#include "UIFileLoadDetails.h"

#include "kit/ImageList.h"

#include "IO/MURLString.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>

#include <cstring>

namespace {

constexpr int kLoadDetails = 60129649;
constexpr int kLoadDetailsLock = 11144941;
constexpr int kAddPending = 46473006;
constexpr int kLoadPending = 27741463;
constexpr int kMakeIconBitmap = 18770674;
constexpr int kPathTooLong = 48397506;
constexpr int kSameIcon = 88835437;
constexpr int kConstruct = 31018233;

// After this many files showed the cached icon of their extension, it is trusted.
constexpr int kTrustedAfter = 10;

}  // namespace

void UIFile::LoadDetails() {
    Core::Guarded(kLoadDetails, [&] {
        Core::ObjScopeLock lock(GetId32(), kLoadDetailsLock);
        if (detailsRequested_) return;
        detailsRequested_ = true;
        UIFile_LoadDetails& loader = UIFile_LoadDetails::Instance();
        loader.AddPending(UIFileRef(GetReference()));
        loader.LoadPending();
    });
}

UIFile_LoadDetails& UIFile_LoadDetails::Instance() {
    // Never destroyed: the process ends without unloading anything.
    static UIFile_LoadDetails* const loader = new UIFile_LoadDetails();
    return *loader;
}

UIFile_LoadDetails::UIFile_LoadDetails() {
    Core::Guarded(kConstruct, [&] { source_ = MakeIconBitmap; });
}

void UIFile_LoadDetails::AddPending(const UIFileRef& node) {
    Core::Guarded(kAddPending, [&] {
        pending_.push_back(node);
        if (pending_.size() <= kMaxPending) return;
        const UIFileRef oldest = pending_.front();
        pending_.pop_front();
        oldest->detailsRequested_ = false;
    });
}

void UIFile_LoadDetails::LoadPending() {
    Core::Guarded(kLoadPending, [&] {
        while (!pending_.empty()) {
            const UIFileRef file = std::move(pending_.back());
            pending_.pop_back();
            LoadIcon(*file);
        }
    });
}

void UIFile_LoadDetails::LoadIcon(UIFile& file) {
    // The node is locked by LoadDetails' caller, or was when it was queued.
    const Core::MString iconFile = file.GetProperty(Core::MString("IconFile"));
    const Core::MString caption = file.NameColumn();
    if (caption != file.GetName()) {
        const Core::MString lower = caption.LowerCase();
        if (lower.Pos("computer") > 0) file.iconIndex_ = 5;
        if (lower.Pos("shortcuts") > 0) file.iconIndex_ = 23;
    }
    if (file.isFolder_ && iconFile.Length() == 0) return;

    const Core::MURLString location(iconFile.Length() > 0 ? iconFile : file.GetURL());
    // The name alone gives the type, so a file inside an archive or another
    // file system needs no copy on disk to find its icon.
    const Core::MString local = location.GetPath();
    static const Core::MString kMailClientTree("Agents/Microsoft Outlook");
    if (local.Pos(kMailClientTree) > 0) return;
    if (local.Length() < 4) return;
    const Core::MString extension = local.Right(local.Length() - 4);
    if (extension[1] != '.') return;
    const Core::MString key = extension.Right(1);

    Kit::ImageList* images = file.session_.IsValid() ? file.session_->GetImages() : nullptr;
    if (images == nullptr) return;
    KnownIcon& known = iconByExtension_[key];
    const int cached = known.index;
    const int seen = known.confirmations;
    int index = 0;
    QImage bitmap;
    if (seen < kTrustedAfter)
        bitmap = source_(local);
    else
        index = cached;
    if (cached > 0 && index == 0 && !bitmap.isNull()) {
        scratch_ = images->GetBitmap(cached).toImage();
        if (SameIcon(bitmap, scratch_)) {
            index = cached;
            ++known.confirmations;
        }
    }
    if (index == 0) {
        // Without an icon the node keeps the list's plain file image; an
        // extension that has none is asked about ten times, as one that has.
        if (bitmap.isNull()) {
            ++known.confirmations;
            return;
        }
        index = images->Add(bitmap);
        if (seen < 1) known.index = index;
    }
    file.iconIndex_ = index;
    file.Update(NodeRef());
}

QImage MakeIconBitmap(const Core::MString& path) {
    return Core::Guarded(kMakeIconBitmap, [&]() -> QImage {
        if (path.Length() < 3) return QImage();
        if (path.Length() > 3839) Core::Raise(kPathTooLong, "path too long");
        const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromUtf8(path.c_str()), QMimeDatabase::MatchExtension);
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
        if (icon.isNull()) return QImage();
        QImage bitmap(32, 32, QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        {
            QPainter painter(&bitmap);
            icon.paint(&painter, 0, 0, 32, 32);
        }
        // Each pixel of the top-left 16 x 16 becomes the average of a 2 x 2 block.
        for (int row = 0; row < 16; ++row) {
            for (int column = 0; column < 16; ++column) {
                uint32_t sum = 0;
                for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                    sum += (bitmap.pixel(2 * column + dx, 2 * row + dy) & 0xFCFCFCu) >> 2;
                bitmap.setPixel(column, row, sum & 0xFFFFFFu);
            }
        }
        // The trees' lists hold 16 x 16 images: the reduced corner.
        return bitmap.copy(0, 0, 16, 16);
    });
}

bool SameIcon(const QImage& a, const QImage& b) {
    return Core::Guarded(kSameIcon, [&] {
        if (a.height() <= 8 || b.height() <= 8 || a.width() < 12 || b.width() < 12) return false;
        // Compared as the same 32-bit layout, whatever form each copy took.
        const QImage left = a.convertToFormat(QImage::Format_RGB32);
        const QImage right = b.convertToFormat(QImage::Format_RGB32);
        const uchar* rowA = left.constScanLine(8);
        const uchar* rowB = right.constScanLine(8);
        for (int offset = 0; offset < 48; offset += 2)
            if (rowA[offset] != rowB[offset]) return false;
        return true;
    });
}
