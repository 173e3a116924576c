// URLs: the normal form, the scheme and the path, the root folder included.
#include "IO/MURLString.h"

#include "MStringInspect.h"

#include <gtest/gtest.h>

#include <string>

using Core::MString;
using Core::MURLString;

using CoreTest::Text;


TEST(MURLStringForm, NormalFormSchemeAndPath) {
    const struct {
        const char* input;
        const char* normal;
        const char* type;
        const char* path;
    } cases[] = {
        {"C:\\dir\\file.txt", "file://C:/dir/file.txt", "file", "C:/dir/file.txt"},
        {"C:\\dir\\", "file://C:/dir", "file", "C:/dir"},
        {"", "file://", "file", ""},
        {"a/", "file://a", "file", "a"},
        {"cwa://C:/x/", "cwa://C:/x", "cwa", "C:/x"},
        {"cwa://", "cwa://", "cwa", ""},
        {"a://b://", "a://b://", "a", ""},
        {"cwa://file://C:/b.cwa", "cwa://file://C:/b.cwa", "cwa", "C:/b.cwa"},
        {"Registry://HKLM\\Software", "Registry://HKLM/Software", "Registry", "HKLM/Software"},
        {"FILE://x", "FILE://x", "FILE", "x"},
        {"\\\\server\\share\\", "file:////server/share", "file", "//server/share"},
        {"/home/ann/", "file:///home/ann", "file", "/home/ann"},
        {"file://", "file://", "file", ""},
        // The root folder keeps its one slash.
        {"/", "file:///", "file", "/"},
        {"\\", "file:///", "file", "/"},
        {"//", "file:///", "file", "/"},
        {"file:///", "file:///", "file", "/"},
        {"cwa:///", "cwa:///", "cwa", "/"},
    };
    for (const auto& c : cases) {
        const MURLString url(c.input);
        EXPECT_EQ(Text(url), c.normal) << "input: " << c.input;
        EXPECT_EQ(Text(url.GetType()), c.type) << "input: " << c.input;
        EXPECT_EQ(Text(url.GetPath()), c.path) << "input: " << c.input;
        // The normal form is a fixed point.
        EXPECT_EQ(Text(MURLString(MString(url))), c.normal) << "input: " << c.input;
    }
}

TEST(MURLStringForm, APathOfAnyLengthIsHandedOutWhole) {
    // 12 + 5000 + 10 = 5022 characters, so a buffer of fixed size would show as a cut path. It is
    // read back once behind two schemes and once without any.
    const std::string deep = "/backup.cwa/" + std::string(5000, 'd') + "/entry.txt";
    EXPECT_EQ(Text(MURLString(("cwa://file://" + deep).c_str()).GetPath()), deep);
    EXPECT_EQ(Text(MURLString(deep.c_str()).GetPath()), deep);
}

TEST(MURLStringForm, CopiesAndAssignmentsKeepTheNormalForm) {
    MURLString url("a");
    const MURLString copy(url);
    EXPECT_EQ(Text(copy), "file://a");
    // Assigned text is normalised just as in the constructor: slashes turned, the last one
    // dropped, the scheme added.
    url = "C:\\x\\";
    EXPECT_EQ(Text(url), "file://C:/x");
}
