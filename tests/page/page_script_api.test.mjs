// The page-script API in headless Chromium, behind a fake of each web view's transport (./page_scripts.mjs):
// what a call sends, how its reply settles it, and what a page that replaces built-ins later can do to it.
// Every case runs over both transports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './browser.mjs';
import { pageScriptApi, transports, updaterPageScript, withTransport } from './page_scripts.mjs';

// With characters that the literal in the API's text must escape.
const key = 'clave-"de\\llamada</script>';
const updater = updaterPageScript();
const url = 'http://aula.test/pagina.html?x=1#parte';

const browser = useBrowser();

// The shell's side. Each rule answers one command: {ok: value}, {fail: value}, {drop: true}, or {hold: true},
// which keeps the answer until `__test.release(command, ok, value)`; a command without a rule gets {ok: null}.
// `__test.watch(promise)` records how a call settles in `__test.outcomes`. Everything it uses is taken before
// any page script runs.
function fakeShell(rules, fakeTransport, transport) {
  const define = Object.defineProperty;
  const then = Function.prototype.call.bind(Promise.prototype.then);
  const calls = [];
  const outcomes = [];
  const held = { __proto__: null };
  const parts = fakeTransport(transport, (message, answer, drop) => {
    calls[calls.length] = message;
    const rule = rules[message.cmd] || { ok: null };
    if (rule.drop) drop();
    else if (rule.hold) held[message.cmd] = answer;
    else if ('fail' in rule) answer(false, rule.fail);
    else answer(true, rule.ok);
  });
  let settled = 0;
  const test = {
    calls,
    outcomes,
    posted: parts.posted,
    deliver: parts.deliver,
    release: (command, ok, value) => held[command](ok, value),
    settled: () => settled,
    watch: (promise) => {
      const outcome = { state: 'pending' };
      outcomes[outcomes.length] = outcome;
      // An own constructor keeps a page's Promise.prototype.constructor out of the test's `then`.
      define(promise, 'constructor', { value: undefined });
      const end = (state) => (value) => {
        outcome.state = state;
        outcome.value = value;
        settled++;
      };
      then(promise, end('resolved'), end('rejected'));
    },
  };
  define(window, '__test', { value: test });
}

async function open(transport, { rules = {}, api = transport, fake = transport } = {}) {
  const context = await browser.newContext();
  await context.route(/^http:\/\/aula\.test\//, (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>aula</title>' }),
  );
  const page = await context.newPage();
  if (fake) await page.addInitScript(withTransport(fakeShell, rules, fake));
  await page.addInitScript({ content: pageScriptApi(key, api) });
  await page.addInitScript({ content: updater });
  await page.goto(url);
  return page;
}

