// The names under which mail folders and messages appear as files.
//
// A message file is named
//     subject;sender;date;index;<unread>0;.msg
// with the subject cut to 180 and the sender to 40 bytes (never inside a
// UTF-8 character), ";" in those three fields turned into a blank and ":"
// into "_". The first three fields identify a message: NameKey compares
// names by them, whatever the index and the flag digits say.
#pragma once

#include <string>
#include <string_view>

namespace Mail {

// The file name of a message.
std::string MakeFileName(std::string_view subject, std::string_view sender, std::string_view date, int index,
                         bool unread);

// The name of an entry that is not a message; the tree drops such entries.
std::string UnknownObjectName(int index);
// Whether name is one that UnknownObjectName makes.
bool IsUnknownObjectName(std::string_view name);

// Whether a message file name says the message was read (its fifth field
// begins with "0"); a name of another form counts as read.
bool NameSaysRead(std::string_view name);

// The text with ? " / \ < > * | : CR LF TAB and BS each turned into a blank,
// so that it can stand as one component of a path.
std::string SanitizeName(std::string_view text);

// What names are compared by: for a name of at least 5 bytes that holds
// ".msg", its first three ";"-separated fields joined by ";"; any other name
// is its own key.
std::string NameKey(std::string_view name);

}  // namespace Mail
