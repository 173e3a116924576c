// The text pieces of the job file format, free of any tree: the quote escape,
// the password scramble, and reading one element with its attributes.
//
// An element runs from "<" to the first ">" outside a double-quoted value, so
// values and names may hold ">" (the writer escapes every double quote in
// them, which keeps the quotes balanced).
#pragma once

#include "IO/IStringStream.h"
#include "String/MString.h"

namespace JobText {

// The escape of a double quote inside names and values.
inline const char* const kQuoteEscape = ";k06s;";
// The tag in front of a scrambled password.
inline const char* const kScrambleTag = "::B3U00I678";
// The start of a value that is asked from the user when the job runs.
inline const char* const kRequestMarker = "::REQUEST_ON_FIRST_EXEC";

// text with every double quote written as ";k06s;", and back.
Core::MString EscapeQuotes(const Core::MString& text);
Core::MString UnescapeQuotes(const Core::MString& text);

// Whether a node of that name stores its value scrambled: the name holds
// "ssword" (letter case counts) and the value is no request ("::REQUEST...").
bool IsScrambled(const Core::MString& nodeName, const Core::MString& value);

// The tag and four characters per byte of plain (the escaped value) for a
// node whose name is nameLength bytes long. Raises "Password cannot be
// stored" (70412356) when a byte of the result would be unprintable, a
// double quote or ">": the value could not be read back. The message never
// holds the password.
Core::MString Scramble(const Core::MString& plain, int nameLength);

// The plain bytes of scrambled, the text after the tag. A last group of one
// or two characters raises "Out of range"; a group of three is accepted.
Core::MString Descramble(const Core::MString& scrambled, int nameLength);

// The next element text, from its "<" to its closing ">" (included), with
// the text before it dropped; the empty text at the end of the stream.
Core::MString ReadElement(Core::IStringStream& text);

// What an element text says about a node.
struct Element {
    bool isNode = false;       // holds "<node"
    bool isClose = false;      // exactly "</node>"
    bool hasName = false;
    Core::MString name;        // raw, still escaped
    bool hasValue = false;
    Core::MString value;       // raw, still escaped and scrambled
    bool selfClosing = false;  // "/" before the closing ">"
};

// Splits an element text into its attributes. Attributes are read as
// key="text" pairs, so a name that holds "value=" is no value.
Element ParseElement(const Core::MString& element);

}  // namespace JobText
