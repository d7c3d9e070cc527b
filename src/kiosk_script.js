// The kiosk lock's page script, run in every document of the main frame before the page's own scripts. It
// catches the keys of the protected commands, asks for the teacher's password while the lock is on and,
// on server pages, offers an exit bar at the top edge. Everything stays inside this function apart from
// the two globals; the overlays are built with DOM calls and inline styles only, so that a page's
// content-security policy cannot block them.
//
// A server page may be hostile (an injected script), and it runs after this one: it can replace any built-in
// and listen to any event that reaches it. So every built-in used after start-up is taken now and called only
// through these copies, the box lives in a closed shadow root, and while it is open nothing typed into it
// reaches a listener of the page. The password leaves this script only through the shell's invoke.
(function () {
  'use strict';
  if (window.__pelorantKeys) return;
  window.__pelorantKeys = true;

  // The local screen's host, shell::local_origin_host in the C++ code; a unit test keeps the two the same.
  var localScreenHost = 'pelorant.invalid';

  // uncurry(f)(self, a, b) is f called on self with a and b, without looking anything up at call time.
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var define = Object.defineProperty;
  var keysOf = Object.keys;
  var describe = Object.getOwnPropertyDescriptor;
  var prototypeOf = Object.getPrototypeOf;
  var PromiseType = Promise;
  var then = uncurry(Promise.prototype.then);
  var toText = String;
  var later = window.setTimeout.bind(window);
  var cancelLater = window.clearTimeout.bind(window);
  var soon = window.queueMicrotask.bind(window);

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
  var activeIn = accessor(Document.prototype, 'activeElement', 'get');
  var activeInShadow = accessor(ShadowRoot.prototype, 'activeElement', 'get');
  var setAttribute = method(Element, 'setAttribute');
  var attachShadow = method(Element, 'attachShadow');
  var removeNode = method(Element, 'remove');
  var appendChild = method(Node, 'appendChild');
  var isConnected = accessor(Node.prototype, 'isConnected', 'get');
  var setText = accessor(Node.prototype, 'textContent', 'set');
  var styleOf = accessor(HTMLElement.prototype, 'style', 'get');
  var setStyle = method(CSSStyleDeclaration, 'setProperty');
  var focus = method(HTMLElement, 'focus');
  var valueOf = accessor(HTMLInputElement.prototype, 'value', 'get');
  var setValue = accessor(HTMLInputElement.prototype, 'value', 'set');
  var listen = method(EventTarget, 'addEventListener');
  var preventDefault = method(Event, 'preventDefault');
  var stopAll = method(Event, 'stopImmediatePropagation');
  var targetOf = accessor(Event.prototype, 'target', 'get');
  var typeOf = accessor(Event.prototype, 'type', 'get');
  var keyOf = accessor(KeyboardEvent.prototype, 'key', 'get');
  var codeOf = accessor(KeyboardEvent.prototype, 'code', 'get');
  var ctrlOf = accessor(KeyboardEvent.prototype, 'ctrlKey', 'get');
  var shiftOf = accessor(KeyboardEvent.prototype, 'shiftKey', 'get');
  var altOf = accessor(KeyboardEvent.prototype, 'altKey', 'get');
  var storageOf = accessor(window, 'sessionStorage', 'get');
  var getItem = method(Storage, 'getItem');
  var setItem = method(Storage, 'setItem');
  var shell = window.__pelorantShell;
  var shellInvoke = shell && shell.core && shell.core.invoke;

  var FONT = '"Atkinson Hyperlegible", system-ui, sans-serif';
  var HIDDEN = 'translate(-50%, -120%)';
  var box = null;

  // Sends the command and calls `done` or `failed` with its answer. The answer is read with this script's own
  // `then`, and the promise's own `constructor` keeps the page's Promise out of that too. Arguments, like every
  // object handed to a built-in here, have no prototype: nothing the page adds to Object.prototype (a `toJSON`,
  // a getter) is ever consulted when they are read or sent.
  function invoke(command, args, done, failed) {
    try {
      var answer = shellInvoke(command, args);
      define(answer, 'constructor', {__proto__: null, value: undefined});
      then(answer, done, failed);
    } catch (failure) {
      failed(failure);
    }
  }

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

  function button(text, type, background, padding) {
    var node = make('button', {
      font: 'inherit', padding: padding, border: 'none', 'border-radius': '8px',
      background: background, color: '#fff', cursor: 'pointer'
    }, text);
    setAttribute(node, 'type', type);
    return node;
  }

  function closedShadow(host) {
    return attachShadow(host, {__proto__: null, mode: 'closed'});
  }

  function closeBox(open) {
    if (box !== open) return;
    removeNode(open.host);
    box = null;
  }

  function ask(command) {
    var root = rootOf(document);
    // A box whose host the page has taken out of the document can no longer be answered: a new one replaces it.
    if (box && !isConnected(box.host)) box = null;
    if (box || !root) return;
    // The host covers the window; the page sees only this element, never what is inside it.
    var host = make('div', {
      position: 'fixed', top: '0', left: '0', width: '100%', height: '0', 'z-index': '2147483647'
    });
    var shadow = closedShadow(host);
    var form = make('form', {
      position: 'fixed', top: '0', right: '0', bottom: '0', left: '0',
      display: 'flex', 'align-items': 'center', 'justify-content': 'center',
      background: 'rgba(42,27,22,.88)', color: '#fff', 'font-weight': '700', 'font-size': '18px',
      'line-height': '1.3', 'font-family': FONT, 'z-index': '2147483647'
    });
    // A click on the overlay keeps the focus in the box.
    setAttribute(form, 'tabindex', '-1');
    var card = make('div', {
      background: '#2a1b16', border: '3px solid #c88830', 'border-radius': '12px',
      padding: '1.2rem 1.4rem', display: 'grid', gap: '.7rem', width: 'min(92vw, 22rem)'
    });
    var label = make('label', {display: 'grid', gap: '.4rem'}, 'Clave del docente');
    var field = make('input', {
      font: 'inherit', padding: '.6rem', 'border-radius': '8px', border: '2px solid #c88830',
      background: '#fff', color: '#000'
    });
    setAttribute(field, 'type', 'password');
    setAttribute(field, 'autocomplete', 'off');
    var message = make('div', {color: '#ffb4a8', 'min-height': '1.3em'});
    setAttribute(message, 'role', 'alert');
    var row = make('div', {display: 'flex', gap: '.5rem'});
    var accept = button('Aceptar', 'submit', '#286a8c', '.55rem .9rem');
    var cancel = button('Cancelar', 'button', '#5a4a42', '.55rem .9rem');
    var open = {host: host, shadow: shadow, field: field, stops: [field, accept, cancel]};
    listen(cancel, 'click', function () { closeBox(open); });
    append(label, field);
    append(row, accept, cancel);
    append(card, label, message, row);
    append(form, card);
    append(shadow, form);
    // Each submit sends the field as typed; answers are handled as they come.
    listen(form, 'submit', function (event) {
      preventDefault(event);
      invoke(command, {__proto__: null, password: valueOf(field)}, function () {
        closeBox(open);
      }, function (failure) {
        setText(message, toText(failure));
        setValue(field, '');
        focus(field);
      });
    });
    box = open;
    appendChild(root, host);
    focus(field);
  }

  // Tab and Shift+Tab go round the field and the two buttons.
  function moveFocus(open, back) {
    var stops = open.stops;
    var current = activeInShadow(open.shadow);
    var at = back ? 0 : -1;
    for (var i = 0; i < stops.length; i++) {
      if (stops[i] === current) at = i;
    }
    focus(stops[(at + (back ? -1 : 1) + stops.length) % stops.length]);
  }

  function pelorantAsk(command) {
    return new PromiseType(function (resolve) {
      function decide(locked) {
        if (locked) {
          // Answered even when the box cannot be built on this page.
          try {
            ask(command);
          } finally {
            resolve();
          }
          return;
        }
        // Nothing to show without the box.
        invoke(command, {__proto__: null, password: null}, function () { resolve(); }, function () { resolve(); });
      }
      // Unknown counts as locked: the password then decides.
      invoke('kiosk_active', {__proto__: null}, decide, function () { decide(true); });
    });
  }
  // Fixed, so that the close guard's script always reaches the real box.
  define(window, '__pelorantAsk', {value: pelorantAsk, writable: false, configurable: false, enumerable: true});

  // What is typed into the open box reaches the field and nothing else; its default action stays. Events
  // from inside the closed shadow root reach the window with its host as their target.
  function guardBox(event) {
    if (!box || targetOf(event) !== box.host) return;
    stopAll(event);
    if (typeOf(event) !== 'keydown') return;
    var key = keyOf(event);
    if (key === 'Escape') {
      closeBox(box);
    } else if (key === 'Tab') {
      preventDefault(event);
      moveFocus(box, shiftOf(event));
    }
  }
  var guarded = ['keydown', 'keypress', 'keyup', 'beforeinput', 'input', 'textInput', 'compositionstart',
                 'compositionupdate', 'compositionend', 'paste', 'drop'];
  for (var g = 0; g < guarded.length; g++) listen(window, guarded[g], guardBox, true);

  // Physical key codes, so that the keys sit in the same place on every layout; the first match decides.
  var SHORTCUTS = [
    [function (e) { return ctrlOf(e) && shiftOf(e) && codeOf(e) === 'KeyQ'; }, 'quit_app'],
    [function (e) { return altOf(e) && codeOf(e) === 'F4'; }, 'quit_app'],
    [function (e) { return ctrlOf(e) && shiftOf(e) && codeOf(e) === 'KeyS'; }, 'change_server'],
    [function (e) { return codeOf(e) === 'F11'; }, 'toggle_fullscreen']
  ];
  listen(window, 'keydown', function (event) {
    for (var i = 0; i < SHORTCUTS.length; i++) {
      if (!SHORTCUTS[i][0](event)) continue;
      preventDefault(event);
      stopAll(event);
      pelorantAsk(SHORTCUTS[i][1]);
      return;
    }
  }, true);

  // Focus taken out of the open box (by the page, or a blur) goes back to its field once the move is done.
  function keepFocus() {
    if (box && activeIn(document) !== box.host) focus(box.field);
  }
  listen(window, 'focusout', function (event) {
    if (box && targetOf(event) === box.host) soon(keepFocus);
  }, true);

  function makeBar() {
    // The local screen has its own quit button, and a frame is not the page the pupil sees.
    if (window.top !== window || location.hostname === localScreenHost ||
        findById(document, 'pelorant-bar')) return;
    var host = make('div', {
      position: 'fixed', top: '0', left: '0', width: '100%', height: '0',
      'z-index': '2147483646', 'pointer-events': 'none'
    });
    setAttribute(host, 'id', 'pelorant-bar');
    var shadow = closedShadow(host);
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
      var node = button(text, 'button', background, '.5rem .9rem');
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
