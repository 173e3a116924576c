/*
 * Feeds a catalogue to expat block by block and builds the tree from three callbacks. A start tag
 * moves current_ down to a new node or opens a constant, character data gathers in text_, and an
 * end tag hands that text to the open constant or current node and, for a dir or link, moves
 * current_ back up. Templates are evaluated at end tags, so they can use only constants stored
 * before them. ParseBlocks prepares the tree, the user and the functions before the first block,
 * and parser_ is set only while it runs.
 */
#include "CatalogueParser.h"

#include "CatalogueErrorLog.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"

#include <cstring>

namespace {

// Changes ASCII letters only; the bytes of other UTF-8 characters stay as they are.
std::string Lower(const char* name) {
    std::string text(name);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool Begins(const std::string& name, const char* keyword) { return name.starts_with(keyword); }

// Releases the expat parser however the reading ends.
struct ExpatParser {
    // A reference to the member, so that the destructor also clears it and no freed handle stays
    // behind after a return or an exception.
    XML_Parser& parser;
    ~ExpatParser() {
        XML_ParserFree(parser);
        parser = nullptr;
    }
};

}  // namespace

CatalogueParser::CatalogueParser() = default;
CatalogueParser::~CatalogueParser() = default;

int CatalogueParser::Open(const Core::MPathString& name, const std::string& user) {
    if (name.Length() == 0) {
        LogCatalogueError("Request to open link catalog with empty reference to catalog file!\n");
        return ParseResult::kNoFile;
    }
    Core::MReference<Core::IFileSystem> files;
    try {
        files = Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("file://"));
    } catch (...) {
        LogCatalogueError("Unable to open filesystem [file://]!\n");
        return ParseResult::kNoFile;
    }
    Core::MReference<Core::IByteStream> stream;
    try {
        stream = files->OpenStream(name, Core::MString("r"));
    } catch (...) {
        LogCatalogueError("Unable to open catalog file [%s]!\n", name.c_str());
        return ParseResult::kNoFile;
    }
    return Parse(stream, user);
}

int CatalogueParser::Parse(const Core::MReference<Core::IByteStream>& stream, const std::string& user) {
    return ParseBlocks([&](char* buffer) { return stream->Read(buffer, kBlockSize); }, user);
}

int CatalogueParser::Parse(std::string_view text, const std::string& user) {
    return ParseBlocks(
        [&](char* buffer) {
            // The lambda holds text by reference and shortens it on each call: 10000 bytes give
            // blocks of 8192 and 1808, then a count of 0 that ends the reading.
            const size_t count = std::min<size_t>(text.size(), kBlockSize);
            std::memcpy(buffer, text.data(), count);
            text.remove_prefix(count);
            return static_cast<int64_t>(count);
        },
        user);
}

template <class Reader>
int CatalogueParser::ParseBlocks(Reader&& next, const std::string& user) {
    tree_ = std::make_unique<CatalogueTree>();
    current_ = nullptr;
    openConstant_.reset();
    text_.clear();
    user_ = user;
    // Without a user the reading still goes on, and evaluations get an empty user text.
    if (!user_.empty())
        user_ = ResolveUser(user_);
    else
        LogCatalogueError("Missing User SID\n");
    RegisterEvaluationFunctions(functions_);
    parser_ = XML_ParserCreate(nullptr);
    if (parser_ == nullptr) {
        tree_.reset();
        return ParseResult::kNoBuffer;
    }
    ExpatParser release{parser_};
    // The callbacks are static functions; this pointer is how they reach the object.
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnText);
    for (;;) {
        // The buffer belongs to expat and must be asked for again before each block.
        void* buffer = XML_GetBuffer(parser_, kBlockSize);
        if (buffer == nullptr) {
            LogCatalogueError("Error trying to allocate XML Parser Buffer!\n");
            tree_.reset();
            return ParseResult::kNoBuffer;
        }
        const int64_t got = next(static_cast<char*>(buffer));
        const bool final = got <= 0;
        // The last call passes no bytes but sets the final flag, which makes expat report a
        // document that stops before its root element is closed.
        if (XML_ParseBuffer(parser_, final ? 0 : static_cast<int>(got), final) == XML_STATUS_ERROR) {
            LogCatalogueError("XML Parser Error [%s] at line %d\n", XML_ErrorString(XML_GetErrorCode(parser_)),
                              static_cast<int>(XML_GetCurrentLineNumber(parser_)));
            // Drops the partly built tree, so that TakeTree gives nullptr after an error.
            tree_.reset();
            return ParseResult::kBadXml;
        }
        if (final) break;
    }
    return ParseResult::kRead;
}

void CatalogueParser::OnStart(void* self, const XML_Char* name, const XML_Char** /*attributes*/) {
    static_cast<CatalogueParser*>(self)->Start(Lower(name));
}

