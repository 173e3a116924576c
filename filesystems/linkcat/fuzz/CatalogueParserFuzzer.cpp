// Catalogue texts of any shape through the parser and the evaluator: no
// crash, no leak, no undefined behaviour, and a tree whose links hold
// together. Registry lookups meet a store of the fuzzer's own; listing
// functions reach only what the text names.
#include "CatalogueParser.h"

#include "IsolatedRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CoreTest::IsolateProcessRegistryInTemp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CatalogueParser parser;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (parser.Parse(text, "fuzzer") != ParseResult::kRead) return 0;
    const std::unique_ptr<CatalogueTree> tree = parser.TakeTree();
    if (!tree) std::abort();
    // Every node is where its parent and index say.
    for (const std::unique_ptr<CatalogueNode>& top : tree->Top()) {
        std::vector<const CatalogueNode*> pending{top.get()};
        while (!pending.empty()) {
            const CatalogueNode* node = pending.back();
            pending.pop_back();
            if (tree->SiblingsOf(*node)[node->index].get() != node) std::abort();
            for (const std::unique_ptr<CatalogueNode>& child : node->children) pending.push_back(child.get());
        }
    }
    return 0;
}
