/*
 * Runs one command per new command file: read, compare with the last one executed, dispatch, write
 * the answer. A failed or refused read is only logged and leaves the remembered identity alone.
 */
#include "DiscService.h"

#include "CommandDispatch.h"
#include "DiscError.h"

#include <ace/Log_Msg.h>
#include <unistd.h>

DiscService::DiscService(std::string commandFile, MStorageFileSystem& storage)
    : command_file_(std::move(commandFile)), storage_(storage) {
    app_.result_file = ResultFilePath(command_file_);
}

void DiscService::OnCommandFile() {
    if (shutdown_) return;
    app_.params.clear();
    CommandFileRead read = ReadCommandFile(command_file_);
    if (read.outcome == CommandFileRead::Failed) {
        const uint32_t code = Disc::CodeFromErrno(read.error);
        ACE_ERROR((LM_ERROR, ACE_TEXT("Error %u trying to open [%s]: %s\n"), code, command_file_.c_str(), Disc::ErrorText(code).c_str()));
        return;
    }
    if (read.outcome == CommandFileRead::Refused) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("Refused [%s]: a command file must be this user's own and writable by no one else\n"),
                   command_file_.c_str()));
        return;
    }
    if (read.identity == last_executed_) return;
    // Remembered before the command runs, so a command that fails is not repeated by a later event
    // either.
    last_executed_ = read.identity;
    app_.params = std::move(read.params);

    ::unlink(app_.result_file.c_str());
    // The old result file is removed before this call, so a result seen while the command runs
    // cannot be the previous command's.
    const DispatchOutcome outcome = Dispatch(app_.params, storage_);
    if (const int error = WriteResultFile(app_.result_file, outcome.answer)) {
        const uint32_t code = Disc::CodeFromErrno(error);
        ACE_ERROR((LM_ERROR, ACE_TEXT("Error %u trying to write result file '%s': [%s]\n"), code, app_.result_file.c_str(),
                   Disc::ErrorText(code).c_str()));
    }
    // Set only after the answer has been written, or the attempt logged.
    if (outcome.shutdown) shutdown_ = true;
}
