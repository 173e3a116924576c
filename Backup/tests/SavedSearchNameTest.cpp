/*
 * Checks how DecodeSavedSearchName turns the stored name of a search hit into a path, either its
 * original place or a readable folder below the target, and how it answers incomplete names and
 * ones that lead out.
 */
#include "FailureText.h"
#include "SavedSearchName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A found item a.doc of a search for "report" over /home/ann/Work, restored
// below /restore.
constexpr char kFound[] = "/restore/;0se;report;e28;;41;home;41;ann;41;Work;a15;/a.doc;3f;;41;home;41;ann;41;Work;41;a.doc";

std::string Decoded(const char* name, bool toOriginal) {
    const auto decoded = DecodeSavedSearchName(Core::MString(name), toOriginal);
    return decoded ? std::string(decoded->view()) : std::string("<none>");
}

TEST(SavedSearchNameTest, FoundItemGoesBackToItsFolderOrIntoAReadableOne) {
    EXPECT_EQ(Decoded(kFound, true), "/home/ann/Work/a.doc");
    EXPECT_EQ(Decoded(kFound, false), "/restore/report in ,home,ann,Work/a.doc");
}

TEST(SavedSearchNameTest, ItemBelowASubfolderKeepsThePathAfterItsLocation) {
    // The text between ;3f; and the next slash (enc) is dropped; the rest, /inner/b.txt, is
    // appended to /data/sub.
    EXPECT_EQ(Decoded("/r/;0se;w;e28;;41;data;a15;/sub;3f;enc/inner/b.txt", true), "/data/sub/inner/b.txt");
}

TEST(SavedSearchNameTest, NameWithoutEveryMarkerIsLeftAlone) {
    // The first three names stop before ;3f;, so a name cut short gives no value, not a half-built
    // path.
    for (const char* partial : {"/r/;0se;w", "/r/;0se;w;e28;;41;d", "/r/;0se;w;e28;;41;d;a15;/x", "/r/plain"})
        EXPECT_EQ(Decoded(partial, false), "<none>") << partial;
}

TEST(SavedSearchNameTest, NamesLeadingOutOfTheTargetAreRefused) {
    for (const auto& [name, toOriginal] :
         {std::pair{"/r/;0se;..;41;..;e28;;41;d;a15;/x;3f;e", false},
          std::pair{"/r/;0se;w;e28;;41;home;41;..;41;etc;a15;/passwd;3f;e", true},
          std::pair{"/r/;0se;w;e28;;41;d;a15;/x;3f;e/../../y", false}}) {
        // The .. sits in turn in the search text, the location and the part below the item.
        EXPECT_NE(CoreTest::FailureText([&] { DecodeSavedSearchName(Core::MString(name), toOriginal); })
                      .find("Name leads out of the target folder: "),
                  std::string::npos)
            << name;
    }
}

}  // namespace
