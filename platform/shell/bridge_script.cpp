#include "platform/shell/bridge_script.h"

namespace orvane::shell::detail {
namespace {

// Everything the script uses is captured before any page script runs, so a page that later
// replaces JSON, postMessage or Promise methods never sees the key. A reply that carries no
// value means the native side dropped the call: it becomes the failure it is.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  const key = "@KEY@";
  const handler = window.webkit.messageHandlers.orvane;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const failure = "The operation could not be completed.";
  const listeners = new Map();
  const channels = new Map();
  let nextChannel = 1;
  const invoke = (cmd, args) => {
    const argsText = stringify(args === undefined ? {} : args);
    const text = '{"cmd":' + stringify(String(cmd)) + ',"key":"' + key + '","args":' +
      (argsText === undefined ? "null" : argsText) + "}";
    return post(text).then(
      (value) => (value === undefined ? Promise.reject(failure) : value),
      (error) => Promise.reject(error instanceof Error ? error.message : String(error)));
  };
  const bridge = {
    invoke,
    listen(event, callback) {
      return invoke("plugin:event|listen", { event }).then((id) => {
        listeners.set(id, callback);
        return id;
      });
    },
    unlisten(event, id) {
      listeners.delete(id);
      return invoke("plugin:event|unlisten", { event, eventId: id });
    },
    channel(callback) {
      const id = nextChannel++;
      channels.set(id, callback);
      return { id, toJSON: () => ({ __channel__: id }), close: () => channels.delete(id) };
    },
    deliverEvent(id, text) {
      const callback = listeners.get(id);
      if (callback) callback(parse(text));
    },
    deliverChannel(id, text) {
      const callback = channels.get(id);
      if (callback) callback(parse(text));
    },
  };
  Object.defineProperty(window, "__orvaneBridge", { value: Object.freeze(bridge) });
})();
)JS";

}  // namespace

std::string bridge_script(std::string_view command_key) {
  std::string script(kScript);
  script.replace(script.find("@KEY@"), 5, command_key);
  return script;
}

}  // namespace orvane::shell::detail
