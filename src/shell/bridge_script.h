#pragma once
// The page side of the IPC bridge: defines the frozen window.__MORVANE_IPC__ at document
// start in the main webview's top frame. Each request carries the run's invoke key.

#include <string>
#include <string_view>

namespace morvane {

// The script-message handler the bridge posts to.
inline constexpr const char* kIpcHandlerName = "morvaneIpc";

// The bridge script around `invoke_key`.
std::string bridge_script(std::string_view invoke_key);

// The body of the function that hands one event to the page's listeners; called with the
// arguments `event` (the name) and `payload` (its JSON text).
std::string event_delivery_body(std::string_view invoke_key);

}  // namespace morvane
