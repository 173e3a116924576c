// The well-formed view of a job file that expat reads.
//
// The job format writes names and values raw between double quotes: an "&"
// or "<" in them, and any byte, stand as they are. The view escapes "&" and
// "<" (and ">" in text) and turns each byte into a character of its own:
// bytes 0x80-0xFF into U+0080-U+00FF, control bytes (in values also tab and
// line breaks, which expat would turn into blanks) into U+E000-U+E01F. From
// expat's UTF-8 texts, FromView gives the original bytes back.
#pragma once

#include <cstddef>
#include <string>

class JobFileView {
public:
    // Appends the view of the next bytes of the file to out.
    void Feed(const char* bytes, size_t length, std::string& out);

    // The original bytes of a text of the view.
    static std::string FromView(const char* text);

private:
    bool inElement_ = false;
    bool inQuotes_ = false;
};
