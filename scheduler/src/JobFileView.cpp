/*
 * Turns raw job-file bytes into text an XML parser accepts, and parsed texts back into bytes. Feed
 * is a byte-by-byte state machine whose two flags live in the object, so a file may be split at
 * any byte, but its pieces must come in order and a new file needs a fresh object. FromView keeps
 * no state and undoes only the character mapping, leaving entities to the parser.
 */
#include "JobFileView.h"

namespace {

constexpr unsigned kControlBase = 0xE000;

void AppendUtf8(unsigned codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

void JobFileView::Feed(const char* bytes, size_t length, std::string& out) {
    for (size_t i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80) {
            // Byte 0xE9 becomes U+00E9, written as C3 A9: 0xC0 | 3, then 0x80 | 0x29.
            AppendUtf8(byte, out);
        } else if (byte < 0x20 && (inQuotes_ || (byte != '\t' && byte != '\n' && byte != '\r'))) {
            // Inside a value even tabs and line breaks: expat would turn them into blanks.
            AppendUtf8(kControlBase + byte, out);
        } else if (inQuotes_) {
            // A '>' in a value is copied as it stands and leaves inElement_ set, so it cannot end
            // the element early.
            if (byte == '"') inQuotes_ = false;
            if (byte == '&') out += "&amp;";
            else if (byte == '<') out += "&lt;";
            else out += static_cast<char>(byte);
        } else if (inElement_) {
            if (byte == '"') inQuotes_ = true;
            if (byte == '>') inElement_ = false;
            out += static_cast<char>(byte);
        } else if (byte == '<') {
            inElement_ = true;
            out += '<';
        } else if (byte == '&') {
            out += "&amp;";
        } else if (byte == '>') {
            out += "&gt;";
        } else {
            out += static_cast<char>(byte);
        }
    }
}

std::string JobFileView::FromView(const char* text) {
    std::string bytes;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
        unsigned codePoint = *p;
        int length = 1;
        // The following bytes are tested before use, so a sequence cut off by the terminator is
        // taken as a single byte and p never passes the end.
        if ((*p & 0xE0) == 0xC0 && p[1] != 0) {
            codePoint = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            length = 2;
        } else if ((*p & 0xF0) == 0xE0 && p[1] != 0 && p[2] != 0) {
            codePoint = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            length = 3;
        }
        // EE 80 89 decodes to U+E009 and gives back a tab.
        if (codePoint <= 0xFF) bytes += static_cast<char>(codePoint);
        else if (codePoint >= kControlBase && codePoint < kControlBase + 0x20) bytes += static_cast<char>(codePoint - kControlBase);
        else bytes.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
        p += length;
    }
    return bytes;
}
