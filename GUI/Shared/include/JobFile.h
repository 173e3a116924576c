// Reading and writing jobs as text: one node per line,
//
//     <node name="Daily">
//       <node name="BackupType" value="Normal"/>
//     </node>
//
// each line ended by CR LF, two blanks of indent per level, ":" nodes left
// out, double quotes in names and values written ";k06s;", values of nodes
// whose names hold "ssword" scrambled behind "::B3U00I678", and request
// values ("::REQUEST_ON_FIRST_EXEC;caption;prompt;default;") written plain
// and asked from the user when a job is loaded outside the editor.
#pragma once

#include "IO/IByteStream.h"
#include "JobNode.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <string>

// The deepest nesting of nodes that a job text may hold, the root's level
// being 1: far beyond any real job (one level per folder of a selected
// path), and shallow enough that the walks of a job tree that recurse
// (its release among them) stay well inside a thread's stack.
inline constexpr int kJobDepthLimit = 10000;

// Reads the job text of file into a job under job_list. With a name, the
// file's root takes that name and an already loaded job of that name is
// refreshed in place: the nodes the file names stay the same objects, the
// others are deleted. Adds ":Checksum" with the job's checksum. A file with
// no node element is logged as "Invalid job file: " and adds nothing. A text
// that is not whole (a quote that never closes, a node without a name, a node
// left open at the end, nodes nested deeper than kJobDepthLimit) raises
// "Invalid job file: " and the stream's name (33996388) before the tree is
// touched. Raises "job_list is null"
// (41851620), "file is null" (24175408); function code 80849860. Neither
// opens nor closes file.
void LoadJob(JobNodeRef job_list, Core::MReference<Core::IByteStream> file, Core::MString name);

// LoadJob of a job text already read whole (say by a reader that refuses
// links, pipes and oversized files); textName names it in the load's lines.
void LoadJobText(JobNodeRef job_list, const std::string& text, const Core::MString& textName, Core::MString name);

// Writes the tree of job (":" nodes left out) to out in one piece: a value
// that could not be read back, or a tree nested deeper than kJobDepthLimit,
// raises before any byte is written. Reports
// "Saving <name>" to the progress handler and, unless the registry string
// "closing" is "1", pauses about 100 ms (500 ms after a gap of more than a
// second) so that watchers of the job folder see the change. Raises "no job
// selected" (96668842); function code 82392992.
void SaveJob(JobNodeRef job, Core::MReference<Core::IByteStream> out);

// Saves job to the local file path without loss: the text goes to a
// temporary file beside it (mode 0600, as the job may hold a password),
// which is flushed and renamed over path. A failed save leaves the old file
// and no temporary file. Function code 60918347.
void SaveJobFile(JobNodeRef job, const Core::MString& path);

// Whether a SaveJobFile runs in this process now, on any thread: whatever
// ends the process by force waits for it, so that no job file is cut.
bool JobSaveRunning();
