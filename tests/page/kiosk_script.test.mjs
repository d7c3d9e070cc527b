// The kiosk script in headless Chromium, behind the shell's real page-script API and a scripted fake of the
// web view's message handler that the API posts to. Pages come from routes, so that their headers (a
// content-security policy) apply and their hosts are server hosts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser } from './browser.mjs';

const script = readFileSync(new URL('../../src/kiosk_script.js', import.meta.url), 'utf8');
// The API as the shell gives it to every page, with a key of the test's.
const api = readFileSync(new URL('../../shell/page_scripts.cpp', import.meta.url), 'utf8')
  .match(/api_text = R"JS\(([\s\S]*?)\)JS";/)[1]
  .replace('@CHANNEL@', '"pelorantShell"')
  .replace('@KEY@', '"clave-de-llamada"');
const hostilePage = readFileSync(new URL('../fixtures/hostile_page.html', import.meta.url), 'utf8');

const ownPage = `<!doctype html><html><head><title>aula</title></head><body>
<button id="top" style="position:fixed;top:0;left:0;width:100%;height:40px">arriba</button>
<input id="own" style="margin-top:60px">
<script>
  window.__pageEvents = [];
  for (const type of ['keydown', 'keypress', 'keyup']) {
    window.addEventListener(type, (event) => __pageEvents.push(type + ':' + event.key), true);
  }
  document.getElementById('top').addEventListener('click', () => __pageEvents.push('click:top'));
</script></body></html>`;

const pages = {
  '/': { body: ownPage },
  '/dos.html': { body: ownPage },
  '/index.html': { body: ownPage },
  '/hostil.html': { body: hostilePage },
  '/marco.html': { body: '<!doctype html><iframe src="/" width="400" height="300"></iframe>' },
  // Forbids inline style sheets and style attributes, and every script of the page's own.
  '/estricta.html': {
    body: '<!doctype html><p id="probe" style="color: rgb(255, 0, 0)">x</p>',
    headers: { 'Content-Security-Policy': "default-src 'none'; style-src 'self'" },
  },
};

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
});

// A fake of the web view's message handler. Each rule answers one command: {ok: value}, {fail: value},
// {pending: true}, or {password: text}, which passes that text and fails any other with "Clave incorrecta";
// `delay` is in milliseconds of the page's clock. Calls and the window's key listeners are recorded; shadow
// roots are kept so that tests can look into the closed ones of the box and the bar. Everything it uses is
// taken before any page script runs, so that a hostile page cannot reach the test's own records either.
function fakeShell(rules) {
  const apply = Reflect.apply;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const PromiseType = Promise;
  const later = setTimeout;
  const isArray = Array.isArray;
  const keys = Object.keys;
  const join = Array.prototype.join;
  const map = Array.prototype.map;
  const value = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').get;
  const calls = [];
  const roots = [];
  const attach = Element.prototype.attachShadow;
  Element.prototype.attachShadow = function (init) {
    const root = apply(attach, this, [init]);
    roots[roots.length] = { root, mode: init.mode, host: this };
    return root;
  };
  const keyListeners = [];
  const listen = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    if (this === window && /^key/.test(type)) {
      keyListeners[keyListeners.length] = type + (options === true ? ':capture' : '');
    }
    return apply(listen, this, [type, listener, options]);
  };
  const test = {
    calls,
    roots,
    keyListeners,
    globalsBefore: [],
    valueOf: (field) => apply(value, field, []),
    // JSON text of plain data, without consulting anything a page may add to the prototypes (the browser's own
    // hand-over of results to the test would call a page's Object.prototype.toJSON).
    json: function json(data) {
      if (data === null || typeof data !== 'object') return stringify(data === undefined ? null : data);
      if (isArray(data)) return '[' + apply(join, apply(map, data, [json]), [',']) + ']';
      return '{' + apply(join, apply(map, keys(data), [(key) => stringify(key) + ':' + json(data[key])]), [',']) + '}';
    },
    rootOf: (host) => roots.find((entry) => entry.host === host),
    // The password box's host: the root element's child that is not the exit bar's.
    boxHosts: () =>
      [...document.documentElement.children].filter((node) => node.tagName === 'DIV' && node.id !== 'pelorant-bar'),
  };
  Object.defineProperty(window, '__test', { value: test });
  const postMessage = (message) => {
    const command = message.cmd;
    const args = parse(message.args);
    calls[calls.length] = { command, args };
    const rule = rules[command] || { ok: null };
    return new PromiseType((resolve) => {
      const reply = (ok, value) => resolve(stringify({ __proto__: null, ok, value }));
      const answer = () => {
        if (rule.pending) return;
        if ('password' in rule) {
          if (args && args.password === rule.password) reply(true, null);
          else reply(false, 'Clave incorrecta');
        } else if ('fail' in rule) {
          reply(false, rule.fail);
        } else {
          reply(true, rule.ok);
        }
      };
      if (rule.delay) later(answer, rule.delay);
      else answer();
    });
  };
  window.webkit = { messageHandlers: { pelorantShell: { postMessage } } };
}

