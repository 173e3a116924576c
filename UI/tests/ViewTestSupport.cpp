/*
 * Runs a call on a second thread and returns its failure text.
 */
#include "RecordingView.h"

#include <thread>

namespace ViewTest {

std::string FailureOnWorker(const std::function<void()>& f) {
    std::string text;
    std::thread worker([&] { text = FailureText(f); });
    worker.join();
    return text;
}

}  // namespace ViewTest
