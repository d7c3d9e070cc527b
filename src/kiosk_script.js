// The kiosk lock's page script, run in every document of the main frame before the page's own scripts. It
// catches the keys of the protected commands, asks for the teacher's password while the lock is on and,
// on server pages, offers an exit bar at the top edge. Everything stays inside this function apart from
// the two globals; the overlays are built with DOM calls and inline styles only, so that a page's
// content-security policy cannot block them.
(function () {
  'use strict';
  if (window.__pelorantKeys) return;
  window.__pelorantKeys = true;

  var FONT = '"Atkinson Hyperlegible", system-ui, sans-serif';
  var HIDDEN = 'translate(-50%, -120%)';
  var box = null;

  function invoke(command, args) {
    return window.__pelorantShell.core.invoke(command, args);
  }

  function make(tag, style, text) {
    var node = document.createElement(tag);
    for (var name in style) node.style[name] = style[name];
    if (text) node.textContent = text;
    return node;
  }

  function button(text, type, background, padding) {
    var node = make('button', {
      font: 'inherit', padding: padding, border: 'none', borderRadius: '8px',
      background: background, color: '#fff', cursor: 'pointer'
    }, text);
    node.type = type;
    return node;
  }

  function closeBox(form) {
    if (box !== form) return;
    form.remove();
    box = null;
  }

  function ask(command) {
    var root = document.documentElement;
    if (box || !root) return;
    var form = make('form', {
      position: 'fixed', top: '0', right: '0', bottom: '0', left: '0',
      display: 'flex', alignItems: 'center', justifyContent: 'center',
      background: 'rgba(42,27,22,.88)', color: '#fff', fontWeight: '700', fontSize: '18px',
      lineHeight: '1.3', fontFamily: FONT, zIndex: '2147483647'
    });
    var card = make('div', {
      background: '#2a1b16', border: '3px solid #c88830', borderRadius: '12px',
      padding: '1.2rem 1.4rem', display: 'grid', gap: '.7rem', width: 'min(92vw, 22rem)'
    });
    var label = make('label', {display: 'grid', gap: '.4rem'}, 'Clave del docente');
    var field = make('input', {
      font: 'inherit', padding: '.6rem', borderRadius: '8px', border: '2px solid #c88830',
      background: '#fff', color: '#000'
    });
    field.type = 'password';
    field.autocomplete = 'off';
    var message = make('div', {color: '#ffb4a8', minHeight: '1.3em'});
    message.setAttribute('role', 'alert');
    var row = make('div', {display: 'flex', gap: '.5rem'});
    var cancel = button('Cancelar', 'button', '#5a4a42', '.55rem .9rem');
    cancel.addEventListener('click', function () { closeBox(form); });
    label.append(field);
    row.append(button('Aceptar', 'submit', '#286a8c', '.55rem .9rem'), cancel);
    card.append(label, message, row);
    form.append(card);
    // Each submit sends the field as typed; answers are handled as they come.
    form.addEventListener('submit', async function (event) {
      event.preventDefault();
      try {
        await invoke(command, {password: field.value});
        closeBox(form);
      } catch (failure) {
        message.textContent = String(failure);
        field.value = '';
        field.focus();
      }
    });
    box = form;
    root.append(form);
    field.focus();
  }

  async function pelorantAsk(command) {
    var locked = true;
    try {
      locked = await invoke('kiosk_active', {});
    } catch (failure) {
      // Unknown counts as locked: the password then decides.
    }
    if (locked) {
      ask(command);
      return;
    }
    try {
      await invoke(command, {password: null});
    } catch (failure) {
      // Nothing to show without the box.
    }
  }
  window.__pelorantAsk = pelorantAsk;

  // What is typed into the open box reaches the field and nothing else; its default action stays.
  function guardBox(event) {
    var target = event.target;
    if (!box || !(target instanceof Node) || !box.contains(target)) return;
    event.stopImmediatePropagation();
    if (event.type === 'keydown' && event.key === 'Escape') closeBox(box);
  }
  window.addEventListener('keydown', guardBox, true);
  window.addEventListener('keypress', guardBox, true);
  window.addEventListener('keyup', guardBox, true);

  // Physical key codes, so that the keys sit in the same place on every layout; the first match decides.
  var SHORTCUTS = [
    [function (e) { return e.ctrlKey && e.shiftKey && e.code === 'KeyQ'; }, 'quit_app'],
    [function (e) { return e.altKey && e.code === 'F4'; }, 'quit_app'],
    [function (e) { return e.ctrlKey && e.shiftKey && e.code === 'KeyS'; }, 'change_server'],
    [function (e) { return e.code === 'F11'; }, 'toggle_fullscreen']
  ];
  window.addEventListener('keydown', function (event) {
    for (var i = 0; i < SHORTCUTS.length; i++) {
      if (!SHORTCUTS[i][0](event)) continue;
      event.preventDefault();
      event.stopImmediatePropagation();
      pelorantAsk(SHORTCUTS[i][1]);
      return;
    }
  }, true);

  function makeBar() {
    // The local screen has its own quit button, and a frame is not the page the pupil sees.
    if (window.top !== window || location.hostname === 'pelorant.invalid' ||
        document.getElementById('pelorant-bar')) return;
    var host = make('div', {
      position: 'fixed', top: '0', left: '0', width: '100%', height: '0',
      zIndex: '2147483646', pointerEvents: 'none'
    });
    host.id = 'pelorant-bar';
    var shadow = host.attachShadow({mode: 'closed'});
    var zone = make('div', {
      position: 'fixed', top: '0', left: '0', width: '100%', height: '6px', pointerEvents: 'auto'
    });
    var panel = make('div', {
      position: 'fixed', top: '0', left: '50%', transform: HIDDEN, transition: 'transform .18s ease',
      display: 'flex', flexWrap: 'wrap', gap: '.5rem', alignItems: 'center', justifyContent: 'center',
      maxWidth: '96vw', padding: '.5rem .8rem', background: '#2a1b16', color: '#fff',
      border: '2px solid #c88830', borderTop: 'none', borderRadius: '0 0 12px 12px',
      fontWeight: '700', fontSize: '15px', lineHeight: '1.2', fontFamily: FONT,
      boxShadow: '0 6px 18px rgba(0,0,0,.45)', pointerEvents: 'auto'
    });
    var hint = make('span', {display: 'none', fontWeight: '400', opacity: '.85'},
      'Para cerrar, acerca el mouse al borde de arriba.');
    panel.append(hint);
    [['Cerrar Pelorant', 'quit_app', '#a93a22'], ['Pantalla completa', 'toggle_fullscreen', '#5a4a42']]
      .forEach(function (item) {
        var node = button(item[0], 'button', item[2], '.5rem .9rem');
        node.addEventListener('click', function () { pelorantAsk(item[1]); });
        panel.append(node);
      });
    var timer = null;
    function show() {
      clearTimeout(timer);
      timer = null;
      panel.style.transform = 'translate(-50%, 0)';
    }
    function hide() {
      clearTimeout(timer);
      timer = setTimeout(function () {
        timer = null;
        panel.style.transform = HIDDEN;
        hint.style.display = 'none';
      }, 700);
    }
    zone.addEventListener('pointerenter', show);
    zone.addEventListener('pointermove', show);
    panel.addEventListener('pointerenter', show);
    panel.addEventListener('focusin', show);
    panel.addEventListener('pointerleave', hide);
    shadow.append(zone, panel);
    document.documentElement.append(host);
    // The first page of each server origin shows the bar once, with its hint.
    try {
      if (sessionStorage.getItem('pelorant.barra') === null) {
        sessionStorage.setItem('pelorant.barra', '1');
        hint.style.display = 'inline';
        show();
        setTimeout(hide, 4500);
      }
    } catch (failure) {
      // Without session storage the bar stays hidden until the pointer reaches the edge.
    }
  }

  if (document.documentElement) {
    makeBar();
  } else {
    document.addEventListener('DOMContentLoaded', makeBar);
  }
})();
