/*
 * Builds the mail tree's icons at run time from letter drawings held as constants. An icon number
 * picks either a whole 16 by 16 drawing or the plain folder with an 8 by 8 sign laid over it, and
 * each letter is looked up in one palette and written as four bytes into a new image. The drawings
 * are checked against the palette and their sizes while compiling, and the painting code relies on
 * that instead of checking again. Nothing here changes shared state, so each call returns a
 * picture of its own.
 */
#include "IconPictures.h"

#include "MailModel.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Mail {

namespace {

constexpr int kSize = 16;
using Rows = std::array<std::string_view, kSize>;

// Each letter is one pixel's colour; in a sign, "." keeps the folder below.
struct Colour {
    char letter;
    uint8_t red, green, blue;
};
// Letters are case-sensitive: y and Y are two shades of the folder. A letter used in a drawing
// must have an entry here, or the assertions below stop the build.
constexpr Colour kPalette[] = {
    {'.', 255, 255, 255},  // the background: white, which turns transparent
    {'k', 64, 64, 64},     // outlines
    {'y', 244, 204, 96},   // folder
    {'Y', 204, 156, 44},   // folder front edge
    {'e', 244, 238, 216},  // paper
    {'s', 150, 150, 150},  // post, pencil tip
    {'r', 208, 48, 48},    // deleted, flag
    {'o', 240, 144, 48},   // pencil
    {'g', 48, 160, 64},    // arrive, sent
    {'b', 48, 96, 192},    // leave, mailbox
};

constexpr Rows kFolder = {
    "................", "................", "..kkkkk.........", ".kyyyyyk........",
    ".kyyyyyykkkkkkk.", ".kYYYYYYYYYYYYk.", ".kYyyyyyyyyyyyk.", ".kYyyyyyyyyyyyk.",
    ".kYyyyyyyyyyyyk.", ".kYyyyyyyyyyyyk.", ".kYyyyyyyyyyyyk.", ".kYyyyyyyyyyyyk.",
    ".kYyyyyyyyyyyyk.", ".kkkkkkkkkkkkkk.", "................", "................",
};

constexpr Rows kMessage = {
    "................", "................", "................", ".kkkkkkkkkkkkkk.",
    ".kkeeeeeeeeeekk.", ".kekeeeeeeeekek.", ".keekeeeeeekeek.", ".keeekeeeekeeek.",
    ".keeeekeekeeeek.", ".keeeeekkeeeeek.", ".keeeeeeeeeeeek.", ".keeeeeeeeeeeek.",
    ".kkkkkkkkkkkkkk.", "................", "................", "................",
};

constexpr Rows kMailbox = {
    "................", "................", "...kkkkkkkkk....", "..kbbbbbbbbbk...",
    ".kbbbbbbbbbbbkrr", ".kbkkkkkkkkbbkrr", ".kbbbbbbbbbbbk.k", ".kbbbbbbbbbbbk.k",
    ".kbbbbbbbbbbbkkk", ".kbbbbbbbbbbbk..", ".kkkkkkkkkkkkk..", "......kssk......",
    "......kssk......", "......kssk......", "....kkkkkkkk....", "................",
};

// The signs of the default folders, drawn over the folder's lower right.
constexpr int kSignSize = 8;
using Sign = std::array<std::string_view, kSignSize>;

constexpr Sign kDeletedSign = {
    "rr....rr", "rrr..rrr", ".rrrrrr.", "..rrrr..", "..rrrr..", ".rrrrrr.", "rrr..rrr", "rr....rr",
};
constexpr Sign kDraftsSign = {
    "......kk", ".....kok", "....kook", "...kook.", "..kook..", ".kook...", "kssk....", "kkk.....",
};
constexpr Sign kInboxSign = {
    "..kggk..", "..kggk..", "..kggk..", "kkkggkkk", "kggggggk", ".kggggk.", "..kggk..", "...kk...",
};
constexpr Sign kOutboxSign = {
    "...kk...", "..kbbk..", ".kbbbbk.", "kbbbbbbk", "kkkbbkkk", "..kbbk..", "..kbbk..", "..kbbk..",
};
constexpr Sign kSentSign = {
    ".......g", "......gg", ".....gg.", "g...gg..", "gg.gg...", ".ggg....", "..g.....", "........",
};

// A linear search, constexpr so that the assertions can run it while compiling; null means the
// letter has no colour.
constexpr const Colour* Find(char letter) {
    for (const Colour& colour : kPalette)
        if (colour.letter == letter) return &colour;
    return nullptr;
}

// Whether every row is width letters of the palette.
template <size_t N>
constexpr bool IsDrawing(const std::array<std::string_view, N>& rows, size_t width) {
    for (std::string_view row : rows) {
        // A row left out of an initializer is an empty string_view, so this catches missing rows
        // as well as short or long ones.
        if (row.size() != width) return false;
        for (char letter : row)
            if (Find(letter) == nullptr) return false;
    }
    return true;
}
// A new drawing must be added to these checks: Paint dereferences what Find returns, and Drawn and
// MarkedFolder index rows without a bounds check.
static_assert(IsDrawing(kFolder, kSize) && IsDrawing(kMessage, kSize) && IsDrawing(kMailbox, kSize));
static_assert(IsDrawing(kDeletedSign, kSignSize) && IsDrawing(kDraftsSign, kSignSize) &&
              IsDrawing(kInboxSign, kSignSize) && IsDrawing(kOutboxSign, kSignSize) &&
              IsDrawing(kSentSign, kSignSize));

void Paint(Core::RgbaImage& picture, int x, int y, char letter) {
    const Colour& colour = *Find(letter);
    // Rows lie one after another, four bytes a pixel: x 8, y 8 gives (8 * 16 + 8) * 4 = byte 544
    // of 1024.
    uint8_t* pixel = &picture.pixels[static_cast<size_t>((y * kSize + x) * 4)];
    pixel[0] = colour.red;
    pixel[1] = colour.green;
    pixel[2] = colour.blue;
    // Background pixels are opaque white too; turning white transparent is left to the icon
    // source.
    pixel[3] = 255;
}

Core::RgbaImage Drawn(const Rows& rows) {
    Core::RgbaImage picture{kSize, kSize, std::vector<uint8_t>(kSize * kSize * 4)};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) Paint(picture, x, y, rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    return picture;
}

Core::RgbaImage MarkedFolder(const Sign& sign) {
    Core::RgbaImage picture = Drawn(kFolder);
    // 16 - 8 = 8, so the sign covers columns and rows 8 to 15 and ends exactly at the picture's
    // edge.
    constexpr int kAt = kSize - kSignSize;
    for (int y = 0; y < kSignSize; ++y)
        for (int x = 0; x < kSignSize; ++x) {
            const char letter = sign[static_cast<size_t>(y)][static_cast<size_t>(x)];
            // Painting the dot would put a white square over the folder, since the palette gives
            // it a colour.
            if (letter != '.') Paint(picture, kAt + x, kAt + y, letter);
        }
    return picture;
}

}  // namespace

Core::RgbaImage IconPicture(int number) {
    switch (number) {
        case 1: return MarkedFolder(kDeletedSign);
        case 2: return MarkedFolder(kDraftsSign);
        case 3: return MarkedFolder(kInboxSign);
        case 4: return MarkedFolder(kOutboxSign);
        case 5: return MarkedFolder(kSentSign);
        case kMessageIcon: return Drawn(kMessage);
        case kMailboxIcon: return Drawn(kMailbox);
        // Takes 0 and numbers outside the known range as well, so a caller gets a picture for
        // whatever number it passes.
        default: return Drawn(kFolder);
    }
}

}  // namespace Mail
