// A picture as plain bytes, for parts that hand pictures on without a
// graphics library: width × height pixels, row by row from the top, four
// bytes each in the order red, green, blue, alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    // Whether pixels holds exactly the bytes that width and height call for.
    bool IsComplete() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    }
};

}  // namespace Core
