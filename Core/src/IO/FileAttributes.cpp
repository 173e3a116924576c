/*
 * Converts between attribute bits and their letter text, both ways through one table, so a letter
 * and its bit cannot drift apart between the two directions.
 */
#include "IO/FileAttributes.h"

#include "Object/Exception.h"

#include <array>

namespace Core {

namespace {

struct Letter {
    char letter;
    uint32_t bit;
};

// The fixed order of the letters in an attribute text.
constexpr std::array<Letter, 10> kLetters{{
    {'a', Attrib::Archive},
    {'c', Attrib::Compressed},
    {'e', Attrib::Encrypted},
    {'d', Attrib::Directory},
    {'h', Attrib::Hidden},
    {'n', Attrib::Normal},
    {'o', Attrib::Offline},
    {'r', Attrib::ReadOnly},
    {'s', Attrib::System},
    {'t', Attrib::Temporary},
}};

}  // namespace

MString AttribLetters(uint32_t bits) {
    return Guarded(62947183, [&] {
        std::string text;
        for (const Letter& entry : kLetters)
            if ((bits & entry.bit) != 0) text += entry.letter;
        return MString(std::string_view(text));
    });
}

// Order and repetition of letters do not matter: "rd" and "dr" both give Directory and ReadOnly,
// and AttribLetters turns that back into "dr". Unknown and upper-case letters are ignored.
uint32_t AttribBits(const MString& letters) {
    return Guarded(73018529, [&] {
        uint32_t bits = 0;
        for (const Letter& entry : kLetters)
            if (letters.view().find(entry.letter) != std::string_view::npos) bits |= entry.bit;
        return bits;
    });
}

}  // namespace Core
