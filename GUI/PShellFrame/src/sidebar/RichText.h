// User data on its way into the side bar's rich-text labels.
#pragma once

#include "String/MString.h"

// text with "&", "<" and ">" written as entities, so that a name or path
// shows as typed and never as markup.
inline Core::MString EscapeRichText(const Core::MString& text) {
    return text.Replace("&", "&amp;").Replace("<", "&lt;").Replace(">", "&gt;");
}
