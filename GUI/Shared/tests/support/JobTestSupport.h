// Helpers of the uicommon tests: an in-memory byte stream, job building,
// tree dumps and the error log.
#pragma once

#include "FailureText.h"
#include "IO/IByteStream.h"
#include "JobFile.h"
#include "JobNode.h"
#include "Object/Exception.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace JobTest {

// The value at path below node, "<missing>" when there is none.
inline std::string ValueOf(const NodeRef& node, const char* path) {
    const NodeRef found = node.IsValid() ? node->FindNode(path, false) : NodeRef();
    return found.IsValid() ? std::string(found->GetValue().view()) : "<missing>";
}

// A byte stream over a std::string: reads from the start, writes append.
class MemoryStream : public Core::IByteStream {
public:
    explicit MemoryStream(std::string data = "", const char* name = "memory") : data_(std::move(data)) {
        SetName(name);
    }
    int64_t Read(char* buffer, int64_t count) override {
        const size_t n = std::min(static_cast<size_t>(count), data_.size() - position_);
        std::memcpy(buffer, data_.data() + position_, n);
        position_ += n;
        return static_cast<int64_t>(n);
    }
    int64_t Write(const char* buffer, int64_t count) override {
        data_.append(buffer, static_cast<size_t>(count));
        return count;
    }
    void Close() override {}
    const std::string& Data() const { return data_; }

private:
    std::string data_;
    size_t position_ = 0;
};

inline Core::MReference<MemoryStream> Stream(std::string data = "", const char* name = "memory") {
    return Core::MReference<MemoryStream>(new MemoryStream(std::move(data), name));
}

inline JobNodeRef NewList() { return JobNodeRef(new JobNode("jobs", NodeRef())); }

inline JobNodeRef Job(const JobNodeRef& list, const char* name) { return JobNodeRef(new JobNode(name, NodeRef(list))); }

// The text SaveJob writes for job.
inline std::string Saved(const JobNodeRef& job) {
    Core::MReference<MemoryStream> out = Stream();
    SaveJob(job, Core::MReference<Core::IByteStream>(out));
    return out->Data();
}

// Loads text under list with name.
inline void Load(const JobNodeRef& list, const std::string& text, const char* name = "", const char* streamName = "memory") {
    LoadJob(list, Core::MReference<Core::IByteStream>(Stream(text, streamName)), Core::MString(name));
}

// The text of a job "Daily" whose nodes nest depth levels deep, each node
// "L" the only child of the one above; the deepest holds the value "bottom".
inline std::string NestedJobText(int depth) {
    std::string text = "<node name=\"Daily\">\r\n";
    for (int level = 1; level < depth - 1; ++level) text += "<node name=\"L\">\r\n";
    text += "<node name=\"L\" value=\"bottom\"/>\r\n";
    for (int level = 1; level < depth - 1; ++level) text += "</node>\r\n";
    return text + "</node>\r\n";
}

// "name=value" of node and its subtree, one line each, indented by depth.
inline void Dump(const NodeRef& node, int depth, std::string& out) {
    out += std::string(2 * static_cast<size_t>(depth), ' ') + std::string(node->GetName().view()) + "=" +
           std::string(node->GetValue().view()) + "\n";
    for (int i = 0; i < node->GetChildCount(); ++i) Dump(node->GetChild(i), depth + 1, out);
}
inline std::string Dump(const NodeRef& node) {
    std::string out;
    Dump(node, 0, out);
    return out;
}

// The job's list below path, one line per entry; "" without one.
inline std::string Listed(const JobNodeRef& job, const char* path) {
    const NodeRef list = job->FindNode(path, false);
    return list.IsValid() ? Dump(list) : "";
}

using CoreTest::FailureText;

inline bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The whole errors.log of the test process.
std::string ErrorLog();

}  // namespace JobTest
