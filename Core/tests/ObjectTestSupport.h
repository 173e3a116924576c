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

// Whether text is exactly the chain of codes and message (with ", " and the
// system's text where its raise site adds them: build that with
// WithSystemText) followed by the calling thread's location suffix, once.
inline bool IsChain(const std::string& text, const std::string& chain) { return text == chain + LocSuffix(); }

// chain as a raise site that adds the system's text writes it while the
// thread's last error is errorNumber (FailureText clears it to 0 first).
inline std::string WithSystemText(const std::string& chain, int errorNumber = 0) {
    return chain + ", " + Core::Platform::SystemErrorText(errorNumber);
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