async function open({ rules = {}, url = 'http://aula.test/', runs = 1 } = {}) {
  const context = await browser.newContext();
  await context.route(/^http:\/\/(aula|otra)\.test\/|^http:\/\/pelorant\.invalid\//, (route) => {
    const found = pages[new URL(route.request().url()).pathname];
    if (!found) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({ contentType: 'text/html', body: found.body, headers: found.headers || {} });
  });
  const page = await context.newPage();
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  await page.addInitScript(fakeShell, rules);
  await page.addInitScript({ content: api });
  await page.addInitScript(() => (__test.globalsBefore = Object.getOwnPropertyNames(window)));
  for (let i = 0; i < runs; i++) await page.addInitScript({ content: script });
  // What the kiosk script registered, before the page's own scripts add theirs.
  await page.addInitScript(() => (__test.ownKeyListeners = __test.keyListeners.slice()));
  await page.goto(url);
  return page;
}

async function settle(page) {
  await page.clock.runFor(1);
}

const calls = async (page) => JSON.parse(await page.evaluate(() => __test.json(__test.calls)));
const pageEvents = (page) => page.evaluate(() => __pageEvents);

// The open box, as the user sees it, read inside its closed shadow root.
function box(page) {
  return page.evaluate(() => {
    const hosts = __test.boxHosts();
    if (hosts.length === 0) return null;
    const { root, mode } = __test.rootOf(hosts[0]);
    const form = root.querySelector('form');
    const field = form.querySelector('input');
    const focused = root.activeElement;
    return {
      count: hosts.length,
      mode,
      shadowVisible: hosts[0].shadowRoot !== null,
      text: form.innerText,
      message: form.querySelector('[role="alert"]').textContent,
      field: __test.valueOf(field),
      focused: document.activeElement === hosts[0] && focused === field,
      focus: focused && (focused === field ? 'field' : focused.textContent || focused.tagName),
    };
  });
}

// The centre of the box's button with this text. Locators do not reach into closed shadow roots, so the tests
// click by position.
function boxButton(page, text) {
  return page.evaluate((text) => {
    const { root } = __test.rootOf(__test.boxHosts()[0]);
    const rect = [...root.querySelectorAll('button')].find((node) => node.textContent === text).getBoundingClientRect();
    return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
  }, text);
}

async function clickBoxButton(page, text) {
  const centre = await boxButton(page, text);
  await page.mouse.click(centre.x, centre.y);
}

// The exit bar's state, read inside its closed shadow root.
function bar(page) {
  return page.evaluate(() => {
    const hosts = document.querySelectorAll('#pelorant-bar');
    const entry = __test.rootOf(hosts[0]);
    if (hosts.length === 0 || !entry) return { count: hosts.length };
    const panel = entry.root.children[1];
    const transform = panel.style.transform;
    return {
      count: hosts.length,
      mode: entry.mode,
      shadowVisible: hosts[0].shadowRoot !== null,
      parent: hosts[0].parentElement.tagName,
      shown: transform === 'translate(-50%, 0px)',
      hidden: transform === 'translate(-50%, -120%)',
      hint: panel.children[0].style.display,
      stored: sessionStorage.getItem('pelorant.barra'),
    };
  });
}

// The centre of the panel, or of its button with this text, once the panel has stopped sliding.
async function panelCentre(page, text = null) {
  return page.evaluate(async (text) => {
    const panel = __test.rootOf(document.getElementById('pelorant-bar')).root.children[1];
    await Promise.all(panel.getAnimations().map((animation) => animation.finished));
    const target = text ? [...panel.children].find((node) => node.textContent === text) : panel;
    const rect = target.getBoundingClientRect();
    return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
  }, text);
}

