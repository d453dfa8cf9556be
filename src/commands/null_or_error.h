#pragma once
// The reply of a command that returns nothing: null, or its error text.

#include "commands/dispatcher.h"
#include "util/result.h"

namespace morvane {

inline Result<IpcValue> null_or_error(const Result<void>& done) {
  if (!done) return fail(done.error());
  return IpcValue(nullptr);
}

}  // namespace morvane
