// The job node: path creation, columns, the commands and the checksum.
#include "Container/MListImplVector.h"
#include "Uitools.h"
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ScopedRegistryValue.h"

#include <gtest/gtest.h>

using namespace JobTest;

// Each case builds a fresh list and job with NewList and Job, changes the job through AddNode,
// SetValue, Rename or Command, and then compares node identity, names, values or a dumped tree.
// Rejected calls are checked by looking for numeric codes in the text that FailureText returns.
// The rename case also goes through the process-wide object registry, where the job and the list
// of deleted names are exchanged under fixed names.
TEST(JobNode, AddNodeMakesTheMissingLevelsAndSetsOnlyTheLast) {
    JobNodeRef list = NewList();
    JobNodeRef job = Job(list, "J");
    NodeRef location = job->AddNode(Core::MPathString("Targets/001/Location"), "/mnt");
    EXPECT_EQ(Dump(NodeRef(job)), "J=\n  Targets=\n    001=\n      Location=/mnt\n");
    // Adding a path that exists returns the same node and replaces its value, so the reference
    // taken earlier reads /srv.
    EXPECT_TRUE(job->AddNode(Core::MPathString("Targets/001/Location"), "/srv") == location);
    EXPECT_EQ(location->GetValue(), Core::MString("/srv"));

    Core::MReference<Core::IList<NodeRef>> chain(new Core::MListImplVector<NodeRef>);
    chain->Add(NodeRef(new JobNode("Sources", NodeRef())));
    chain->Add(NodeRef(new JobNode("include", NodeRef())));
    NodeRef include = job->AddNode(NodeListRef(chain), "1");
    EXPECT_TRUE(job->FindNode(Core::MString("Sources/include"), false) == include);
    // The empty level between the two slashes is refused with a failure instead of being skipped.
    EXPECT_TRUE(Holds(FailureText([&] { job->AddNode(Core::MPathString("A//B"), "x"); }), "12709535,"));
}

TEST(JobNode, ColumnsOfTheJobsList) {
    JobNodeRef list = NewList();
    JobNodeRef job = Job(list, "J");
    EXPECT_EQ(job->GetColumn("Icon"), Core::MString("0"));
    EXPECT_EQ(job->GetColumn("Name"), Core::MString("J"));
    EXPECT_EQ(job->GetColumn("Type"), Core::MString("N/A"));  // no backup type, as a new job without a template
    job->AddNode(Core::MPathString("Settings/Backup/BackupType"), "Normal");
    // The backup type alone is not enough: the column stays N/A until Schedule/1/Type exists too.
    EXPECT_EQ(job->GetColumn("Type"), Core::MString("N/A"));
    NodeRef type = job->AddNode(Core::MPathString("Schedule/1/Type"), "Never");
    EXPECT_EQ(job->GetColumn("Type"), Core::MString("Normal"));
    type->SetValue("Weekly");
    EXPECT_EQ(job->GetColumn("Type"), Core::MString("Normal - Weekly"));
    job->AddNode(Core::MPathString("lastrun"), "today");
    EXPECT_EQ(job->GetColumn("LastRun"), Core::MString("today"));
    EXPECT_EQ(job->GetColumn("Missing").Length(), 0);
    // Unlike a missing name, which gives empty text, a child that is not a job node makes
    // GetColumn fail.
    NodeRef(new MDomainObjectImplDefault("Foreign", NodeRef(job)));
    EXPECT_TRUE(Holds(FailureText([&] { job->GetColumn("Foreign"); }), "33786437,71640035,66512618,null n"));
}

TEST(JobNode, RenameCleansTheNameAndAvoidsSiblings) {
    const CoreTest::ScopedRegistryValue current("backup/current_job", Core::MReference<Core::IObject>());
    JobNodeRef list = NewList();
    JobNodeRef job = Job(list, "Old");
    Job(list, "my job  1");
    Core::MReference<Core::IList<Core::MString>> deleted(new Core::MListImplVector<Core::MString>);

    // Outer spaces go, and the underscore and the colon each become a space, giving "My job  1"
    // with two spaces. The sibling "my job  1" differs only in case and still counts as taken, so
    // " (2)" is added.
    job->Command("rename", "  My_job: 1 ");
    EXPECT_EQ(job->GetName(), Core::MString("My job  1 (2)"));
    EXPECT_TRUE(Core::IObjectRegistry::GetInstance()->Get("backup/current_job") == Core::MReference<Core::IObject>(job));

    // Registered only after the first rename, so the single entry expected below comes from the
    // second one alone.
    const CoreTest::ScopedRegistryValue deletions("backup/jobs/delete", Core::MReference<Core::IObject>(deleted));
    job->Command("rename", "Fresh\r\n");
    EXPECT_EQ(job->GetName(), Core::MString("Fresh"));
    ASSERT_EQ(deleted->Count(), 1);
    EXPECT_EQ(deleted->Get(0), Core::MString("My job  1 (2)"));

    job->Command("open", "");
    const std::string request(Core::IObjectRegistry::GetInstance()->GetString("goto_page").view());
    EXPECT_TRUE(request.ends_with("|backup/files")) << request;
}

TEST(JobNode, TheChecksumFollowsValuesOnly) {
    JobNodeRef list = NewList();
    JobNodeRef job = Job(list, "J");
    NodeRef a = job->AddNode(Core::MPathString("A"), "one");
    job->AddNode(Core::MPathString("B"), "two");
    const Core::MString before = job->GetChecksum();
    // Storing the checksum inside the job must not alter it, or a saved job would never match its
    // own value.
    job->AddNode(Core::MPathString(":Checksum"), before);
    EXPECT_EQ(job->GetChecksum(), before);
    a->SetValue("One");
    EXPECT_FALSE(job->GetChecksum() == before);
    a->SetValue("one");
    a->Rename("A2");  // still first in name order
    EXPECT_EQ(job->GetChecksum(), before);

    JobNodeRef loaded = NewList();
    Load(loaded, Saved(job));
    EXPECT_EQ(JobNodeRef(loaded->GetChild(0))->GetChecksum(), before);
}
