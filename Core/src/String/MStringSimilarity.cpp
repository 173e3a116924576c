// A similarity score from the breaks between two texts: positions where one
// text stops following the other and has to be realigned.
#include "String/MString.h"

#include "Object/Exception.h"

namespace Core {

namespace {

constexpr int kSimilarityCode = 36595280;
constexpr int kBreaksCode = 42284401;

// How many bytes match one by one from x[i] and y[j] (0-based).
int64_t CommonRun(std::string_view x, size_t i, std::string_view y, size_t j) {
    int64_t run = 0;
    while (i < x.size() && j < y.size() && x[i] == y[j]) ++i, ++j, ++run;
    return run;
}

// Walks x along y with a shift; each byte that does not match at its shifted
// place is a break, after which the shift moves to the first place of y with
// the longest common run from that byte (the first place when none matches).
int64_t Breaks(std::string_view x, std::string_view y) {
    return Guarded(kBreaksCode, [&] {
        int64_t breaks = 0;
        int64_t shift = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const int64_t k = static_cast<int64_t>(i) + shift;
            if (k >= 0 && k < static_cast<int64_t>(y.size()) && y[static_cast<size_t>(k)] == x[i]) continue;
            ++breaks;
            size_t best = 0;
            int64_t longest = 0;
            for (size_t j = 0; j < y.size(); ++j) {
                const int64_t run = CommonRun(x, i, y, j);
                if (run > longest) longest = run, best = j;
            }
            shift = static_cast<int64_t>(best) - static_cast<int64_t>(i);
        }
        return breaks;
    });
}

}  // namespace

int MString::Similarity(const MString& other) const {
    return Guarded(kSimilarityCode, [&] {
        if (*this == other) return 100;
        const std::string_view a = view();
        const std::string_view b = other.view();
        const unsigned __int128 breaks = static_cast<unsigned __int128>(Breaks(a, b) + Breaks(b, a));
        const unsigned __int128 total = a.size() + b.size();
        return 100 - static_cast<int>(breaks * breaks * 100 / (total * total));
    });
}

}  // namespace Core
