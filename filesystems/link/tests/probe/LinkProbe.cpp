// linkprobe: asks the file-system handler for a "link" file system as many
// times as its argument says (default 2) and prints, for each request,
// "loaded" or the failure's text, so that a test sees whether a failed
// catalogue load is tried again.
#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"
#include "Object/Exception.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    const int requests = argc > 1 ? std::atoi(argv[1]) : 2;
    for (int i = 0; i < requests; ++i) {
        try {
            Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString("link://"));
            std::cout << "loaded\n";
        } catch (const Core::Exception& failure) {
            std::cout << failure.Message() << "\n";
        }
    }
    return 0;
}
