#pragma once
// The stand-in acting out mvctl without a script: install, start, stop, restart, upgrade,
// migrate, autostart, sysconfig, version and list on instances under the product home.

#include "invocation.h"

namespace standin {

// Runs the call and returns the exit code; the envelope goes to standard output.
int act_out(const Invocation& call);

}  // namespace standin
