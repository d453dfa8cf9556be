/*
 * Builds the page-side bridge script by putting the handler name and invoke key, as JSON string
 * literals, into a fixed template, and builds the body of the event-delivery function that
 * forwards events into that script. In the page, each invoke is posted as JSON carrying the key
 * and resolves to the reply's ok or rejects with its error. listen keeps the handler in a
 * page-side map under a numeric id and registers that id with the native side through
 * plugin:event|listen. deliver drops any call whose key differs, so both strings must be made from
 * the same invoke key.
 */
#include "shell/bridge_script.h"

#include <nlohmann/json.hpp>

namespace morvane {
namespace {

// @KEY@ and @HANDLER@ are replaced by the invoke key and the handler name as JSON strings.
constexpr std::string_view kBridge = R"js((() => {
  "use strict";
  if (window.top !== window || "__MORVANE_IPC__" in window) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[@HANDLER@];
  if (!channel) return;
  const KEY = @KEY@;
  // Kept at document start, before any page script could replace them.
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const hasOwn = Object.prototype.hasOwnProperty;
  const listeners = new Map();
  let nextId = 1;

  function call(cmd, args) {
    let message;
    try {
      message = stringify({ key: KEY, cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
    return post(message).then((text) => {
      const reply = parse(text);
      if (hasOwn.call(reply, "error")) throw reply.error;
      return reply.ok;
    });
  }

  function invoke(cmd, args) {
    return call(cmd, args);
  }

  function listen(event, handler) {
    if (typeof handler !== "function") return Promise.reject("listen expects a function");
    const name = String(event);
    const id = nextId++;
    listeners.set(id, { name, handler });
    return call("plugin:event|listen", { event: name, handler: id }).then(
      () => {
        let active = true;
        return () => {
          if (!active) return Promise.resolve();
          active = false;
          listeners.delete(id);
          return call("plugin:event|unlisten", { event: name, eventId: id });
        };
      },
      (error) => {
        listeners.delete(id);
        throw error;
      });
  }

  function deliver(key, event, payloadText) {
    if (key !== KEY) return;
    const payload = parse(payloadText);
    for (const { name, handler } of Array.from(listeners.values())) {
      if (name !== event) continue;
      try {
        handler(payload);
      } catch (error) {
        setTimeout(() => { throw error; });
      }
    }
  }

  Object.defineProperty(window, "__MORVANE_IPC_EVENT__", { value: deliver });
  Object.defineProperty(window, "__MORVANE_IPC__", {
    value: Object.freeze({ invoke, listen }),
    enumerable: true,
  });
})();
)js";

// JSON encoding turns the key into a quoted, escaped JavaScript string literal, so a quote or
// backslash in it cannot end the literal early; e.g. abc becomes "abc" with its quotes.
std::string key_literal(std::string_view invoke_key) {
  return nlohmann::json(std::string(invoke_key)).dump();
}

}  // namespace

std::string bridge_script(std::string_view invoke_key) {
  std::string script(kBridge);
  // Each placeholder occurs once and is replaced at its first occurrence; 9 and 5 are the lengths
  // of "@HANDLER@" and "@KEY@". The handler goes in first, so key text that happened to contain
  // "@HANDLER@" could not be taken for the placeholder.
  script.replace(script.find("@HANDLER@"), 9, nlohmann::json(kIpcHandlerName).dump());
  script.replace(script.find("@KEY@"), 5, key_literal(invoke_key));
  return script;
}

// The body runs where `event` and `payload` are in scope; the typeof check makes a page without
// the bridge (a subframe, or one without the message handler, where the script returned early)
// ignore the event instead of throwing.
std::string event_delivery_body(std::string_view invoke_key) {
  return "const deliver = window.__MORVANE_IPC_EVENT__;\n"
         "if (typeof deliver === \"function\") deliver(" +
         key_literal(invoke_key) + ", event, payload);";
}

}  // namespace morvane