test('a second run in the same page does nothing, and only the two globals reach the page', async () => {
  const page = await open({ runs: 2 });
  await page.keyboard.press('Control+Shift+KeyQ');
  await settle(page);
  assert.deepEqual(await calls(page), [
    { command: 'kiosk_active', args: {} },
    { command: 'quit_app', args: { password: null } },
  ]);
  assert.equal((await bar(page)).count, 1);
  assert.equal(await page.evaluate(() => __test.roots.length), 1);
  assert.deepEqual(
    await page.evaluate(() => __test.ownKeyListeners),
    ['keydown:capture', 'keypress:capture', 'keyup:capture', 'keydown:capture'],
    'one set: the box listeners first, then the shortcut listener',
  );

  const once = await open();
  const added = await once.evaluate(() =>
    Object.getOwnPropertyNames(window).filter((name) => !__test.globalsBefore.includes(name) && name !== '__pageEvents'),
  );
  assert.deepEqual(added.sort(), ['__pelorantAsk', '__pelorantKeys']);
  assert.equal(await once.evaluate(() => window.__pelorantKeys), true);
  await page.context().close();
  await once.context().close();
});

const shortcuts = [
  { keys: 'Control+Shift+KeyQ', command: 'quit_app' },
  { keys: 'Alt+F4', command: 'quit_app' },
  { keys: 'Control+Shift+KeyS', command: 'change_server' },
  { keys: 'F11', command: 'toggle_fullscreen' },
  { keys: 'Shift+F11', command: 'toggle_fullscreen', reason: 'F11 with any modifier' },
  { keys: 'Control+Alt+Shift+KeyQ', command: 'quit_app', reason: 'further modifiers do not matter' },
  { keys: 'Control+Alt+F4', command: 'quit_app', reason: 'further modifiers do not matter' },
  { keys: 'Control+KeyQ', command: null, reason: 'Shift missing' },
  { keys: 'Shift+KeyS', command: null, reason: 'Control missing' },
  { keys: 'F4', command: null, reason: 'Alt missing' },
];

test('each shortcut with the lock off asks for its command at once, without a box; the page sees nothing', async () => {
  const page = await open({ rules: { kiosk_active: { ok: false } } });
  for (const { keys, command, reason } of shortcuts) {
    await page.evaluate(() => {
      __test.calls.length = 0;
      __pageEvents.length = 0;
    });
    await page.keyboard.press(keys);
    await settle(page);
    const expected = command
      ? [{ command: 'kiosk_active', args: {} }, { command, args: { password: null } }]
      : [];
    assert.deepEqual(await calls(page), expected, `${keys} ${reason || ''}`);
    const keydowns = (await pageEvents(page)).filter((event) => /^keydown:(?!Control|Shift|Alt)/.test(event));
    assert.equal(keydowns.length, command ? 0 : 1, `${keys}: only keys that are no shortcut reach the page`);
    assert.equal(await box(page), null, keys);
  }
  await page.context().close();
});

test('keys are matched by their physical place, not by the character they give', async () => {
  const page = await open({ rules: { kiosk_active: { ok: false } } });
  const cancelled = await page.evaluate(() => {
    const send = (code, key) =>
      !window.dispatchEvent(
        new KeyboardEvent('keydown', { code, key, ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true }),
      );
    // An AZERTY keyboard gives "a" at the place of Q, and "q" at the place of A.
    return [send('KeyQ', 'a'), send('KeyA', 'q')];
  });
  await settle(page);
  assert.deepEqual(cancelled, [true, false]);
  assert.deepEqual(
    (await calls(page)).map((call) => call.command),
    ['kiosk_active', 'quit_app'],
  );
  await page.context().close();
});

test('each shortcut with the lock on opens the password box for its command', async () => {
  for (const { keys, command } of shortcuts.filter((row) => row.command && !row.reason)) {
    const page = await open({ rules: { kiosk_active: { ok: true }, [command]: { password: 'clave' } } });
    await page.keyboard.press(keys);
    await settle(page);
    assert.deepEqual(await calls(page), [{ command: 'kiosk_active', args: {} }], keys);
    const shown = await box(page);
    assert.ok(shown, keys);
    assert.match(shown.text, /Clave del docente/);
    assert.match(shown.text, /Aceptar/);
    assert.match(shown.text, /Cancelar/);
    assert.equal(shown.focused, true, 'the field has the focus');
    await page.keyboard.type('clave');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepEqual((await calls(page))[1], { command, args: { password: 'clave' } }, keys);
    assert.equal(await box(page), null, 'a passed command closes the box');
    await page.context().close();
  }
});

