#include "shell/page_scripts.hpp"

#include <nlohmann/json.hpp>

namespace shell {

namespace {

// Everything the API needs from the page's globals is taken before the page's own scripts run, so that a page
// that replaces a global later cannot reach the channel or the key. A call looks nothing up that the page can
// replace: arguments without a prototype whose values are text, numbers, booleans or null (the kiosk script's
// password) are sent without running any code of the page.
constexpr std::string_view api_text = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__pelorantShell')) return;
  var key = @KEY@;
  var place = window.location;
  var define = Object.defineProperty;
  var PromiseType = Promise;
  var then = Function.prototype.call.bind(Promise.prototype.then);
  var bufferLength = Function.prototype.call.bind(Object.getOwnPropertyDescriptor(ArrayBuffer.prototype,
                                                                                  'byteLength').get);
  var isView = ArrayBuffer.isView;
  var Bytes = Uint8Array;
  var arrayFrom = Array.from;
  var toText = String;
  // Calls and replies travel as JSON text, which keeps the order of object members both ways.
  var stringify = JSON.stringify;
  var parse = JSON.parse;
@TRANSPORT@
  // A brand check rather than instanceof, which would hand the arguments to a page's Symbol.hasInstance.
  function isBuffer(value) {
    try {
      bufferLength(value);
      return true;
    } catch (error) {
      return false;
    }
  }

  function bytesOf(value) {
    if (isBuffer(value)) return arrayFrom(new Bytes(value));
    if (isView(value)) return arrayFrom(new Bytes(value.buffer, value.byteOffset, value.byteLength));
    return null;
  }

  // Without a prototype, so that reading the message walks nothing the page can add to.
  function message(command, text, raw) {
    return {__proto__: null, cmd: toText(command), args: text === undefined ? 'null' : text, raw: raw, key: key,
            url: place.href};
  }

  function invoke(command, args) {
    return new PromiseType(function (resolve, reject) {
      var raw = bytesOf(args);
      var sent;
      try {
        var text = stringify(raw !== null ? raw : (args === undefined ? {__proto__: null} : args));
        sent = post(message(command, text, raw !== null));
        // An own constructor keeps the page's Promise.prototype.constructor (and its species) out of `then`.
        define(sent, 'constructor', {__proto__: null, value: undefined});
      } catch (error) {
        reject(toText(error && error.message || error));
        return;
      }
      then(sent, function (answer) {
        // No answer: the shell dropped the call, and the promise stays pending.
        if (typeof answer !== 'string') return;
        var reply = parse(answer);
        if (reply.ok === true) resolve(reply.value); else reject(reply.value);
      }, function (error) {
        reject(toText(error && error.message || error));
      });
    });
  }

  function member(target, name, value) {
    define(target, name, {value: value, writable: false, configurable: false, enumerable: true});
  }

  function area(name, commands) {
    var object = {};
    commands.forEach(function (command) {
      var method = command.replace(/_([a-z])/g, function (all, letter) { return letter.toUpperCase(); });
      member(object, method, function (args) { return invoke('plugin:shell-' + name + '|' + command, args); });
    });
    return Object.freeze(object);
  }

  var api = {};
  var core = {};
  member(core, 'invoke', invoke);
  member(api, 'core', Object.freeze(core));
  member(api, 'app', area('app', ['version', 'name', 'show', 'hide']));
  member(api, 'event', area('event', ['listen', 'unlisten', 'emit', 'emit_to']));
  member(api, 'image', area('image', ['new', 'from_bytes', 'from_path', 'rgba', 'size']));
  member(api, 'menu', area('menu', ['new', 'append', 'popup', 'set_as_app_menu', 'set_as_window_menu']));
  member(api, 'path', area('path', ['resolve_directory', 'resolve', 'normalize', 'join', 'dirname', 'basename']));
  member(api, 'resources', area('resources', ['close']));
  member(api, 'tray', area('tray', ['new', 'set_icon', 'set_tooltip', 'set_visible']));
  member(api, 'webview', area('webview', ['create_webview', 'webview_position', 'webview_size', 'set_webview_focus',
                                          'set_webview_zoom', 'print']));
  member(api, 'window', area('window', ['create', 'close', 'minimize', 'unminimize', 'set_fullscreen',
                                        'is_fullscreen', 'set_focus', 'set_title', 'show', 'hide']));
  define(window, '__pelorantShell', {value: api, writable: false, configurable: false, enumerable: false});
})();
)JS";

// Each transport defines `post(message)`, which sends the message object and returns a promise of the reply's
// text, or of undefined when the shell dropped the call; without the transport the API is not installed.
constexpr std::string_view webkit_transport = R"JS(  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[@CHANNEL@];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
)JS";

// WebView2 has one channel and no reply to a message: a call goes out as JSON text with an id of its own, and
// its reply comes back as a message event whose data is the JSON text {"id", "ok", "value"}. A dropped call gets
// no reply and stays pending.
constexpr std::string_view webview2_transport = R"JS(  var webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  var send = webview.postMessage.bind(webview);
  var listen = webview.addEventListener.bind(webview);
  var eventData = Function.prototype.call.bind(Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data').get);
  var waiting = {__proto__: null};
  var lastId = 0;

  // The runtime's events are MessageEvents; anything else is read plainly.
  function dataOf(event) {
    try {
      return eventData(event);
    } catch (error) {
      return event && event.data;
    }
  }

  // Added before the page's scripts run, and capturing, so that it runs before any listener of the page's.
  listen('message', function (event) {
    var data = dataOf(event);
    if (typeof data !== 'string') return;
    var reply;
    try {
      reply = parse(data);
    } catch (error) {
      return;
    }
    var id = reply !== null && typeof reply === 'object' ? reply.id : undefined;
    if (typeof id !== 'number' || !(id in waiting)) return;
    var resolve = waiting[id];
    delete waiting[id];
    resolve(data);
  }, true);

  function post(message) {
    var id = ++lastId;
    message.id = id;
    var text = stringify(message);
    var sent = new PromiseType(function (resolve) { waiting[id] = resolve; });
    try {
      send(text);
    } catch (error) {
      delete waiting[id];
      throw error;
    }
    return sent;
  }
)JS";

constexpr std::string_view updater_text = R"JS((function () {
  'use strict';
  var shell = window.__pelorantShell;
  if (!shell || !shell.core || typeof shell.core.invoke !== 'function') return;
  if (Object.prototype.hasOwnProperty.call(shell, 'updater')) return;
  var invoke = shell.core.invoke;
  function command(name) {
    return function (options) { return invoke('plugin:updater|' + name, options === undefined ? {} : options); };
  }
  var updater = Object.freeze({
    check: command('check'),
    download: command('download'),
    install: command('install'),
    downloadAndInstall: command('download_and_install')
  });
  Object.defineProperty(shell, 'updater', {value: updater, writable: false, configurable: false, enumerable: true});
})();
)JS";

std::string replace_all(std::string text, std::string_view placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

// A JSON string is a valid JavaScript string literal.
std::string literal(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string page_script_api(std::string_view invoke_key, PageTransport transport) {
    const std::string_view prelude = transport == PageTransport::WebKit ? webkit_transport : webview2_transport;
    std::string text = replace_all(std::string(api_text), "@TRANSPORT@", std::string(prelude));
    text = replace_all(std::move(text), "@CHANNEL@", literal(page_call_channel));
    return replace_all(std::move(text), "@KEY@", literal(invoke_key));
}

std::string updater_page_script() { return std::string(updater_text); }

}  // namespace shell