void CatalogueParser::OnEnd(void* self, const XML_Char* name) { static_cast<CatalogueParser*>(self)->End(Lower(name)); }

void CatalogueParser::OnText(void* self, const XML_Char* text, int length) {
    auto& parser = *static_cast<CatalogueParser*>(self);
    if (!parser.collecting_) return;
    int skip = 0;
    while (skip < length && static_cast<unsigned char>(text[skip]) <= 32) ++skip;
    // Appends because expat may deliver one text in several pieces. Characters up to code 32 are
    // skipped at the front, so the line breaks and indentation between elements add nothing.
    if (skip < length) parser.text_.append(text + skip, static_cast<size_t>(length - skip));
}

void CatalogueParser::Start(const std::string& name) {
    if (Begins(name, "dir")) {
        CatalogueEntry entry(CatalogueEntry::kDir);
        // A dir inside no other becomes a top-level node, so a root element that is not a dir can
        // lead to several of them.
        current_ = current_ != nullptr ? current_->AddChild(std::move(entry)) : tree_->AddTop(std::move(entry));
        collecting_ = false;
    } else if (Begins(name, "link")) {
        // A link needs a node to hold it; outside every dir no node is made, and End then finds
        // none to close.
        if (current_ != nullptr) current_ = current_->AddChild(CatalogueEntry(CatalogueEntry::kLink));
        collecting_ = false;
    } else if (Begins(name, "constant")) {
        openConstant_.emplace();
        collecting_ = false;
    } else {
        collecting_ = true;
    }
}

void CatalogueParser::End(const std::string& name) {
    const Core::MString raw(text_);
    // Cleared at every end tag, so that no element inherits the text of the one before it.
    text_.clear();
    if (Begins(name, "dir")) {
        // The parent of a top-level node is nullptr, so closing such a dir leaves no current node.
        if (current_ != nullptr) current_ = current_->parent;
        return;
    }
    if (Begins(name, "link")) {
        if (current_ != nullptr && current_->item.type == CatalogueEntry::kLink) {
            EndLink(current_->item);
            current_ = current_->parent;
        }
        return;
    }
    if (Begins(name, "constant")) {
        if (openConstant_ && current_ != nullptr) {
            DataConstant constant = *openConstant_;
            // Written data wins over a format. A format is evaluated at the holding node, and when
            // that fails the constant is not stored.
            if (constant.data.Length() > 0) {
                current_->item.AddConstant(std::string(constant.name.view()), constant);
            } else if (const std::optional<std::string> data = Evaluated(std::string(constant.format.view()))) {
                constant.data = Core::MString(*data);
                current_->item.AddConstant(std::string(constant.name.view()), constant);
            }
        }
        openConstant_.reset();
        return;
    }
    // Must come before the entry's own fields, as a constant has a "name" too, which would
    // otherwise overwrite the name of the folder or shortcut.
    if (openConstant_) {
        if (Begins(name, "name")) {
            openConstant_->name = raw;
            return;
        }
        if (Begins(name, "format")) {
            openConstant_->format = raw;
            return;
        }
        if (Begins(name, "data")) {
            openConstant_->data = raw;
            return;
        }
    }
    if (current_ == nullptr) return;  // nothing holds it
    CatalogueEntry& entry = current_->item;
    if (Begins(name, "name")) {
        entry.name = raw;
    } else if (Begins(name, "id")) {
        entry.id = raw;
    } else if (Begins(name, "desc")) {
        entry.description = raw;
    } else if (Begins(name, "url")) {
        entry.url = raw;
    } else if (!openConstant_) {
        const std::optional<std::string> value = Evaluated(std::string(raw.view()));
        // Keeps the raw text when evaluation fails, so the attribute exists either way. The key is
        // the whole lower-cased element name, not just a recognised beginning.
        entry.AddAttribute(name, value ? Core::MString(*value) : raw);
    }
}

void CatalogueParser::EndLink(CatalogueEntry& link) {
    // A written url wins; otherwise it comes from the "format" attribute, or from "script" when
    // "format" is missing or empty.
    if (link.url.Length() > 0) return;
    const char* source = link.Attribute("format").Length() > 0 ? "format" : "script";
    const std::string value(link.Attribute(source).view());
    if (value.empty()) return;
    // The attribute was evaluated once when its element ended. If that failed, its raw text gets
    // another try here, now with the constants that the link stored later.
    if (const std::optional<std::string> url = Evaluated(value)) link.url = Core::MString(*url);
}

std::optional<std::string> CatalogueParser::Evaluated(const std::string& text) {
    const EvaluationContext context{current_, user_, &functions_, static_cast<int>(XML_GetCurrentLineNumber(parser_))};
    std::string output;
    if (Evaluate(context, text, output) != EvaluationCode::kEvaluated) return std::nullopt;
    return output;
}
