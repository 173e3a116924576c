// The editor's processor time over 60 s of idling with the jobs page and the
// two job status pages docked in the real main window against the window
// without them, over a job folder of ten jobs.
#include "IdleCpu.h"

#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    return IdleCpu::Main(argc, argv, {"UI/PJobList.so", "UI/PProgressView.so"}, [] {
        const auto registry = Core::IObjectRegistry::GetInstance();
        registry->SetString("closing", "1");
        // The jobs page lists these and looks at their folder.
        static CoreTest::TempFolder jobs;
        for (int i = 0; i < 10; ++i)
            std::ofstream(jobs.Path() + "/Job " + std::to_string(i) + ".xml")
                << "<node name=\"Job " << i << "\">\r\n  <node name=\"Size\" value=\"1 MB\"/>\r\n</node>\r\n";
        registry->SetString("config/job_dir", jobs.Path().c_str());
    });
}
