/*
 * Receives the page's script messages on the main webview's content manager and answers each one
 * through a shared PendingReply. handle parses and checks a request on the GTK thread and answers
 * event built-ins there at once. Other commands go to the IPC thread or the beside lane, and their
 * answers come back through MainThread::post. The load-changed hook and the listen/unlisten
 * built-ins keep listeners_, which emit reads to decide whether a script call into the page is
 * needed at all.
 */
#include "shell/ipc_bridge.h"

#include <fmt/format.h>

#include "commands/command_table.h"
#include "config/app_config.h"
#include "shell/bridge_script.h"
#include "shell/gobject_ptr.h"
#include "util/guarded.h"

namespace morvane {

// One request's way back to the page. Answered at most once, on the GTK thread; the
// WebKit objects are released there too, wherever the last owner lets go. It keeps its own
// copy of the GTK thread's handle: a reply may come after the shell is gone.
struct IpcBridge::PendingReply {
  // Takes its own references to the reply and the JS context, so both stay valid while the request
  // waits on another thread.
  PendingReply(const MainThread& main, WebKitScriptMessageReply* reply, JSCContext* context)
      : main(main),
        reply(webkit_script_message_reply_ref(reply)),
        context(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    // The last shared owner may be released on the IPC thread; the unrefs are then queued to the
    // GTK thread instead of running there.
    main.post([reply = reply, context = context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  void send(const Result<IpcValue>& result) {
    if (sent) return;
    sent = true;
    // The page gets one JSON object: {"ok": value} on success or {"error": text} on failure, e.g.
    // {"error":"event.foo not allowed"}.
    IpcValue envelope = IpcValue::object();
    if (result) {
      envelope["ok"] = *result;
    } else {
      envelope["error"] = result.error();
    }
    // Compact output without ASCII escaping; invalid UTF-8 in a string is replaced rather than
    // thrown on, so it cannot stop the answer.
    std::string text = envelope.dump(-1, ' ', false, IpcValue::error_handler_t::replace);
    // The reply carries the envelope as a JS string, not as an object.
    GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  }

  const MainThread main;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool sent = false;
};

// event_body_ reads invoke_key_, which works because invoke_key_ is declared, and so initialized,
// before it in the class.
IpcBridge::IpcBridge(App& app, const MainThread& main, CommandHandler commands,
                     std::string invoke_key, std::string page_origin)
    : app_(app),
      main_(main),
      commands_(std::move(commands)),
      invoke_key_(std::move(invoke_key)),
      page_origin_(std::move(page_origin)),
      event_body_(event_delivery_body(invoke_key_)),
      manager_(webkit_user_content_manager_new()) {
  std::string script = bridge_script(invoke_key_);
  // Top frame only, and before any page script runs, so the bridge script exists when the page's
  // own code starts.
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, user_script);
  webkit_user_script_unref(user_script);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kIpcHandlerName,
                                                                         nullptr);
  // The detail must match the registered handler name, or no message reaches on_message.
  std::string signal = std::string("script-message-with-reply-received::") + kIpcHandlerName;
  g_signal_connect(manager_, signal.c_str(), G_CALLBACK(on_message), this);
}

IpcBridge::~IpcBridge() {
  // Disconnecting first keeps messages from reaching a bridge being destroyed. Queued IPC work
  // still runs when ipc_thread_ is destroyed after this body; app_ and commands_, declared before
  // it, are still alive then.
  g_signal_handlers_disconnect_by_data(manager_, this);
  forget_view();
  g_object_unref(manager_);
}

void IpcBridge::forget_view() {
  if (view_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  // Dropping the weak pointer keeps GLib from writing to view_ after the bridge is gone.
  g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  view_ = nullptr;
}

void IpcBridge::attach(WebKitWebView* view, std::string label) {
  // A second attach first releases the previous webview's hook and weak pointer.
  forget_view();
  view_ = view;
  // The window may be destroyed before the bridge: GLib then empties view_.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  label_ = std::move(label);
  // A new document starts with no listeners.
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_COMMITTED) {
                       static_cast<IpcBridge*>(self)->listeners_.clear();
                     }
                   }),
                   this);
}

gboolean IpcBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self) {
  run_guarded("the IPC request", [&] { static_cast<IpcBridge*>(self)->handle(message, reply); });
  // TRUE tells WebKit that this handler answers through `reply`.
  return TRUE;
}

void IpcBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Made first and shared, so every path below answers through one object and the command path
  // keeps it alive until its answer arrives.
  auto pending = std::make_shared<PendingReply>(main_, reply, jsc_value_get_context(message));
  std::string text;
  // A message that is not a string is parsed as empty text.
  if (jsc_value_is_string(message)) {
    GCharPtr chars(jsc_value_to_string(message));
    text = chars.get();
  }
  auto request = parse_ipc_request(text);
  if (!request) {
    pending->send(fail(request.error()));
    return;
  }
  // view_ is null once the webview is finalized; the check then sees an empty URI.
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  if (auto refusal = refuse_request(*request, invoke_key_, label_, uri ? uri : "", page_origin_)) {
    pending->send(fail(*refusal));
    return;
  }
  // Built-ins run here, on the GTK thread, because they read and change listeners_.
  if (auto builtin = builtin_command(request->cmd)) {
    pending->send(run_builtin(*builtin, request->args));
    return;
  }
  // Copies the MainThread and holds the PendingReply, so the answer reaches the page from whatever
  // thread calls it.
  IpcReply answer = [main = main_, pending](Result<IpcValue> result) {
    main.post([pending, result = std::move(result)] { pending->send(result); });
  };
  IpcPayload payload{std::move(request->args), false, std::move(request->repeated)};
  if (runs_beside(request->cmd)) {
    beside_lane_.push(request->cmd, std::move(payload), std::move(answer));
    return;
  }
  // Other commands run one at a time on the IPC thread, in the order the page sent them.
  ipc_thread_.push([this, cmd = request->cmd, payload = std::move(payload),
                    answer = std::move(answer)] { run_command(cmd, payload, answer); });
}

void IpcBridge::run_command(const std::string& cmd, const IpcPayload& payload, IpcReply reply) {
  // commands_ returns false for a name it does not know; the page then gets the not-found text.
  if (!commands_(app_, cmd, payload, reply)) reply(fail(command_not_found_text(cmd)));
}

Result<IpcValue> IpcBridge::run_builtin(const BuiltinCommand& call, const nlohmann::json& args) {
  std::string name = call.group + "." + call.command;
  // The grant is checked before the group, so an ungranted call is refused as not allowed even in
  // a group this launcher does not support.
  if (!builtin_command_granted(call.group, call.command, label_, true)) {
    return fail(name + " not allowed");
  }
  if (call.group != "event") return fail(name + " is not supported by this launcher");

  // Both readers give nothing for non-object args, a missing key or a wrong type; id_arg takes
  // only unsigned integers, so -1 or 1.5 is refused.
  auto text_arg = [&](const char* key) -> std::optional<std::string> {
    auto it = args.is_object() ? args.find(key) : args.end();
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto id_arg = [&](const char* key) -> std::optional<std::uint64_t> {
    auto it = args.is_object() ? args.find(key) : args.end();
    if (it == args.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
  };
  auto event = text_arg("event");
  if (!event || !is_valid_event_name(*event)) {
    return fail(
        fmt::format("invalid args for {}: an event name of letters, digits, -, /, : or _", name));
  }
  if (call.command == "listen" || call.command == "unlisten") {
    auto id = id_arg(call.command == "listen" ? "handler" : "eventId");
    if (!id) return fail(fmt::format("invalid args for {}: a listener id", name));
    if (call.command == "listen") {
      // A repeated id leaves the set unchanged, and the id goes back to the page.
      listeners_[*event].insert(*id);
      return IpcValue(*id);
    }
    // Unlistening an unknown event or id changes nothing and still succeeds.
    if (auto it = listeners_.find(*event); it != listeners_.end()) it->second.erase(*id);
    return IpcValue(nullptr);
  }
  nlohmann::json payload = args.contains("payload") ? args["payload"] : nlohmann::json(nullptr);
  // Only the control panel has listeners: emit_to reaches it when it names its window.
  if (call.command == "emit" || text_arg("target") == label_) emit(*event, payload);
  // With label_ "main", emit_to with target "main" delivers, while target "other" only returns
  // null.
  return IpcValue(nullptr);
}

void IpcBridge::emit(const std::string& event, const nlohmann::ordered_json& payload) {
  auto it = listeners_.find(event);
  // No webview or no listener for the name means no script call at all.
  if (view_ == nullptr || it == listeners_.end() || it->second.empty()) return;
  std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // The dictionary keys become the argument names of the called function body; the payload goes as
  // JSON text.
  g_variant_dict_insert(&arguments, "event", "s", event.c_str());
  g_variant_dict_insert(&arguments, "payload", "s", text.c_str());
  // WebKit does not take the floating reference the dictionary hands out: sink it, and let go.
  GVariant* sunk = g_variant_ref_sink(g_variant_dict_end(&arguments));
  // No cancellable and no callback: the call's result is never read.
  webkit_web_view_call_async_javascript_function(view_, event_body_.c_str(), -1, sunk, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
  g_variant_unref(sunk);
}

}  // namespace morvane
