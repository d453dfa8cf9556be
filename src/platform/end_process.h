#pragma once
// Ends the process at once, without static destructors or atexit handlers (other threads may
// still be running), after flushing standard output and error.

namespace morvane {

[[noreturn]] void end_process_now(int code);

}  // namespace morvane
