// The names under which the deliverables meet in the object registry, so that
// every one of them spells them the same way. Names are lower case with "/"
// between levels. A page path is a part ("backup" or "restore"), "/" and the
// page's own name ("backup/files"); composed names are a page path or a part
// followed by one of the suffixes below.
#pragma once

namespace Core::RegistryNames {

// The two halves of the editor.
inline constexpr char kBackupPart[] = "backup";
inline constexpr char kRestorePart[] = "restore";

// Page objects, each set by its page plug-in when it is created.
inline constexpr char kBackupJobs[] = "backup/jobs";                // the jobs page
inline constexpr char kBackupJobsDelete[] = "backup/jobs/delete";   // its delete command
inline constexpr char kBackupJobList[] = "backup/job_list";         // its list view
inline constexpr char kBackupFiles[] = "backup/files";              // file selection, backup part
inline constexpr char kRestoreFiles[] = "restore/files";            // file selection, restore part
inline constexpr char kBackupSaveTo[] = "backup/saveto";
inline constexpr char kBackupSchedule[] = "backup/schedule";
inline constexpr char kBackupJobStatus[] = "backup/jobstatus";
inline constexpr char kRestoreJobStatus[] = "restore/jobstatus";
inline constexpr char kRestoreFrom[] = "restore/restorefrom";
inline constexpr char kBackupFileProcessor[] = "backup/fileprocessor";  // the engine's page object

// Suffixes of composed names.
inline constexpr char kDeleteSuffix[] = "/delete";                  // page + : the page's delete command
inline constexpr char kJobStatusSuffix[] = "/jobstatus";            // part + : the job status page
inline constexpr char kFilesRootSuffix[] = "/files/root";           // part + : root node of the file page
inline constexpr char kFilesTreeSuffix[] = "/files/tree";           // part + : tree view of the file page
inline constexpr char kFilesSearchRefreshSuffix[] = "/files/search_refresh";  // part + : refresh request
inline constexpr char kRootSuffix[] = "/root";                      // page + : as the side-bar search asks
inline constexpr char kTreeSuffix[] = "/tree";                      // page + : as the side-bar search asks
inline constexpr char kSidebarsSuffix[] = "/sidebars";              // page + : comma-separated panel names
inline constexpr char kCurrentControlSuffix[] = "/current_control"; // page + : the focused control
inline constexpr char kDetailsStringSuffix[] = "/details_string";   // page + : the page's status text

// Strings that describe pages.
inline constexpr char kPageName[] = "page_name";        // page path of the page object just created
inline constexpr char kCurrentPage[] = "current_page";  // page path of the page shown
inline constexpr char kGotoPage[] = "goto_page";        // the tick count of the request, "|" and the page path
inline constexpr char kGotoPageSeparator[] = "|";
inline constexpr char kInitPages[] = "init_pages";      // the pages are to initialise themselves
inline constexpr char kGuiLoaded[] = "gui_loaded";      // the editor window is built
inline constexpr char kProductName[] = "product/name";
inline constexpr char kProductVersion[] = "product/version";
// Side-bar panel names of page + "/sidebars".
inline constexpr char kDefaultSidebars[] = "details,summary,help";
inline constexpr char kSearchSidebar[] = ",search";     // appended by the backup file page
// What a details panel shows for an empty page text.
inline constexpr char kNoDetails[] = "N/A";

// Shared objects.
inline constexpr char kBackupCurrentJob[] = "backup/current_job";
inline constexpr char kRestoreCurrentJob[] = "restore/current_job";
inline constexpr char kProgressHandler[] = "progress_handler";  // made and set by whoever needs it first
inline constexpr char kRestorePwd[] = "restore_pwd";
inline constexpr char kRestorePwd2[] = "restore_pwd2";
inline constexpr char kSharedFileIcons[] = "shared/file_icons";
inline constexpr char kStatusCursor[] = "status_cursor";

// Flags.
inline constexpr char kFlushUpdates[] = "flush_updates";  // setting it delivers the pending names
inline constexpr char kClosing[] = "closing";             // "1"
inline constexpr char kEditingJob[] = "editing_job";      // "1" while a job name is edited, "0" after
inline constexpr char kAbortRun[] = "abort_run";          // "0", or "1" when validation failed
inline constexpr char kOn[] = "1";
inline constexpr char kOff[] = "0";

// Names only ever passed to Notify directly, never stored.
inline constexpr char kValidateJob[] = "validate_job";  // to the save-to page
inline constexpr char kSavingJobs[] = "saving_jobs";    // to the schedule page

// The tab group whose name in "config/gui/hide_tabs" keeps the backup pages
// from registering.
inline constexpr char kBackupTabGroup[] = "Backup";

}  // namespace Core::RegistryNames

// The keys of "cairnstow.ini"; each is stored in the registry under
// kConfigPrefix + key.
namespace Core::ConfigKeys {

inline constexpr char kConfigPrefix[] = "config/";

inline constexpr char kAffinity[] = "affinity";
inline constexpr char kAppData[] = "appdata";
inline constexpr char kArchiveRescueSuffix[] = "archive/rescue_suffix";
inline constexpr char kArchiveValuesPassword[] = "archive/values_password";
inline constexpr char kCache[] = "cache";
inline constexpr char kCdwForceSingleSession[] = "cdw/force_single_session";
inline constexpr char kCdwLaptopDrive[] = "cdw/laptop_drive";
inline constexpr char kCdwLog[] = "cdw/log";
inline constexpr char kCdwPreferredDriver[] = "cdw/preferred_driver";
inline constexpr char kCdwQuickErase[] = "cdw/quickerase";
inline constexpr char kCdwRemovableFs[] = "cdw/removablefs";
inline constexpr char kCdwTempDir[] = "cdw/temp_dir";
inline constexpr char kCdwTimeout[] = "cdw/timeout";
inline constexpr char kCreateDat[] = "create_dat";
inline constexpr char kDisableJobSummary[] = "disablejobsummary";
inline constexpr char kGeneralRescuePassword[] = "general/rescue_password";
inline constexpr char kGuiDebug[] = "gui/debug";
inline constexpr char kGuiHideTabs[] = "gui/hide_tabs";
inline constexpr char kGuiShowWelcome[] = "gui/show_welcome";
inline constexpr char kJobTimeout[] = "job/timeout";
inline constexpr char kJobDir[] = "job_dir";
inline constexpr char kLinkLogFile[] = "link/log_file";
inline constexpr char kLogExtended[] = "log/extended";
inline constexpr char kLogDir[] = "log_dir";
inline constexpr char kNativeDriveTimeout[] = "native/drive_timeout";
inline constexpr char kPriority[] = "priority";
inline constexpr char kProcessRunAsSystem[] = "process/run_as_system";
inline constexpr char kRemote[] = "remote";
inline constexpr char kSchedulerDefaultProcess[] = "scheduler/default_process";
// Program names of desktop shells, comma-separated: a job joins the session
// of such a process of its user.
inline constexpr char kSchedulerDesktopShells[] = "scheduler/desktop_shells";
inline constexpr char kSchedulerLogFile[] = "scheduler/log_file";
inline constexpr char kSchedulerStatusFile[] = "scheduler/status_file";
inline constexpr char kScriptDir[] = "script_dir";
inline constexpr char kShowVersion[] = "show_version";
inline constexpr char kShowDebugErrors[] = "showdebugerrors";
inline constexpr char kTempDir[] = "temp_dir";

}  // namespace Core::ConfigKeys
