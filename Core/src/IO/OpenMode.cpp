/*
 * Splits a mode string at its first two '-' into main, attribute and flag letters and turns them
 * into switches. The constructor does all the parsing. The two functions below it parse a mode the
 * same way, then use the parts to build a changed mode string, so text and switches follow one
 * grammar.
 */
#include "IO/OpenMode.h"

#include "IO/FileAttributes.h"
#include "Object/Exception.h"

namespace Core {

namespace {

bool Holds(const MString& letters, char letter) { return letters.view().find(letter) != std::string_view::npos; }

}  // namespace

OpenMode::OpenMode(const MString& mode) {
    Guarded(51820437, [&] {
        text = mode;
        const std::string_view all = mode.view();
        const size_t first = all.find('-');
        // A mode without parts ("r", "cwok") shares its text.
        mainLetters = first == std::string_view::npos ? mode : MString(all.substr(0, first));
        if (first != std::string_view::npos) {
            // "rw-h-to" gives "rw", "h" and "to". Without a second '-' the substr takes the whole
            // rest, and a third '-' stays among the flag letters.
            const std::string_view rest = all.substr(first + 1);
            const size_t second = rest.find('-');
            attribLetters = MString(rest.substr(0, second));
            if (second != std::string_view::npos) flagLetters = MString(rest.substr(second + 1));
        }

        // Order and repeats don't matter, case does, and letters not looked up here set no switch.
        read = Holds(mainLetters, 'r');
        write = Holds(mainLetters, 'w');
        create = Holds(mainLetters, 'c');
        replace = Holds(mainLetters, 'o');
        append = Holds(mainLetters, 'a');
        ownerRights = Holds(mainLetters, 'B');
        folder = Holds(mainLetters, 'd');
        keep = Holds(mainLetters, 'k');

        attributes = AttribBits(attribLetters);

        // The same letter differs by part: 'o' is replace in the main letters but overlapped here,
        // and 'r' and 'd' change likewise.
        writeThrough = Holds(flagLetters, 't');
        overlapped = Holds(flagLetters, 'o');
        noBuffering = Holds(flagLetters, 'n');
        randomAccess = Holds(flagLetters, 'r');
        sequentialScan = Holds(flagLetters, 's');
        deleteOnClose = Holds(flagLetters, 'd');
        backupSemantics = Holds(flagLetters, 'b');
    });
}

MString KeepingMode(const MString& mode) {
    const OpenMode parts(mode);
    if (parts.keep) return mode;
    const std::string_view all = mode.view();
    // The "k" must go before the first '-' to count as a main letter: "rw-h" becomes "rwk-h". The
    // remainder brings its own '-'.
    return parts.mainLetters + MString("k") + MString(all.substr(parts.mainLetters.Length()));
}

MString OwnerOnlyMode(const MString& mode) {
    const OpenMode parts(mode);
    // Both '-' are rebuilt, so "w" gives "w-e" and "w--t" gives "w-e-t".
    MString owned = parts.mainLetters + MString("-") + parts.attribLetters + MString("e");
    if (parts.flagLetters.Length() > 0) owned = owned + MString("-") + parts.flagLetters;
    return owned;
}

}  // namespace Core
