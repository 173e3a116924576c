// Helpers for the tests of objects, handles, locks and lists.
#pragma once

#include "FailureText.h"
#include "Object/Exception.h"
#include "Object/IObject.h"
#include "Object/MReferenceHandler.h"
#include "Platform/System.h"
#include "Thread/MCriticalSection.h"

#include <atomic>
#include <functional>
#include <string>

namespace CoreTest {


// The location suffix that a failure on the calling thread carries.
inline std::string LocSuffix() {
    return "[MTID:" + std::to_string(Core::GetMainThread()) + "][TID:" +
           std::to_string(Core::Platform::CurrentThreadId()) + "][PID:" +
           std::to_string(Core::Platform::CurrentProcessId()) + "]";
}

// Whether text is the chain of codes and message, ", ", any system text and
// the calling thread's location suffix.
inline bool IsChain(const std::string& text, const std::string& chain) {
    const std::string suffix = LocSuffix();
    return text.rfind(chain + ", ", 0) == 0 && text.size() >= chain.size() + 2 + suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           text.find("[MTID:") == text.size() - suffix.size();
}

// An object that counts the destructions of its kind.
class Counted : public Core::IObject {
public:
    explicit Counted(const char* name = nullptr) {
        if (name != nullptr) SetName(name);
    }
    ~Counted() override { ++destroyed; }

    static inline std::atomic<int> destroyed{0};
};

inline Core::MReferenceHandler& Table() { return *Core::MReferenceHandler::GetInstance(); }

}  // namespace CoreTest
