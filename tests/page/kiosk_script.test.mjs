// The kiosk script in headless Chromium, behind the shell's real page-script API and a scripted fake of the
// web view's transport that the API posts to; the cases that make calls run over each transport. Pages come
// from routes, so that their hosts are server hosts.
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
<input id="own" style="margin-top:60px">
<script>
  window.__pageEvents = [];
  for (const type of ['keydown', 'keypress', 'keyup']) {
    window.addEventListener(type, (event) => __pageEvents.push(type + ':' + event.key), true);
  }
</script></body></html>`;

const pages = {
  '/': { body: ownPage },
  '/hostil.html': { body: hostilePage },
};

const browser = useBrowser();

// A fake of the web view's transport. Each rule answers one command: {ok: value}, {fail: value},
// {pending: true}, or {password: text}, which passes that text and fails any other with "Clave incorrecta";
// `delay` is in milliseconds of the page's clock. Calls, the window's key listeners and shadow roots attached
// are recorded. Everything it uses is taken before any page script runs, so that a hostile page cannot reach
// the test's own records either.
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
    roots[roots.length] = init.mode;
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
  await context.route(/^http:\/\/aula\.test\//, (route) => {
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

// The exit bar is the client's own, above the web view: the script leaves the page's document as it is.
testOverTransports('a second run does nothing, and only the two globals reach the page, nothing its document',
  async (transport) => {
    const page = await open({ runs: 2, transport });
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.reload();
    await page.evaluate("window.__pelorantAsk('quit_app')");
    await settle(page);
    assert.deepEqual(errors, []);
    assert.deepEqual(await calls(page), [{ command: 'quit_app', args: { password: null } }], 'one call per ask');
    const once = await open({ transport });
    const added = await once.evaluate(() =>
      Object.getOwnPropertyNames(window).filter((name) => !__test.globalsBefore.includes(name) && name !== '__pageEvents'),
    );
    assert.deepEqual(added.sort(), ['__pelorantAsk', '__pelorantKeys']);
    assert.equal(await once.evaluate(() => window.__pelorantKeys), true);
    assert.deepEqual(await once.evaluate(() => ({
      root: [...document.documentElement.children].map((node) => node.tagName),
      body: [...document.body.children].map((node) => node.tagName),
      shadowRoots: __test.roots.length,
    })), { root: ['HEAD', 'BODY'], body: ['INPUT', 'SCRIPT'], shadowRoots: 0 });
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