test('a failing kiosk_active counts as locked', async () => {
  const page = await open({ rules: { kiosk_active: { fail: 'sin respuesta' } } });
  await page.keyboard.press('F11');
  await settle(page);
  assert.ok(await box(page));
  await page.context().close();
});

test('a failing command with the lock off shows nothing', async () => {
  const page = await open({ rules: { kiosk_active: { ok: false }, quit_app: { fail: 'no' } } });
  await page.evaluate(() => window.__pelorantAsk('quit_app'));
  assert.equal(await box(page), null);
  assert.equal(await page.evaluate(() => document.body.innerText.includes('no')), false);
  await page.context().close();
});

test('what is typed inside the open box reaches only the field, shortcuts included', async () => {
  const page = await open({ rules: { kiosk_active: { ok: true }, quit_app: { pending: true } } });
  await page.keyboard.press('Control+Shift+KeyQ');
  await settle(page);
  await page.evaluate(() => (__pageEvents.length = 0));
  await page.keyboard.type('a b');
  await page.keyboard.press('Control+Shift+KeyS');
  await page.keyboard.press('F11');
  await page.keyboard.press('Alt+F4');
  await settle(page);
  assert.deepEqual(await pageEvents(page), [], 'the page sees no key');
  assert.deepEqual(
    (await calls(page)).map((call) => call.command),
    ['kiosk_active'],
    'no shortcut is taken',
  );
  assert.equal((await box(page)).field, 'a b', 'typing works in the field');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.deepEqual((await calls(page))[1], { command: 'quit_app', args: { password: 'a b' } });
  await page.context().close();
});

test('keys aimed outside the open box are shortcuts, Escape there leaves it open, and it keeps its first command',
  async () => {
    const page = await open({
      rules: { kiosk_active: { ok: true }, quit_app: { password: 'clave' }, change_server: { password: 'clave' } },
    });
    await page.keyboard.press('Control+Shift+KeyQ');
    await settle(page);
    // The focus cannot leave the open box, so the keys are sent to the page's own field.
    const cancelled = await page.evaluate(() => {
      const own = document.getElementById('own');
      const send = (init) =>
        !own.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, composed: true, ...init }));
      return [send({ code: 'KeyS', key: 'S', ctrlKey: true, shiftKey: true }), send({ code: 'Escape', key: 'Escape' })];
    });
    await settle(page);
    assert.deepEqual(cancelled, [true, false]);
    assert.deepEqual(
      (await calls(page)).map((call) => call.command),
      ['kiosk_active', 'kiosk_active'],
    );
    assert.equal((await box(page)).count, 1, 'Escape outside the box leaves it open');
    await page.keyboard.type('clave');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepEqual((await calls(page))[2], { command: 'quit_app', args: { password: 'clave' } });
    await page.context().close();
  });

test('the focus stays in the open box: Tab and Shift+Tab go round it, and focus taken away comes back', async () => {
  const page = await open({ rules: { kiosk_active: { ok: true } } });
  await page.clock.runFor(5200);
  await page.keyboard.press('F11');
  await settle(page);
  const seen = [];
  for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    seen.push((await box(page)).focus);
  }
  assert.deepEqual(seen, ['Aceptar', 'Cancelar', 'field', 'Cancelar', 'Aceptar', 'field']);
  assert.equal((await bar(page)).hidden, true, 'the exit bar under the box is never reached');
  assert.deepEqual(await pageEvents(page), [], 'the page sees no Tab');

  for (const move of [
    () => document.getElementById('own').focus(),
    () => document.activeElement.blur(),
    () => document.getElementById('top').focus(),
  ]) {
    await page.evaluate(move);
    assert.equal((await box(page)).focused, true, `${move}: the field has the focus again`);
  }
  const centre = await boxButton(page, 'Aceptar');
  await page.mouse.click(centre.x, 20);
  await page.keyboard.press('Tab');
  assert.equal((await box(page)).focus, 'field', 'after a click on the overlay Tab still goes round the box');
  await page.keyboard.type('ab');
  assert.equal((await box(page)).field, 'ab');
  assert.deepEqual(await pageEvents(page), []);
  await page.context().close();
});