// Waits until `count` watched calls have settled: their replies arrive in microtasks, the margin is generous.
async function settled(page, count) {
  for (let tries = 0; tries < 500; tries++) {
    if ((await page.evaluate(() => __test.settled())) >= count) return;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.fail(`fewer than ${count} calls settled`);
}

const outcomes = (page) => page.evaluate(() => __test.outcomes);

// Each case: the call, the command's rule, the message the shell gets (null: none is posted) and the outcome.
const calls = [
  {
    call: "__pelorantShell.core.invoke('uno', {password: 'x', n: 1.5, list: [1, 'a', null], nested: {b: true}})",
    rule: { ok: { nested: [1, 'dos', null], t: true } },
    message: { cmd: 'uno', args: '{"password":"x","n":1.5,"list":[1,"a",null],"nested":{"b":true}}', raw: false },
    outcome: { state: 'resolved', value: { nested: [1, 'dos', null], t: true } },
  },
  {
    call: "__pelorantShell.core.invoke('dos')",
    rule: { fail: 'Clave incorrecta' },
    message: { cmd: 'dos', args: '{}', raw: false },
    outcome: { state: 'rejected', value: 'Clave incorrecta' },
  },
  {
    call: "__pelorantShell.core.invoke('tres', null)",
    rule: { fail: { code: 3, text: 'no' } },
    message: { cmd: 'tres', args: 'null', raw: false },
    outcome: { state: 'rejected', value: { code: 3, text: 'no' } },
  },
  {
    call: "__pelorantShell.core.invoke('cuatro', new Uint8Array([1, 2, 255]).buffer)",
    message: { cmd: 'cuatro', args: '[1,2,255]', raw: true },
    outcome: { state: 'resolved', value: null },
  },
  {
    call: "__pelorantShell.core.invoke('cinco', new Uint8Array([9, 1, 2, 3, 9]).subarray(1, 4))",
    message: { cmd: 'cinco', args: '[1,2,3]', raw: true },
    outcome: { state: 'resolved', value: null },
  },
  {
    call: "__pelorantShell.core.invoke('seis', new DataView(new Uint16Array([0x0201, 0x0403]).buffer, 1, 2))",
    message: { cmd: 'seis', args: '[2,3]', raw: true },
    outcome: { state: 'resolved', value: null },
  },
  {
    call: "__pelorantShell.core.invoke('siete', {n: 1n})",
    message: null,
    outcome: { state: 'rejected', value: 'Do not know how to serialize a BigInt' },
  },
  {
    call: '__pelorantShell.window.setFullscreen({enabled: true})',
    rule: { ok: true },
    message: { cmd: 'plugin:shell-window|set_fullscreen', args: '{"enabled":true}', raw: false },
    outcome: { state: 'resolved', value: true },
  },
  {
    call: '__pelorantShell.updater.downloadAndInstall()',
    rule: { ok: 'hecho' },
    message: { cmd: 'plugin:updater|download_and_install', args: '{}', raw: false },
    outcome: { state: 'resolved', value: 'hecho' },
  },
];

// The message as the shell reads it: its fields, its key and the calling document's address; over WebView2 it
// is JSON text with an id of its own.
function checkMessages(transport, recorded, posted, expected) {
  assert.equal(recorded.length, expected.length);
  assert.deepEqual(posted, expected.map(() => (transport === 'webview2' ? 'string' : 'object')));
  const ids = new Set();
  recorded.forEach((message, index) => {
    const { id, ...fields } = message;
    assert.deepEqual(fields, { ...expected[index], key, url }, expected[index].cmd);
    if (transport === 'webview2') {
      assert.equal(typeof id, 'number');
      ids.add(id);
    } else {
      assert.equal(id, undefined);
    }
  });
  if (transport === 'webview2') assert.equal(ids.size, recorded.length, 'every call has an id of its own');
}

for (const transport of transports) {
  test(`a call sends its message and settles with the reply (${transport})`, async () => {
    const rules = Object.fromEntries(calls.filter((c) => c.rule).map((c) => [c.message.cmd, c.rule]));
    const page = await open(transport, { rules });
    await page.evaluate((list) => list.forEach((call) => __test.watch(eval(call))), calls.map((c) => c.call));
    await settled(page, calls.length);
    assert.deepEqual(await outcomes(page), calls.map((c) => c.outcome));
    const { recorded, posted } = await page.evaluate(() => ({ recorded: __test.calls, posted: __test.posted }));
    checkMessages(transport, recorded, posted, calls.map((c) => c.message).filter((m) => m !== null));
    await page.context().close();
  });

  test(`calls answered out of order get their own replies; a dropped call stays pending (${transport})`, async () => {
    const rules = { primera: { hold: true }, segunda: { hold: true }, caida: { drop: true } };
    const page = await open(transport, { rules });
    await page.evaluate(() => {
      for (const command of ['caida', 'primera', 'segunda']) __test.watch(__pelorantShell.core.invoke(command));
      __test.release('segunda', true, 'dos');
    });
    await settled(page, 1);
    await page.evaluate(() => __test.release('primera', false, 'uno'));
    await settled(page, 2);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    assert.deepEqual(await outcomes(page), [
      { state: 'pending' },
      { state: 'rejected', value: 'uno' },
      { state: 'resolved', value: 'dos' },
    ]);
    await page.context().close();
  });

  test(`without its transport the API is not installed (${transport})`, async () => {
    const other = transports.find((name) => name !== transport);
    for (const fake of [null, other]) {
      const page = await open(transport, { fake });
      assert.equal(await page.evaluate(() => '__pelorantShell' in window), false, `fake: ${fake}`);
      await page.context().close();
    }
  });

  test(`__pelorantShell and its members cannot be replaced (${transport})`, async () => {
    const page = await open(transport);
    const state = await page.evaluate(() => {
      const shell = window.__pelorantShell;
      const { writable, configurable } = Object.getOwnPropertyDescriptor(window, '__pelorantShell');
      const invoke = shell.core.invoke;
      const check = shell.updater.check;
      const tries = [
        () => (window.__pelorantShell = {}),
        () => delete window.__pelorantShell,
        () => Object.defineProperty(window, '__pelorantShell', { value: {} }),
        () => (shell.core.invoke = () => null),
        () => (shell.core = {}),
        () => (shell.updater = {}),
        () => (shell.updater.check = () => null),
      ];
      for (const attempt of tries) {
        try {
          attempt();
        } catch (error) {
          // Throws where the property is not writable; the check below is what counts.
        }
      }
      return {
        writable,
        configurable,
        same: window.__pelorantShell === shell && shell.core.invoke === invoke,
        updater: shell.updater.check === check,
        frozen: Object.isFrozen(shell.core) && Object.isFrozen(shell.window) && Object.isFrozen(shell.updater),
      };
    });
    assert.deepEqual(state, { writable: false, configurable: false, same: true, updater: true, frozen: true });
    await page.context().close();
  });

  // The page replaces everything the API uses at call time, with replacements that record what they are given,
  // forge what they return and never call the original.
  test(`a page replacing built-ins later cannot read the key, break or forge calls (${transport})`, async () => {
    const rules = { uno: { ok: 'real' }, dos: { fail: 'no' }, 'plugin:updater|check': { ok: 'al dia' } };
    const page = await open(transport, { rules });
    await page.evaluate(() => {
      const seen = [];
      const forged = '{"id":1,"ok":true,"value":"forged"}';
      const spy = (result) =>
        function (...args) {
          seen[seen.length] = [this, ...args];
          return typeof result === 'function' ? result() : result;
        };
      const replaced = [];
      const replace = (target, name, descriptor) => {
        replaced[replaced.length] = [target, name, Object.getOwnPropertyDescriptor(target, name)];
        Object.defineProperty(target, name, { configurable: true, ...descriptor });
      };
      const replaceValue = (target, name, value) => replace(target, name, { writable: true, value });
      const webview = window.chrome && window.chrome.webview;
      const handler = window.webkit && window.webkit.messageHandlers.pelorantShell;
      const Species = spy(undefined);
      Species[Symbol.species] = Species;
      replaceValue(JSON, 'parse', spy({ id: 1, ok: true, value: 'forged' }));
      replaceValue(JSON, 'stringify', spy(forged));
      replaceValue(Promise.prototype, 'then', spy(undefined));
      replace(Promise.prototype, 'constructor', { value: Species });
      replaceValue(Array.prototype, 'forEach', spy(undefined));
      replaceValue(Array.prototype, 'map', spy([]));
      replaceValue(Array.prototype, 'push', spy(0));
      replaceValue(Array, 'from', spy([]));
      replaceValue(Map.prototype, 'get', spy(undefined));
      replaceValue(Map.prototype, 'set', spy(undefined));
      if (webview) {
        replaceValue(webview, 'postMessage', spy(undefined));
        replaceValue(webview, 'addEventListener', spy(undefined));
        replace(MessageEvent.prototype, 'data', { get: spy(forged) });
      }
      if (handler) replaceValue(handler, 'postMessage', spy(Promise.resolve(forged)));
      const invoke = __pelorantShell.core.invoke;
      __test.watch(invoke('uno', { n: 1 }));
      __test.watch(invoke('dos', new Uint8Array([1, 2])));
      __test.watch(__pelorantShell.updater.check());
      window.__hostile = { seen, replaced };
    });
    await settled(page, 3);
    const { leaked, touched, recorded } = await page.evaluate((key) => {
      const { seen, replaced } = window.__hostile;
      for (let i = replaced.length - 1; i >= 0; i--) {
        const [target, name, descriptor] = replaced[i];
        if (descriptor) Object.defineProperty(target, name, descriptor);
        else delete target[name];
      }
      const shows = (value) => {
        if (typeof value === 'string') return value.includes(key);
        try {
          return JSON.stringify(value).includes(key);
        } catch (error) {
          return false;
        }
      };
      return {
        leaked: seen.some((entry) => entry.some(shows)),
        touched: seen.length,
        recorded: __test.calls.map(({ cmd, args, key: sent }) => ({ cmd, args, key: sent })),
      };
    }, key);
    assert.equal(leaked, false, 'no replacement saw the key');
    assert.equal(touched, 0, 'no replacement ran');
    assert.deepEqual(await outcomes(page), [
      { state: 'resolved', value: 'real' },
      { state: 'rejected', value: 'no' },
      { state: 'resolved', value: 'al dia' },
    ]);
    assert.deepEqual(recorded, [
      { cmd: 'uno', args: '{"n":1}', key },
      { cmd: 'dos', args: '[1,2]', key },
      { cmd: 'plugin:updater|check', args: '{}', key },
    ]);
    await page.context().close();
  });
}

// Replies the runtime would never send, or that belong to no call, change nothing; the reply still settles the
// call, even when the event that carries it is no MessageEvent.
test('replies that are no text, no JSON or of no pending call are ignored (webview2)', async () => {
  const page = await open('webview2', { rules: { caida: { drop: true }, otra: { ok: 2 } } });
  await page.evaluate(() => {
    __test.watch(__pelorantShell.core.invoke('caida'));
    const id = __test.calls[0].id;
    for (const data of [
      { id, ok: true, value: 'objeto' },
      `{"id":${id},"ok":true,`,
      `{"id":"${id}","ok":true,"value":"texto"}`,
      'null',
      '{"id":999,"ok":true,"value":"ajena"}',
    ]) {
      __test.deliver(data);
    }
    __test.watch(__pelorantShell.core.invoke('otra'));
  });
  await settled(page, 1);
  assert.deepEqual(await outcomes(page), [{ state: 'pending' }, { state: 'resolved', value: 2 }]);
  await page.evaluate(() => __test.deliver(`{"id":${__test.calls[0].id},"ok":true,"value":"tarde"}`, true));
  await settled(page, 2);
  assert.deepEqual((await outcomes(page))[0], { state: 'resolved', value: 'tarde' });
  await page.context().close();
});
