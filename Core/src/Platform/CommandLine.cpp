/*
 * Splits a command line text into arguments and quotes a single argument so that splitting gives
 * it back, following the Windows rules for backslashes and quotes. SplitCommandLine moves one
 * position through the text and hands it to the two readers, which leave it just behind what they
 * took. Both must start on a character that is not blank, so blanks are skipped and the end is
 * tested before each call.
 */
#include "Platform/ProcessLauncher.h"

namespace Core::Platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program name: up to the next blank, or a quoted stretch taken as it is.
std::string ReadProgramName(std::string_view text, size_t& at) {
    std::string name;
    if (text[at] == '"') {
        ++at;
        while (at < text.size() && text[at] != '"') name += text[at++];
        if (at < text.size()) ++at;  // the closing quote
        return name;
    }
    while (at < text.size() && !IsBlank(text[at])) name += text[at++];
    return name;
}

// One further argument, with the backslash and quote rules.
std::string ReadArgument(std::string_view text, size_t& at) {
    std::string argument;
    bool quoted = false;
    while (at < text.size()) {
        const char c = text[at];
        if (IsBlank(c) && !quoted) break;
        if (c == '\\') {
            size_t end = at;
            while (end < text.size() && text[end] == '\\') ++end;
            // Before a quote, each pair of backslashes gives one, and an odd one left over makes
            // the quote literal: three give one backslash and a quote character. Anywhere else
            // they all stand for themselves, as in C:\dir.
            const size_t count = end - at;
            if (end < text.size() && text[end] == '"') {
                argument.append(count / 2, '\\');
                if (count % 2 == 1) {
                    argument += '"';
                    ++end;
                }
                // With an even count the quote is read as a quote next round.
            } else {
                argument.append(count, '\\');
            }
            at = end;
            continue;
        }
        if (c == '"') {
            ++at;
            // Two quotes inside a quoted stretch give one quote character and also end the
            // stretch, so in "a""b c" the blank after b ends the argument a"b.
            if (quoted && at < text.size() && text[at] == '"') {
                argument += '"';
                ++at;
                quoted = false;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        argument += c;
        ++at;
    }
    return argument;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> arguments;
    size_t at = 0;
    while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
    if (at == commandLine.size()) return arguments;
    arguments.push_back(ReadProgramName(commandLine, at));
    for (;;) {
        while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
        if (at == commandLine.size()) break;
        arguments.push_back(ReadArgument(commandLine, at));
    }
    return arguments;
}

std::string QuoteArgument(std::string_view argument) {
    // An empty argument needs its quotes, or it would vanish between the blanks. Backslashes alone
    // need none, since they are literal when no quote follows.
    const bool plain = !argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos;
    if (plain) return std::string(argument);
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote stand for themselves only when doubled.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled to keep it from being read
    // as a literal one.
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

}  // namespace Core::Platform
