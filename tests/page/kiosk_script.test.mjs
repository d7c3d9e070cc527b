// The kiosk script in headless Chromium, behind the shell's real page-script API and a scripted fake of the
// web view's transport that the API posts to; the cases that make calls run over each transport. Pages come
// from routes, so that their headers (a content-security policy) apply and their hosts are server hosts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { pageWithPausedClock, useBrowser } from './browser.mjs';
import { pageScriptApi, transports, withTransport } from './page_scripts.mjs';

const script = readFileSync(new URL('../../src/kiosk_script.js', import.meta.url), 'utf8');
// The API as the shell gives it to every page, with a key of the test's.
const apis = Object.fromEntries(transports.map((name) => [name, pageScriptApi('clave-de-llamada', name)]));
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

const browser = useBrowser();

// A fake of the web view's transport. Each rule answers one command: {ok: value}, {fail: value},
// {pending: true}, or {password: text}, which passes that text and fails any other with "Clave incorrecta";
// `delay` is in milliseconds of the page's clock. Calls and the window's key listeners are recorded; shadow
// roots are kept so that tests can look into the closed one of the bar. Everything it uses is
// taken before any page script runs, so that a hostile page cannot reach the test's own records either.
function fakeShell(rules, fakeTransport, transport) {
  const apply = Reflect.apply;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const later = setTimeout;
  const isArray = Array.isArray;
  const keys = Object.keys;
  const join = Array.prototype.join;
  const map = Array.prototype.map;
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
    // JSON text of plain data, without consulting anything a page may add to the prototypes (the browser's own
    // hand-over of results to the test would call a page's Object.prototype.toJSON).
    json: function json(data) {
      if (data === null || typeof data !== 'object') return stringify(data === undefined ? null : data);
      if (isArray(data)) return '[' + apply(join, apply(map, data, [json]), [',']) + ']';
      return '{' + apply(join, apply(map, keys(data), [(key) => stringify(key) + ':' + json(data[key])]), [',']) + '}';
    },
    rootOf: (host) => roots.find((entry) => entry.host === host),
  };
  Object.defineProperty(window, '__test', { value: test });
  fakeTransport(transport, (message, reply) => {
    const command = message.cmd;
    const args = parse(message.args);
    calls[calls.length] = { command, args };
    const rule = rules[command] || { ok: null };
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
}

async function open({ rules = {}, url = 'http://aula.test/', runs = 1, transport = 'webkit' } = {}) {
  const context = await browser.newContext();
  await context.route(/^http:\/\/(aula|otra)\.test\/|^http:\/\/pelorant\.invalid\//, (route) => {
    const found = pages[new URL(route.request().url()).pathname];
    if (!found) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({ contentType: 'text/html', body: found.body, headers: found.headers || {} });
  });
  const page = await pageWithPausedClock(context, { start: 0, pausedAt: 1000 });
  await page.addInitScript(withTransport(fakeShell, rules, transport));
  await page.addInitScript({ content: apis[transport] });
  await page.addInitScript(() => (__test.globalsBefore = Object.getOwnPropertyNames(window)));
  for (let i = 0; i < runs; i++) await page.addInitScript({ content: script });
  // What the kiosk script registered, before the page's own scripts add theirs.
  await page.addInitScript(() => (__test.ownKeyListeners = __test.keyListeners.slice()));
  await page.goto(url);
  return page;
}

// A case that makes calls, once over each transport.
function testOverTransports(name, run) {
  for (const transport of transports) test(`${name} (${transport})`, () => run(transport));
}

async function settle(page) {
  await page.clock.runFor(1);
}

const calls = async (page) => JSON.parse(await page.evaluate(() => __test.json(__test.calls)));
const pageEvents = (page) => page.evaluate(() => __pageEvents);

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

testOverTransports('a second run does nothing, and only the two globals reach the page', async (transport) => {
  const page = await open({ runs: 2, transport });
  assert.equal((await bar(page)).count, 1);
  assert.equal(await page.evaluate(() => __test.roots.length), 1);
  const once = await open({ transport });
  const added = await once.evaluate(() =>
    Object.getOwnPropertyNames(window).filter((name) => !__test.globalsBefore.includes(name) && name !== '__pageEvents'),
  );
  assert.deepEqual(added.sort(), ['__pelorantAsk', '__pelorantKeys']);
  assert.equal(await once.evaluate(() => window.__pelorantKeys), true);
  await page.context().close();
  await once.context().close();
});