test('Escape inside the box and Cancelar close it', async () => {
  const page = await open({ rules: { kiosk_active: { ok: true } } });
  await page.keyboard.press('F11');
  await settle(page);
  await page.keyboard.press('Escape');
  assert.equal(await box(page), null);
  assert.ok(!(await pageEvents(page)).includes('keydown:Escape'), 'the page does not see Escape either');
  await page.keyboard.press('F11');
  await settle(page);
  await clickBoxButton(page, 'Cancelar');
  assert.equal(await box(page), null);
  assert.equal(
    (await calls(page)).filter((call) => call.command === 'toggle_fullscreen').length,
    0,
    'closing sends nothing',
  );
  await page.context().close();
});

test('a wrong password shows the failure after the wait, empties the field and keeps the focus there', async () => {
  const page = await open({ rules: { kiosk_active: { ok: true }, quit_app: { password: ' clave ', delay: 1000 } } });
  await page.keyboard.press('Control+Shift+KeyQ');
  await settle(page);
  await page.keyboard.type('mala');
  await clickBoxButton(page, 'Aceptar');
  await page.clock.runFor(999);
  assert.equal((await box(page)).message, '', 'nothing before the answer');
  await page.clock.runFor(1);
  const shown = await box(page);
  assert.equal(shown.message, 'Clave incorrecta');
  assert.equal(shown.field, '');
  assert.equal(shown.focused, true);

  await page.keyboard.press('Enter');
  await page.clock.runFor(1000);
  await page.keyboard.type(' clave ');
  await page.keyboard.press('Enter');
  await page.clock.runFor(1000);
  assert.deepEqual(
    (await calls(page)).slice(1).map((call) => call.args.password),
    ['mala', '', ' clave '],
    'an empty field sends the empty text; the text goes as typed',
  );
  assert.equal(await box(page), null);
  await page.context().close();
});

test('the exit bar shows itself with its hint once per origin, then hides', async () => {
  const page = await open();
  let state = await bar(page);
  assert.equal(state.count, 1);
  assert.equal(state.mode, 'closed');
  assert.equal(state.shadowVisible, false);
  assert.equal(state.parent, 'HTML');
  assert.equal(state.shown, true);
  assert.equal(state.hint, 'inline');
  assert.equal(state.stored, '1');
  await page.clock.runFor(4499 + 700);
  assert.equal((await bar(page)).shown, true, 'still shown just before the end');
  await page.clock.runFor(1);
  state = await bar(page);
  assert.equal(state.hidden, true);
  assert.equal(state.hint, 'none');

  await page.goto('http://aula.test/dos.html');
  state = await bar(page);
  assert.equal(state.hidden, true, 'a second page of the same server keeps the bar hidden');
  assert.equal(state.hint, 'none');

  await page.goto('http://otra.test/');
  state = await bar(page);
  assert.equal(state.shown, true, 'another origin gets its own first display');
  assert.equal(state.hint, 'inline');
  await page.context().close();
});

test('the first display hides even with the pointer on the panel, unless a show comes after', async () => {
  const page = await open();
  const centre = await panelCentre(page);
  await page.mouse.move(centre.x, centre.y);
  await page.clock.runFor(4500 + 700);
  assert.equal((await bar(page)).hidden, true);
  await page.context().close();
});

test('the bar shows at the top edge and hides 700 ms after the pointer leaves it', async () => {
  const page = await open();
  await page.clock.runFor(5200);
  assert.equal((await bar(page)).hidden, true);

  await page.mouse.move(300, 300);
  await page.mouse.move(300, 2);
  await settle(page);
  assert.equal((await bar(page)).shown, true, 'the pointer in the top 6 pixels shows it');
  assert.equal((await bar(page)).hint, 'none', 'the hint comes only with the first display');

  const centre = await panelCentre(page);
  await page.mouse.move(centre.x, centre.y);
  await page.mouse.move(centre.x, 300);
  await page.clock.runFor(699);
  assert.equal((await bar(page)).shown, true);
  await page.mouse.move(centre.x, centre.y);
  await page.clock.runFor(100);
  assert.equal((await bar(page)).shown, true, 'coming back within 700 ms keeps it');
  await page.mouse.move(centre.x, 300);
  await page.clock.runFor(700);
  assert.equal((await bar(page)).hidden, true);
  await page.context().close();
});

