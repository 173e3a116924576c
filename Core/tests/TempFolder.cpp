/*
 * Reads a whole file as raw bytes; an unreadable file yields empty text.
 */
#include "TempFolder.h"

#include <fstream>
#include <sstream>

namespace CoreTest {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace CoreTest
