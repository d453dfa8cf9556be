#pragma once
// The record of every call, one JSON object per line, for tests to check what mvctl got:
// argv (as text and as hex bytes), the environment variables the launcher passes, the kind
// of standard input and the process group.

#include <string>
#include <vector>

#include "invocation.h"

namespace standin {

// Appends the call to the log file, when one is named (scenario "log" or MVCTL_STANDIN_LOG).
// `extra_env` names further variables to record.
void log_call(const std::string& log_path, const Invocation& call,
              const std::vector<std::string>& extra_env);

}  // namespace standin
