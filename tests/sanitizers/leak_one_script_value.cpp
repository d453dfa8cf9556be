// Linked only into the leak check's own check (tests/shell.cmake, sanitizer build): the
// text of the first script value that the launcher's own code reads through JavaScriptCore
// is dropped without being freed, as a bridge that forgot its g_free would. The leak check
// must report it through the bridge's frames; a suppression broad enough to hide it fails
// the check. (A leaked JSCValue itself stays reachable from its context's wrapper table for
// as long as the context lives, so it is no leak that any checker could see.)

#include <dlfcn.h>
#include <jsc/jsc.h>

namespace {

// Whether the code at `address` belongs to this executable, the launcher's code, rather
// than to a library.
bool in_this_program(void* address) {
  Dl_info here{};
  Dl_info there{};
  return dladdr(reinterpret_cast<void*>(&in_this_program), &here) != 0 &&
         dladdr(address, &there) != 0 && here.dli_fbase == there.dli_fbase;
}

bool dropped = false;

}  // namespace

extern "C" char* jsc_value_to_string(JSCValue* value) {
  using Read = char* (*)(JSCValue*);
  static const auto next = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "jsc_value_to_string"));
  char* text = next(value);
  if (!dropped && in_this_program(__builtin_return_address(0))) {
    dropped = true;
    text = next(value);  // the first copy is lost
  }
  return text;
}