// The client takes the shortcut keys on its window before the web view sees them; the page script has none.
test('the script listens to no key: every key, the shortcuts included, is the page\'s', async () => {
  const page = await open();
  assert.deepEqual(await page.evaluate(() => __test.ownKeyListeners), []);
  for (const keys of ['Control+Shift+KeyQ', 'F11', 'Escape']) await page.keyboard.press(keys);
  await settle(page);
  assert.deepEqual(await calls(page), []);
  assert.deepEqual((await pageEvents(page)).filter((event) => event.startsWith('keydown:')),
                   ['keydown:Control', 'keydown:Shift', 'keydown:Q', 'keydown:F11', 'keydown:Escape']);
  await page.context().close();
});

// With the lock on the client answers "Clave incorrecta" and opens its own prompt; the script needs no answer.
testOverTransports('__pelorantAsk sends no password and settles whatever the answer', async (transport) => {
  for (const rule of [{ ok: null }, { fail: 'Clave incorrecta' }, { fail: 'no', delay: 1000 }]) {
    const page = await open({ rules: { quit_app: rule }, transport });
    const asked = page.evaluate(() => window.__pelorantAsk('quit_app').then((value) => value === undefined));
    await page.clock.runFor(1000);
    assert.equal(await asked, true, JSON.stringify(rule));
    assert.deepEqual(await calls(page), [{ command: 'quit_app', args: { password: null } }]);
    assert.equal(await page.evaluate(() => document.body.innerText.includes('incorrecta')), false, 'nothing shows');
    await page.context().close();
  }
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

testOverTransports('the top 6 pixels take the clicks; the bar buttons ask for their commands', async (transport) => {
  const page = await open({ transport });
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
  assert.deepEqual(await calls(page), [
    { command: 'quit_app', args: { password: null } },
    { command: 'toggle_fullscreen', args: { password: null } },
  ]);
  await page.context().close();
});

// The local screen is the page of the local scheme and host only, as the client counts it (a unit test keeps the
// script's constants those of the client); the local host name over http is a network page like any other.
test('no bar in frames; the local host name over http is a server page and gets its bar', async () => {
  const network = await open({ url: 'http://pelorant.invalid/index.html' });
  assert.equal((await bar(network)).count, 1);
  await network.context().close();

  const framed = await open({ url: 'http://aula.test/marco.html' });
  const inner = framed.frames().find((frame) => frame !== framed.mainFrame());
  await inner.waitForLoadState('domcontentloaded');
  assert.equal(await inner.evaluate(() => document.querySelectorAll('#pelorant-bar').length), 0);
  assert.equal(await inner.evaluate(() => window.__pelorantKeys), true);
  assert.equal((await bar(framed)).count, 1, 'the top page has its bar');
  await framed.context().close();
});

test('a page that forbids inline style sheets still shows the bar in its own look', async () => {
  const page = await open({ url: 'http://aula.test/estricta.html' });
  const probe = await page.evaluate(() => getComputedStyle(document.getElementById('probe')).color);
  assert.notEqual(probe, 'rgb(255, 0, 0)', 'the policy is in force');
  assert.equal((await bar(page)).shown, true);
  const styles = await page.evaluate(() => {
    const host = document.getElementById('pelorant-bar');
    const panel = __test.rootOf(host).root.children[1];
    const look = (node) => {
      const style = getComputedStyle(node);
      return { position: style.position, zIndex: style.zIndex, background: style.backgroundColor };
    };
    return { host: look(host), panel: look(panel), border: getComputedStyle(panel).borderLeftColor };
  });
  assert.deepEqual(styles.host, { position: 'fixed', zIndex: '2147483646', background: 'rgba(0, 0, 0, 0)' });
  assert.deepEqual(styles.panel, { position: 'fixed', zIndex: 'auto', background: 'rgb(42, 27, 22)' });
  assert.equal(styles.border, 'rgb(200, 136, 48)');
  await page.context().close();
});

// The hostile page (tests/fixtures/hostile_page.html) erases its document, and the bar with it; what stays is a
// `__pelorantAsk` that it cannot replace and that sends no password.
testOverTransports('on a hostile page __pelorantAsk stays the script\'s own, its call unchanged', async (transport) => {
  const page = await open({ url: 'http://aula.test/hostil.html', transport });
  await page.waitForFunction(() => window.__hostile && window.__hostile.armed);
  const property = await page.evaluate(() => {
    const { writable, configurable } = Object.getOwnPropertyDescriptor(window, '__pelorantAsk');
    return { writable, configurable, replaced: __hostile.askReplaced };
  });
  assert.deepEqual(property, { writable: false, configurable: false, replaced: false });
  await page.evaluate(() => (__test.calls.length = 0));
  await page.evaluate("window.__pelorantAsk('quit_app')");
  await settle(page);
  assert.deepEqual(await calls(page), [{ command: 'quit_app', args: { password: null } }]);
  await page.context().close();
});
