#pragma once
// Ending a child's whole process tree, the Linux stand-in for "taskkill /T /F".

#include <cstddef>

#include "platform/child_process.h"

namespace morvane {

// Kills the child, the process group it leads and the descendants that left that group
// (found through /proc by their parent). The tree is stopped first so that nothing forks
// past the walk, then killed. Every process is signalled through a pidfd opened after it was
// found and checked again once open, so a pid that the system recycled is never hit. Returns
// at once, with the number of processes besides the child that were found.
size_t kill_process_tree(const ChildProcess& root);

}  // namespace morvane
