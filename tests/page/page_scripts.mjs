// The shell's page scripts as the build makes them (print_page_script_api), and a fake of each web view's
// page-call transport for the page tests to answer the API's calls with.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

export const transports = ['webkit', 'webview2'];

function printed(args) {
  const build = process.env.PELORANT_BUILD_DIR;
  if (!build) throw new Error('PELORANT_BUILD_DIR is not set: run the page tests through ctest');
  return execFileSync(join(build, 'tests', 'print_page_script_api'), args, { encoding: 'utf8' });
}

// The API as the shell gives it to every page, for one transport.
export const pageScriptApi = (key, transport) => printed([key, transport]);
export const updaterPageScript = () => printed(['--updater']);

// Runs in the page, before the API (pass its source into an init script): installs a fake of the transport.
// `handle(message, answer, drop)` gets each call's message object as the shell reads it; `answer(ok, value)`
// replies and `drop()` drops the call, as the shell does with a wrong key, each at most once and at any time.
// Everything it uses is taken before any page script runs. Returns `posted`, the type of each message the API
// posted, and for WebView2 `deliver(data, plain)`, which raises a message event as the runtime does (a plain
// Event with a `data` member when `plain`).
export function fakeTransport(transport, handle) {
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const PromiseType = Promise;
  const posted = [];
  if (transport === 'webkit') {
    // The handler's promise resolves with the reply's text, or with undefined when the call was dropped.
    const postMessage = (message) => {
      posted[posted.length] = typeof message;
      return new PromiseType((resolve) => {
        handle(message, (ok, value) => resolve(stringify({ __proto__: null, ok, value })), () => resolve(undefined));
      });
    };
    window.webkit = { messageHandlers: { pelorantShell: { postMessage } } };
    return { posted };
  }
  const webview = new EventTarget();
  const dispatch = Function.prototype.call.bind(EventTarget.prototype.dispatchEvent);
  const then = Function.prototype.call.bind(PromiseType.prototype.then);
  const define = Object.defineProperty;
  const MessageEventType = MessageEvent;
  const EventType = Event;
  const done = PromiseType.resolve();
  define(done, 'constructor', { value: undefined });
  // The runtime raises its events later, never inside the call that caused them.
  const deliver = (data, plain) => {
    then(done, () => {
      let event;
      if (plain) {
        event = new EventType('message');
        define(event, 'data', { value: data });
      } else {
        event = new MessageEventType('message', { __proto__: null, data });
      }
      dispatch(webview, event);
    });
  };
  // The host reads string messages only, and drops anything else.
  webview.postMessage = (text) => {
    posted[posted.length] = typeof text;
    if (typeof text !== 'string') return;
    const message = parse(text);
    handle(message, (ok, value) => deliver(stringify({ __proto__: null, id: message.id, ok, value })), () => {});
  };
  window.chrome = { webview };
  return { posted, deliver };
}

// An init script that runs `setup(arg, fakeTransport, transport)` in the page.
export function withTransport(setup, arg, transport) {
  return { content: `(${setup})(${JSON.stringify(arg)}, ${fakeTransport}, ${JSON.stringify(transport)});` };
}