test('tabbing into the bar shows it until the pointer has entered and left it', async () => {
  const page = await open();
  await page.clock.runFor(5200);
  await page.focus('#own');
  await page.keyboard.press('Tab');
  await settle(page);
  assert.equal((await bar(page)).shown, true);
  await page.clock.runFor(5000);
  assert.equal((await bar(page)).shown, true, 'nothing but the pointer hides it');
  const centre = await panelCentre(page);
  await page.mouse.move(centre.x, centre.y);
  await page.mouse.move(centre.x, 300);
  await page.clock.runFor(700);
  assert.equal((await bar(page)).hidden, true);
  await page.context().close();
});

test('the top 6 pixels take the clicks; the bar buttons ask for their commands', async () => {
  const page = await open({ rules: { kiosk_active: { ok: false } } });
  await page.clock.runFor(5200);
  await page.mouse.click(5, 3);
  assert.deepEqual(await pageEvents(page), [], 'the page button under the zone gets no click');
  await page.mouse.click(5, 20);
  assert.deepEqual(await pageEvents(page), ['click:top'], 'below the zone the page is reached');

  await page.mouse.move(300, 2);
  for (const text of ['Cerrar Pelorant', 'Pantalla completa']) {
    const centre = await panelCentre(page, text);
    await page.mouse.click(centre.x, centre.y);
  }
  await settle(page);
  assert.deepEqual(
    (await calls(page)).filter((call) => call.command !== 'kiosk_active'),
    [
      { command: 'quit_app', args: { password: null } },
      { command: 'toggle_fullscreen', args: { password: null } },
    ],
  );
  await page.context().close();
});

test('no bar on the local screen or in frames; the keys work there too', async () => {
  const local = await open({ url: 'http://pelorant.invalid/index.html', rules: { kiosk_active: { ok: false } } });
  assert.equal((await bar(local)).count, 0);
  await local.keyboard.press('Control+Shift+KeyS');
  await settle(local);
  assert.deepEqual((await calls(local))[1], { command: 'change_server', args: { password: null } });
  await local.context().close();

  const framed = await open({ url: 'http://aula.test/marco.html' });
  const inner = framed.frames().find((frame) => frame !== framed.mainFrame());
  await inner.waitForLoadState('domcontentloaded');
  assert.equal(await inner.evaluate(() => document.querySelectorAll('#pelorant-bar').length), 0);
  assert.equal(await inner.evaluate(() => window.__pelorantKeys), true);
  assert.equal((await bar(framed)).count, 1, 'the top page has its bar');
  await framed.context().close();
});

test('a page that forbids inline style sheets still shows the box over the bar', async () => {
  const page = await open({ url: 'http://aula.test/estricta.html', rules: { kiosk_active: { ok: true } } });
  const probe = await page.evaluate(() => getComputedStyle(document.getElementById('probe')).color);
  assert.notEqual(probe, 'rgb(255, 0, 0)', 'the policy is in force');
  assert.equal((await bar(page)).shown, true);
  await page.keyboard.press('Control+Shift+KeyQ');
  await settle(page);
  const styles = await page.evaluate(() => {
    const boxHost = __test.boxHosts()[0];
    const form = __test.rootOf(boxHost).root.querySelector('form');
    const host = document.getElementById('pelorant-bar');
    const panel = __test.rootOf(host).root.children[1];
    const look = (node) => {
      const style = getComputedStyle(node);
      return { position: style.position, zIndex: style.zIndex, background: style.backgroundColor };
    };
    const rect = panel.getBoundingClientRect();
    return {
      form: look(form),
      host: look(host),
      panel: look(panel),
      field: getComputedStyle(form.querySelector('input')).borderTopColor,
      atPanel: document.elementFromPoint(rect.x + rect.width / 2, rect.y + rect.height / 2) === boxHost,
    };
  });
  assert.deepEqual(styles.form, { position: 'fixed', zIndex: '2147483647', background: 'rgba(42, 27, 22, 0.88)' });
  assert.deepEqual(styles.host, { position: 'fixed', zIndex: '2147483646', background: 'rgba(0, 0, 0, 0)' });
  assert.deepEqual(styles.panel, { position: 'fixed', zIndex: 'auto', background: 'rgb(42, 27, 22)' });
  assert.equal(styles.field, 'rgb(200, 136, 48)');
  assert.equal(styles.atPanel, true, 'the box covers the bar');
  await page.context().close();
});

