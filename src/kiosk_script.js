// The kiosk lock's page script, run in every document of the main frame before the page's own scripts. It
// defines `__pelorantAsk`, the one way page-side code (the local screen's quit button) asks for a protected
// command.
//
// It holds no secret and guards nothing. The teacher's password is typed only into the client's own native
// prompt above the web view, which the client opens itself for the shortcut keys, the close request and its own
// exit bar, all out of every page's reach; with the lock on, a protected command that a page invokes carries no
// password and only asks the client to open that prompt. A page may rewrite or drop this script's work
// (document.open() erases it): all it can lose is its own way to ask.
(function () {
  'use strict';
  if (window.__pelorantKeys) return;
  window.__pelorantKeys = true;

  // uncurry(f)(self, a, b) is f called on self with a and b, without looking anything up at call time: the page
  // runs after this script and may replace any built-in.
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var define = Object.defineProperty;
  var PromiseType = Promise;
  var then = uncurry(Promise.prototype.then);
  var shell = window.__pelorantShell;
  var shellInvoke = shell && shell.core && shell.core.invoke;

  // With the lock off the command runs; with it on the client answers "Clave incorrecta" and opens its own
  // password prompt for the command. The answer is not needed either way.
  function pelorantAsk(command) {
    return new PromiseType(function (resolve) {
      try {
        var answer = shellInvoke(command, {__proto__: null, password: null});
        // The promise's own `constructor` keeps the page's Promise out of this script's `then`.
        define(answer, 'constructor', {__proto__: null, value: undefined});
        then(answer, function () { resolve(); }, function () { resolve(); });
      } catch (failure) {
        resolve();
      }
    });
  }
  // Fixed, so that the local screen's button always reaches the client.
  define(window, '__pelorantAsk', {value: pelorantAsk, writable: false, configurable: false, enumerable: true});
})();
