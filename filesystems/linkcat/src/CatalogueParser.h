// Reads a catalogue file into a CatalogueTree with expat, 8192 bytes at a
// time, evaluating the values that the file writes as templates as each
// element ends.
//
// The document's root element is a "dir"; values are the text content of
// child elements ("name", "id", "desc", "url", "constant" with its "name",
// "format" and "data", and any other element as an attribute in lower case),
// never attributes of start tags. Element names are recognised by their
// lower-cased beginning, so "Directory" is a dir and "DESCRIPTION" a desc.
// Elements outside every dir and link are ignored.
//
//     CatalogueParser parser;
//     if (parser.Parse(*stream, user) == 0) tree = parser.TakeTree();
//
// One parser serves one reading on one thread.
#pragma once

#include "CatalogueEvaluator.h"
#include "CatalogueTree.h"

#include "IO/IByteStream.h"
#include "IO/MPathString.h"
#include "Object/MReference.h"

#include <expat.h>

#include <memory>
#include <optional>
#include <string>

// The answers of Open and Parse.
namespace ParseResult {
inline constexpr int kRead = 0;
inline constexpr int kNoFile = -1;
inline constexpr int kNoBuffer = -4;
inline constexpr int kBadXml = -5;
}  // namespace ParseResult

class CatalogueParser {
public:
    static constexpr int kBlockSize = 8192;

    CatalogueParser();
    ~CatalogueParser();
    CatalogueParser(const CatalogueParser&) = delete;
    CatalogueParser& operator=(const CatalogueParser&) = delete;

    // Reads the file at name through the "file" file system.
    int Open(const Core::MPathString& name, const std::string& user);
    // Reads from stream until it ends; an empty handle raises "Null
    // reference" at the first read.
    int Parse(const Core::MReference<Core::IByteStream>& stream, const std::string& user);
    // The same over bytes already in memory (one block per 8192 bytes).
    int Parse(std::string_view text, const std::string& user);

    // After a result of 0: the tree read, which the caller now owns.
    std::unique_ptr<CatalogueTree> TakeTree() { return std::move(tree_); }
    // The user text lookups use: the one given, resolved to its hive's key.
    const std::string& User() const { return user_; }

private:
    // Reads blocks from next (which fills a buffer and answers the count, 0
    // at the end) until the text ends.
    template <class Reader>
    int ParseBlocks(Reader&& next, const std::string& user);

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes);
    static void OnEnd(void* self, const XML_Char* name);
    static void OnText(void* self, const XML_Char* text, int length);
    void Start(const std::string& name);
    void End(const std::string& name);
    void EndLink(CatalogueEntry& link);
    // The value of text evaluated at the current node; nothing on failure.
    std::optional<std::string> Evaluated(const std::string& text);

    EvaluationFunctions functions_;
    std::unique_ptr<CatalogueTree> tree_;
    CatalogueNode* current_ = nullptr;
    std::optional<DataConstant> openConstant_;
    std::string text_;
    bool collecting_ = false;
    XML_Parser parser_ = nullptr;
    std::string user_;
};