// What the hostile page (tests/fixtures/hostile_page.html) caught, and whether its tricks were all in place.
const hostile = async (page) =>
  JSON.parse(
    await page.evaluate(() => {
      __hostile.sweep();
      const { caught, armed, askReplaced, fakeAsks } = __hostile;
      return __test.json({ caught, armed, askReplaced, fakeAsks });
    }),
  );

test('on a hostile page nothing typed into the box reaches the page, and the box, the bar and the keys work',
  async () => {
    const page = await open({
      url: 'http://aula.test/hostil.html',
      rules: {
        kiosk_active: { ok: true },
        quit_app: { password: 'clave', delay: 1000 },
        toggle_fullscreen: { password: 'clave' },
      },
    });
    assert.deepEqual(await hostile(page), { caught: [], armed: true, askReplaced: false, fakeAsks: 0 });

    await page.keyboard.press('Control+Shift+KeyQ');
    await settle(page);
    let shown = await box(page);
    assert.equal(shown.mode, 'closed');
    assert.equal(shown.shadowVisible, false);
    assert.equal(shown.focused, true, 'the page could not pull the focus out of the box');
    await page.keyboard.press('Tab');
    assert.equal((await box(page)).focus, 'Aceptar', 'Tab stays in the box');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.type('mala');
    await page.keyboard.press('Enter');
    await page.clock.runFor(1000);
    shown = await box(page);
    assert.equal(shown.message, 'Clave incorrecta');
    assert.equal(shown.field, '');
    assert.equal(shown.focused, true);
    await page.keyboard.type('clave');
    await page.keyboard.press('Enter');
    await page.clock.runFor(1000);
    assert.equal(await box(page), null, 'the right password closes the box');
    assert.deepEqual(
      (await calls(page)).filter((call) => call.command === 'quit_app').map((call) => call.args),
      [{ password: 'mala' }, { password: 'clave' }],
      'the field went to the shell as typed',
    );

    await page.clock.runFor(5200);
    await page.mouse.move(300, 2);
    await settle(page);
    assert.equal((await bar(page)).shown, true, 'the exit bar still shows at the top edge');
    const centre = await panelCentre(page, 'Pantalla completa');
    await page.mouse.click(centre.x, centre.y);
    await settle(page);
    await page.keyboard.type('clave');
    await page.keyboard.press('Escape');
    assert.equal(await box(page), null, 'Escape closes the box');
    await page.keyboard.press('F11');
    await settle(page);
    await page.keyboard.type('clave');
    await clickBoxButton(page, 'Aceptar');
    await settle(page);
    assert.equal(await box(page), null);
    assert.deepEqual((await calls(page)).at(-1), { command: 'toggle_fullscreen', args: { password: 'clave' } });

    const { caught } = await hostile(page);
    assert.deepEqual(caught, [], 'the page caught nothing while a box was open');
    await page.context().close();
  });

test('the close guard opens the real box on a page that tried to replace __pelorantAsk', async () => {
  const page = await open({ url: 'http://aula.test/hostil.html', rules: { kiosk_active: { ok: true } } });
  const property = await page.evaluate(() => {
    const { writable, configurable } = Object.getOwnPropertyDescriptor(window, '__pelorantAsk');
    return { writable, configurable };
  });
  assert.deepEqual(property, { writable: false, configurable: false });
  for (let i = 0; i < 2; i++) {
    await page.evaluate("window.__pelorantAsk && window.__pelorantAsk('quit_app')");
    await settle(page);
    assert.equal((await box(page)).count, 1, 'one real box, the second request changes nothing');
  }
  const seen = await hostile(page);
  assert.equal(seen.fakeAsks, 0);
  assert.deepEqual(seen.caught, []);
  await page.context().close();
});

test('a box that the page took out of the document is replaced by a new one at the next request', async () => {
  const page = await open({ url: 'http://aula.test/hostil.html', rules: { kiosk_active: { ok: true } } });
  await page.keyboard.press('F11');
  await settle(page);
  await page.evaluate(() => __test.boxHosts()[0].remove());
  assert.equal(await box(page), null);
  await page.evaluate("window.__pelorantAsk('quit_app')");
  await settle(page);
  const shown = await box(page);
  assert.equal(shown.count, 1);
  assert.equal(shown.focused, true, 'the new field has the focus');
  await page.context().close();
});
