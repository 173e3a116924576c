// The root of a backup from every form its name takes: the restore page's
// typed or chosen name, a job's "From" as the page, the README's main job and
// the editor write it. Case is kept throughout; only the extension and the
// scheme compare without it.
#include "IO/BackupUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string RootOf(const char* name) {
    const std::optional<Core::MString> root = Core::BackupRootUrl(Core::MString(name));
    return root ? std::string(root->view()) : "<none>";
}

}  // namespace

TEST(BackupRootUrl, AnArchiveFileIsTheRootOfThatArchiveInEveryForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/Daily.cwa", "cwa:///home/ann/Daily.cwa"},
        {"/home/ann/Daily.CWA", "cwa:///home/ann/Daily.CWA"},
        {"\\home\\ann\\Daily.cwa", "cwa:///home/ann/Daily.cwa"},
        {"file:///home/ann/Daily.cwa", "cwa:///home/ann/Daily.cwa"},  // the README's main job
        {"FILE:///home/ann/Daily.cwa/", "cwa:///home/ann/Daily.cwa"},
        {"cwa:///home/ann/Daily.cwa", "cwa:///home/ann/Daily.cwa"},  // the restore page
        {"CWA:///home/ann/Daily.cwa", "CWA:///home/ann/Daily.cwa"},
        {"cwa://file:///home/ann/Daily.cwa", "cwa:///home/ann/Daily.cwa"},
        {"cwa:///home/ann/Daily.cwa/home/ann/docs", "cwa:///home/ann/Daily.cwa"},  // a part of it
        {"file:///home/ann/Daily.cwa/home/ann", "cwa:///home/ann/Daily.cwa"},
        {"/home/ann/Daily-part002.cwa", "cwa:///home/ann/Daily-part002.cwa"},  // a later volume
        {"/home/ann/Old.ZIP", "zip:///home/ann/Old.ZIP"},
        {"zip:///home/ann/Old.zip", "zip:///home/ann/Old.zip"},  // not prefixed again
    };
    for (const auto& [name, root] : cases) EXPECT_EQ(RootOf(name), root) << name;
}

TEST(BackupRootUrl, AnyOtherNameIsAFolderAsGiven) {
    const char* const folders[] = {
        "/media/ann/DISC", "file:///backups/daily", "/home/ann/Daily.cwi", "/home/ann/jobs/Weekly.xml",
        "/home/ann/my.cwa.d", "file://",
    };
    for (const char* folder : folders) EXPECT_EQ(RootOf(folder), folder);
}

TEST(BackupRootUrl, ANameThatCannotNameABackupHasNoRoot) {
    for (const char* name : {"", "   ", "cwa://", "cwa:///home/ann/backups", "cwa://file:///home/ann"})
        EXPECT_EQ(RootOf(name), "<none>") << '"' << name << '"';
}
