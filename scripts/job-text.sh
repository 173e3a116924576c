# Shell functions that write job files as the editor does: one node per
# line, two blanks of indent per level, CR LF line ends, and the children of
# a node in the order of their names, byte by byte (capitals before small
# letters), as the editor and the engine save them: "From", "LastRun",
# "Schedule", "Settings", "Sources", "Targets". Values must hold no double
# quote. Source it:
#
#     . scripts/job-text.sh
#     { open_node 0 "daily"; node 2 "LastRun" ""; close_node 0; } > daily.xml

# node DEPTH NAME VALUE: a node without children.
node() { printf '%*s<node name="%s" value="%s"/>\r\n' "$1" "" "$2" "$3"; }
# open_node DEPTH NAME and close_node DEPTH: a node with children.
open_node() { printf '%*s<node name="%s">\r\n' "$1" "" "$2"; }
close_node() { printf '%*s</node>\r\n' "$1" ""; }
# include DEPTH PATH [ROOT]: below "Sources/include", the levels of PATH on
# a file system (ROOT, "file:///" by default; "cwa:///" for the archive PATH
# names, then one level per folder), the last one valued "include".
include() {
    depth=$1
    open_node "$depth" "${3:-file:///}"
    levels=$(printf '%s' "$2" | tr '/' '\n' | sed '/^$/d')
    count=$(printf '%s\n' "$levels" | wc -l)
    i=0
    printf '%s\n' "$levels" | while IFS= read -r level; do
        i=$((i + 1))
        if [ "$i" -eq "$count" ]; then
            node $((depth + 2 * i)) "$level" include
        else
            open_node $((depth + 2 * i)) "$level"
        fi
    done
    i=$((count - 1))
    while [ "$i" -ge 1 ]; do
        close_node $((depth + 2 * i))
        i=$((i - 1))
    done
    close_node "$depth"
}

# archive_backup_job NAME SOURCE FOLDER FILE COMPRESSION SECURITY PASSWORD VERIFY:
# a backup of the local folder SOURCE into the "cwa" archive FOLDER/FILE,
# with the compression and security levels given ("None", "Normal", "High"
# ...); an empty PASSWORD or VERIFY ("Fast", "Secure") leaves that node out.
archive_backup_job() {
    open_node 0 "$1"
    open_node 2 "Settings"
    if [ -n "$8" ]; then
        open_node 4 "Backup"
        node 6 "VerifyType" "$8"
        close_node 4
    fi
    open_node 4 "Compression"
    node 6 "CompressionLevel" "$5"
    close_node 4
    open_node 4 "Security"
    [ -z "$7" ] || node 6 "Password" "$7"
    node 6 "SecurityLevel" "$6"
    close_node 4
    close_node 2
    open_node 2 "Sources"
    open_node 4 "include"
    include 6 "$2"
    close_node 4
    close_node 2
    open_node 2 "Targets"
    open_node 4 "001"
    node 6 "File" "$4"
    node 6 "Format" "cwa"
    node 6 "Location" "file://$3"
    close_node 4
    close_node 2
    close_node 0
}

# archive_restore_job NAME ARCHIVE FOLDER PASSWORD: a restore of the whole
# "cwa" archive ARCHIVE (a path) into FOLDER, each file below its original
# path; an empty PASSWORD leaves that node out.
archive_restore_job() {
    open_node 0 "$1"
    node 2 "From" "file://$2"
    if [ -n "$4" ]; then
        open_node 2 "Settings"
        open_node 4 "Security"
        node 6 "Password" "$4"
        close_node 4
        close_node 2
    fi
    open_node 2 "Sources"
    open_node 4 "include"
    include 6 "$2" "cwa:///"
    close_node 4
    close_node 2
    open_node 2 "Targets"
    open_node 4 "001"
    node 6 "Location" "file://$3"
    node 6 "TargetType" "Alternate Location"
    close_node 4
    close_node 2
    close_node 0
}
