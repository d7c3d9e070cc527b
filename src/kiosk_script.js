// The kiosk lock's page script, run in every document of the main frame before the page's own scripts. It
// defines `__pelorantAsk`, the one way page-side code asks for a protected command, and on server pages it
// offers an exit bar at the top edge for users who do not know the keys. The bar is built with DOM calls and
// inline styles only, so that a page's content-security policy cannot block it.
//
// It holds no secret and guards nothing. The teacher's password is typed only into the client's own native
// prompt above the web view, which the client opens itself for the shortcut keys and the close request, out of
// every page's reach; with the lock on, a protected command that a page invokes carries no password and only
// asks the client to open that prompt. A page may rewrite or drop this script's work (document.open() erases
// it): all it can lose is its own exit bar.
(function () {
  'use strict';
  if (window.__pelorantKeys) return;
  window.__pelorantKeys = true;

  // The local screen's scheme and host, those of shell::local_origin_scheme and shell::local_origin_host in the
  // C++ code; a unit test keeps them the same.
  var localScreenScheme = 'pelorant:';
  var localScreenHost = 'pelorant.invalid';

  // uncurry(f)(self, a, b) is f called on self with a and b, without looking anything up at call time: the page
  // runs after this script and may replace any built-in.
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var define = Object.defineProperty;
  var keysOf = Object.keys;
  var describe = Object.getOwnPropertyDescriptor;
  var prototypeOf = Object.getPrototypeOf;
  var PromiseType = Promise;
  var then = uncurry(Promise.prototype.then);
  var later = window.setTimeout.bind(window);
  var cancelLater = window.clearTimeout.bind(window);

  function method(type, name) {
    return uncurry(type.prototype[name]);
  }
  // The getter or setter of a property, wherever on the object's prototype chain it is defined.
  function accessor(object, name, kind) {
    for (var at = object; at !== null; at = prototypeOf(at)) {
      var found = describe(at, name);
      if (found) return uncurry(found[kind]);
    }
  }

  var createElement = method(Document, 'createElement');
  var findById = method(Document, 'getElementById');
  var rootOf = accessor(Document.prototype, 'documentElement', 'get');
  var setAttribute = method(Element, 'setAttribute');
  var attachShadow = method(Element, 'attachShadow');
  var appendChild = method(Node, 'appendChild');
  var setText = accessor(Node.prototype, 'textContent', 'set');
  var styleOf = accessor(HTMLElement.prototype, 'style', 'get');
  var setStyle = method(CSSStyleDeclaration, 'setProperty');
  var listen = method(EventTarget, 'addEventListener');
  var storageOf = accessor(window, 'sessionStorage', 'get');
  var getItem = method(Storage, 'getItem');
  var setItem = method(Storage, 'setItem');
  var shell = window.__pelorantShell;
  var shellInvoke = shell && shell.core && shell.core.invoke;
  var page = location;
  var protocolOf = accessor(page, 'protocol', 'get');
  var hostnameOf = accessor(page, 'hostname', 'get');

  var FONT = '"Atkinson Hyperlegible", system-ui, sans-serif';
  var HIDDEN = 'translate(-50%, -120%)';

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
  // Fixed, so that the exit bar and the local screen's button always reach the client.
  define(window, '__pelorantAsk', {value: pelorantAsk, writable: false, configurable: false, enumerable: true});

  function make(tag, style, text) {
    var node = createElement(document, tag);
    var declaration = styleOf(node);
    var names = keysOf(style);
    for (var i = 0; i < names.length; i++) setStyle(declaration, names[i], style[names[i]]);
    if (text) setText(node, text);
    return node;
  }

  function append(parent) {
    for (var i = 1; i < arguments.length; i++) appendChild(parent, arguments[i]);
  }

  // The local screen has its own quit button: it is the page of the local scheme and host, as the client
  // counts it; the local host name under http is a network page like any other.
  function onLocalScreen() {
    return protocolOf(page) === localScreenScheme && hostnameOf(page) === localScreenHost;
  }

  function makeBar() {
    // A frame is not the page the pupil sees.
    if (window.top !== window || onLocalScreen() || findById(document, 'pelorant-bar')) return;
    var host = make('div', {
      position: 'fixed', top: '0', left: '0', width: '100%', height: '0',
      'z-index': '2147483646', 'pointer-events': 'none'
    });
    setAttribute(host, 'id', 'pelorant-bar');
    var shadow = attachShadow(host, {__proto__: null, mode: 'closed'});
    var zone = make('div', {
      position: 'fixed', top: '0', left: '0', width: '100%', height: '6px', 'pointer-events': 'auto'
    });
    var panel = make('div', {
      position: 'fixed', top: '0', left: '50%', transform: HIDDEN, transition: 'transform .18s ease',
      display: 'flex', 'flex-wrap': 'wrap', gap: '.5rem', 'align-items': 'center', 'justify-content': 'center',
      'max-width': '96vw', padding: '.5rem .8rem', background: '#2a1b16', color: '#fff',
      border: '2px solid #c88830', 'border-top': 'none', 'border-radius': '0 0 12px 12px',
      'font-weight': '700', 'font-size': '15px', 'line-height': '1.2', 'font-family': FONT,
      'box-shadow': '0 6px 18px rgba(0,0,0,.45)', 'pointer-events': 'auto'
    });
    var hint = make('span', {display: 'none', 'font-weight': '400', opacity: '.85'},
      'Para cerrar, acerca el mouse al borde de arriba.');
    append(panel, hint);
    function barButton(text, command, background) {
      var node = make('button', {
        font: 'inherit', padding: '.5rem .9rem', border: 'none', 'border-radius': '8px',
        background: background, color: '#fff', cursor: 'pointer'
      }, text);
      setAttribute(node, 'type', 'button');
      listen(node, 'click', function () { pelorantAsk(command); });
      append(panel, node);
    }
    barButton('Cerrar Pelorant', 'quit_app', '#a93a22');
    barButton('Pantalla completa', 'toggle_fullscreen', '#5a4a42');
    var timer = null;
    function show() {
      cancelLater(timer);
      timer = null;
      setStyle(styleOf(panel), 'transform', 'translate(-50%, 0)');
    }
    function hide() {
      cancelLater(timer);
      timer = later(function () {
        timer = null;
        setStyle(styleOf(panel), 'transform', HIDDEN);
        setStyle(styleOf(hint), 'display', 'none');
      }, 700);
    }
    listen(zone, 'pointerenter', show);
    listen(zone, 'pointermove', show);
    listen(panel, 'pointerenter', show);
    listen(panel, 'focusin', show);
    listen(panel, 'pointerleave', hide);
    append(shadow, zone, panel);
    appendChild(rootOf(document), host);
    // The first page of each server origin shows the bar once, with its hint.
    try {
      var storage = storageOf(window);
      if (getItem(storage, 'pelorant.barra') === null) {
        setItem(storage, 'pelorant.barra', '1');
        setStyle(styleOf(hint), 'display', 'inline');
        show();
        later(hide, 4500);
      }
    } catch (failure) {
      // Without session storage the bar stays hidden until the pointer reaches the edge.
    }
  }

  if (rootOf(document)) {
    makeBar();
  } else {
    // On the window, in the capture phase, registered first: no listener of the page can keep it away.
    listen(window, 'DOMContentLoaded', makeBar, true);
  }
})();
