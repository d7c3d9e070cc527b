// Run while the lock is on in every document of every frame before the page's own scripts: the page-opened
// Windows dialogs that the runtime gives no event to refuse (print, the file pickers, a file input's chooser)
// do not open from a page. A page cannot undo it in its own document; what it can still reach (a frame it makes
// before this script ran there) is told in the README.
(function () {
  'use strict';
  if (window.__pelorantNoDialogs) return;
  var define = Object.defineProperty;
  define(window, '__pelorantNoDialogs', {__proto__: null, value: true});
  var reject = Promise.reject.bind(Promise);
  var DOMExceptionType = DOMException;
  function refused() {
    return new DOMExceptionType('Pelorant no abre di\u00e1logos de archivos.', 'NotAllowedError');
  }
  function fixed(target, name, value) {
    define(target, name, {__proto__: null, value: value, writable: false, configurable: false});
  }

  // Printing opens the system's print dialog, and "print to file" a save dialog.
  fixed(window, 'print', function print() {});
  // The File System Access pickers.
  var pickers = ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker'];
  for (var i = 0; i < pickers.length; i++) {
    if (pickers[i] in window) fixed(window, pickers[i], function () { return reject(refused()); });
  }
  // A file input's chooser: its picker method, and its activation by a click of the pupil's or the page's (a
  // label, the keyboard and click() all end in a click on the input).
  var input = HTMLInputElement.prototype;
  var typeOf = Object.getOwnPropertyDescriptor(input, 'type').get;
  var call = Function.prototype.call.bind(Function.prototype.call);
  function isFile(target) {
    return target instanceof HTMLInputElement && call(typeOf, target) === 'file';
  }
  var showPicker = input.showPicker;
  if (typeof showPicker === 'function') {
    fixed(input, 'showPicker', function () {
      if (isFile(this)) throw refused();
      return call(showPicker, this);
    });
  }
  var preventDefault = Event.prototype.preventDefault;
  window.addEventListener('click', function (event) {
    if (isFile(event.target)) call(preventDefault, event);
  }, true);
})();
