#pragma once
// The shell's half of the IPC bridge, for the main webview only: the bridge script and
// the script-message handler live on that webview's own content manager. Requests are
// checked on the GTK thread (invoke key, window, origin), launcher commands go to the
// dispatcher on the IPC thread in their order (status beside it, on a lane of its own),
// replies and events come back to the GTK thread. The
// page's built-in calls are limited to the granted commands of the event group.

#include <webkit2/webkit2.h>

#include <map>
#include <set>
#include <string>

#include "app/beside_lane.h"
#include "app/ipc_request.h"
#include "app/shell.h"
#include "shell/ipc_thread.h"
#include "shell/main_thread.h"

namespace morvane {

class IpcBridge {
 public:
  // Answers only pages of `page_origin` in the attached webview.
  IpcBridge(App& app, const MainThread& main, CommandHandler commands, std::string invoke_key,
            std::string page_origin);
  ~IpcBridge();

  // The content manager for the main webview.
  WebKitUserContentManager* content_manager() const { return manager_; }
  // The webview (with its window label) whose requests are answered and which receives
  // events.
  void attach(WebKitWebView* view, std::string label);

  // Delivers an event to the page's listeners of that name. GTK thread.
  void emit(const std::string& event, const nlohmann::ordered_json& payload);

 private:
  struct PendingReply;
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);
  Result<nlohmann::ordered_json> run_builtin(const BuiltinCommand& command,
                                             const nlohmann::json& args);
  // Disconnects from the attached webview, if it still lives, and drops it.
  void forget_view();
  // A launcher command through the dispatcher; an unknown name is refused.
  void run_command(const std::string& cmd, const IpcPayload& payload, IpcReply reply);

  App& app_;
  const MainThread& main_;
  CommandHandler commands_;
  std::string invoke_key_;
  std::string page_origin_;
  std::string event_body_;
  WebKitUserContentManager* manager_;
  // Emptied by GLib when the webview is finalized (a weak pointer).
  WebKitWebView* view_ = nullptr;
  std::string label_;
  // Listener ids of the current document, by event name. GTK thread.
  std::map<std::string, std::set<std::uint64_t>> listeners_;
  IpcThread ipc_thread_;
  BesideLane beside_lane_{[this](const std::string& cmd, const IpcPayload& payload,
                                 IpcReply reply) { run_command(cmd, payload, std::move(reply)); }};
};

}  // namespace morvane
