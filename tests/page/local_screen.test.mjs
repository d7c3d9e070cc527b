import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser } from './browser.mjs';
import { collectStoredFiles, deferred, openScreen, rejects, until, ROOT } from './local_screen.mjs';

const SERVER = 'http://127.0.0.1:8931';
const FOUND = { url: SERVER, server_version: '2.4.0', too_old: false };
const SEARCHING = 'Buscando el servidor de tu clase…';
const LOST = 'Se perdió la conexión con el servidor. Lo sigo buscando…';
const NOT_FOUND = 'No encuentro el servidor de tu clase.';
const DEFAULTS = ['http://pelorant', 'http://pelorant.local'];

let browser;
let stored;
before(async () => {
  stored = collectStoredFiles();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  stored?.remove();
});

const open = (options) => openScreen(browser, stored, options);
const text = (screen, selector) => screen.page.locator(selector).textContent();
const visible = (screen, selector) => screen.page.locator(selector).isVisible();
const items = (screen) => screen.page.locator('#tried li').allTextContents();
const base = { app_version: () => '0.1.3', check_update: () => null };

test('the stored files are the thirteen of the table, app.js with CRLF and its hash over LF', () => {
  assert.deepEqual(stored.keys, [
    '/index.html', '/app.js', '/style.css', '/icono.svg',
    '/fonts/atkinson-hyperlegible-latin-400-normal.woff2', '/fonts/atkinson-hyperlegible-latin-700-normal.woff2',
    '/fonts/bricolage-grotesque-latin-800-normal.woff2', '/fonts/ibm-plex-mono-latin-400-normal.woff2',
    '/fonts/bricolage-grotesque-latin-700-normal.woff2', '/fonts/ibm-plex-mono-latin-600-normal.woff2',
    '/fonts/LICENSE-atkinson-hyperlegible.txt', '/fonts/LICENSE-bricolage-grotesque.txt',
    '/fonts/LICENSE-ibm-plex-mono.txt',
  ]);
  const script = readFileSync(join(stored.dir, 'app.js'));
  assert.deepEqual(script, readFileSync(join(ROOT, 'ui/app.js')));
  assert.equal(script.toString().split('\r\n').join('').includes('\n'), false, 'every line ends in CRLF');
  const lf = script.toString().replaceAll('\r\n', '\n');
  const hash = createHash('sha256').update(lf).digest('base64');
  assert.equal(readFileSync(join(stored.dir, 'script_hash.txt'), 'utf8').trim(), hash);
  for (const family of ['atkinson-hyperlegible', 'bricolage-grotesque', 'ibm-plex-mono']) {
    const licence = readFileSync(join(stored.dir, `fonts/LICENSE-${family}.txt`), 'utf8');
    assert.match(licence, /^Copyright /);
    assert.match(licence, /SIL OPEN FONT LICENSE Version 1\.1/);
  }
});

test('a found server gets the shared or the personal start page in place of the local screen', async () => {
  for (const [shared, path] of [[true, '/?equipo=compartido'], [false, '/']]) {
    const answer = deferred();
    const screen = await open({ answers: { ...base, find_server: () => FOUND, is_shared: () => answer.promise } });
    try {
      await until(() => screen.count('is_shared') === 1, 'is_shared');
      const entries = await screen.page.evaluate(() => history.length);
      assert.equal(await text(screen, '#status'), 'Abriendo Pelorant…');
      assert.equal(await text(screen, '#version'), 'Pelorant 0.1.3 · servidor 2.4.0');
      answer.resolve(shared);
      await screen.page.waitForURL(SERVER + path);
      assert.deepEqual(screen.commands(), ['app_version', 'find_server', 'check_update', 'is_shared']);
      assert.equal(await screen.page.evaluate(() => history.length), entries, 'the server took the local screen\'s entry');
    } finally {
      await screen.close();
    }
  }
});

test('no server: the tried addresses show as text, the next failure replaces them, retries 5 s after', async () => {
  const markup = 'http://<img src=x onerror="window.__hit=1">';
  const lists = [[...DEFAULTS, markup], ['http://aula-2']];
  const screen = await open({ answers: { ...base, find_server: (_, n) => (n < 2 ? rejects(lists[n]) : deferred().promise) } });
  try {
    await until(async () => (await items(screen)).length === 3, 'the tried list');
    assert.equal(await text(screen, '#status'), NOT_FOUND);
    assert.deepEqual(await items(screen), lists[0]);
    assert.equal(await screen.page.locator('#tried img').count(), 0);
    assert.equal(await visible(screen, '#manual'), true);
    assert.equal(await visible(screen, '#err'), false);
    assert.equal(await visible(screen, '#change-actions'), false, 'hidden wins over the row class');
    assert.equal(await text(screen, '#version'), 'Pelorant 0.1.3');

    await screen.page.clock.runFor(4999);
    await screen.settle();
    assert.equal(screen.count('find_server'), 1);
    await screen.page.clock.runFor(1);
    await until(async () => (await items(screen)).length === 1, 'the second list');
    assert.deepEqual(await items(screen), lists[1]);
    assert.equal(await text(screen, '#status'), NOT_FOUND);
    await screen.page.clock.runFor(5000);
    await until(() => screen.count('find_server') === 3, 'the third search');

    await screen.page.click('#quit');
    assert.deepEqual(await screen.page.evaluate(() => window.__asked), ['quit_app']);
  } finally {
    await screen.close();
  }
});

test('a pending manual connect puts the retry off; after it fails the search goes on', async () => {
  const connect = deferred();
  const message = 'http://aula-3 no responde como un servidor de Pelorant.';
  const screen = await open({
    answers: { ...base, find_server: () => rejects(DEFAULTS), save_server: () => connect.promise },
  });
  try {
    await until(() => visible(screen, '#manual'), 'the address form');
    await screen.page.fill('#addr', '  aula-3 ');
    await screen.page.click('button[type=submit]');
    await until(() => screen.count('save_server') === 1, 'save_server');
    assert.deepEqual(screen.calls.find((c) => c.command === 'save_server').args, { address: '  aula-3 ' });
    await screen.page.clock.runFor(10000);
    await screen.settle();
    assert.equal(screen.count('find_server'), 1, 'no search while the connect is pending');

    connect.resolve(rejects(message));
    await until(() => visible(screen, '#err'), 'the error line');
    assert.equal(await text(screen, '#err'), message);
    assert.equal(await screen.page.inputValue('#addr'), '  aula-3 ');
    await screen.page.clock.runFor(5000);
    await until(() => screen.count('find_server') === 2, 'the put-off search');
  } finally {
    await screen.close();
  }
});

test('a manual connect that succeeds hands over and ends the retry', async () => {
  const connect = deferred();
  const shared = deferred();
  const screen = await open({
    answers: { ...base, find_server: () => rejects(DEFAULTS), save_server: () => connect.promise,
      is_shared: () => shared.promise },
  });
  try {
    await until(() => visible(screen, '#manual'), 'the address form');
    await screen.page.fill('#addr', '127.0.0.1:8931');
    await screen.page.press('#addr', 'Enter');
    await screen.page.clock.runFor(5000);
    connect.resolve(FOUND);
    await until(() => screen.count('is_shared') === 1, 'is_shared');
    await screen.page.clock.runFor(20000);
    await screen.settle();
    assert.equal(screen.count('find_server'), 1);
    shared.resolve(true);
    await screen.page.waitForURL(`${SERVER}/?equipo=compartido`);
  } finally {
    await screen.close();
  }
});

test('a server newer than the client stops with the notice, with and without its version', async () => {
  const cases = [
    ['3.0.0', 'Este programa es más antiguo que el servidor (3.0.0). Pídele a tu profesor o a TI que lo actualice.',
      'Pelorant 0.1.3 · servidor 3.0.0'],
    ['', 'Este programa es más antiguo que el servidor. Pídele a tu profesor o a TI que lo actualice.',
      'Pelorant 0.1.3'],
  ];
  for (const [version, notice, line] of cases) {
    const screen = await open({
      answers: { ...base, find_server: () => ({ url: SERVER, server_version: version, too_old: true }) },
    });
    try {
      await until(async () => (await text(screen, '#status')) === notice, 'the too-old notice');
      await screen.page.clock.runFor(20000);
      await screen.settle();
      assert.equal(await text(screen, '#version'), line);
      assert.equal(await visible(screen, '#manual'), false);
      assert.deepEqual(screen.commands(), ['app_version', 'find_server']);
      assert.equal(new URL(screen.page.url()).host, 'pelorant.invalid');
    } finally {
      await screen.close();
    }
  }
});

test('a search that fails after the too-old notice leaves the notice and the hidden form alone', async () => {
  const late = deferred();
  const notice = 'Este programa es más antiguo que el servidor (3.0.0). Pídele a tu profesor o a TI que lo actualice.';
  const screen = await open({
    answers: { ...base, find_server: (_, n) => (n === 0 ? rejects(DEFAULTS) : late.promise),
      save_server: () => ({ url: SERVER, server_version: '3.0.0', too_old: true }) },
  });
  try {
    await until(() => visible(screen, '#manual'), 'the address form');
    await screen.page.clock.runFor(5000);
    await until(() => screen.count('find_server') === 2, 'the second search');
    await screen.page.fill('#addr', 'aula');
    await screen.page.click('button[type=submit]');
    await until(async () => (await text(screen, '#status')) === notice, 'the too-old notice');
    late.resolve(rejects(DEFAULTS));
    await screen.page.clock.runFor(20000);
    await screen.settle();
    assert.equal(await text(screen, '#status'), notice);
    assert.equal(await visible(screen, '#manual'), false);
    assert.equal(screen.count('find_server'), 2);
  } finally {
    await screen.close();
  }
});

test('an offered update: installed when automatic, only named in the version line otherwise', async () => {
  const newer = 'Pelorant 0.1.3 · servidor 2.4.0 · hay una versión nueva (0.2.0)';
  const cases = [
    // [check_update reply, status while install_update or is_shared is pending, version line, commands]
    [{ version: '0.2.0', auto: true }, 'Actualizando Pelorant a la versión 0.2.0…', newer,
      ['app_version', 'find_server', 'check_update', 'install_update', 'is_shared']],
    [{ version: '0.2.0', auto: false }, 'Abriendo Pelorant…', newer,
      ['app_version', 'find_server', 'check_update', 'is_shared']],
    [rejects('sin conexión'), 'Abriendo Pelorant…', 'Pelorant 0.1.3 · servidor 2.4.0',
      ['app_version', 'find_server', 'check_update', 'is_shared']],
  ];
  for (const [update, status, line, commands] of cases) {
    const install = deferred();
    const shared = deferred();
    const screen = await open({
      answers: { ...base, find_server: () => FOUND, check_update: () => update,
        install_update: () => install.promise, is_shared: () => shared.promise },
    });
    try {
      const waiting = commands.at(-2) === 'install_update' ? 'install_update' : 'is_shared';
      await until(() => screen.count(waiting) === 1, waiting);
      assert.equal(await text(screen, '#status'), status);
      assert.equal(await text(screen, '#version'), line);
      install.resolve(rejects('The signature verification failed'));
      await until(() => screen.count('is_shared') === 1, 'is_shared');
      shared.resolve(false);
      await screen.page.waitForURL(`${SERVER}/`);
      assert.deepEqual(screen.commands(), commands);
    } finally {
      await screen.close();
    }
  }
});

test('change mode searches only after "Buscar automáticamente", with the lost-connection wording', async () => {
  const screen = await open({
    query: '?cambiar=&sin_conexion=1',
    answers: { ...base, find_server: () => rejects(DEFAULTS), save_server: () => rejects('http://x no responde') },
  });
  try {
    await until(async () => (await text(screen, '#status')) === 'Cambiar de servidor', 'change mode');
    assert.equal(await text(screen, '#manual-help'), 'Escribe la dirección del servidor, o deja que la busque yo.');
    assert.equal(await visible(screen, '#change-actions'), true);
    assert.equal(await screen.page.evaluate(() => document.activeElement.id), 'addr');
    await screen.page.fill('#addr', 'x');
    await screen.page.click('button[type=submit]');
    await until(() => visible(screen, '#err'), 'the error line');
    await screen.page.clock.runFor(20000);
    await screen.settle();
    assert.equal(screen.count('find_server'), 0, 'no search in change mode, not even after a failed connect');

    await screen.page.click('#auto');
    await until(() => screen.count('find_server') === 1, 'the search');
    await until(async () => (await items(screen)).length === 2, 'the tried list');
    assert.equal(await text(screen, '#status'), LOST);
  } finally {
    await screen.close();
  }
});

test('"Volver" in change mode returns to the server page that asked for it', async () => {
  const screen = await open({ query: '?cambiar=1', history: [`${SERVER}/aula`], answers: base });
  try {
    await screen.page.click('#back');
    await screen.page.waitForURL(`${SERVER}/aula`);
    assert.deepEqual(screen.commands(), ['app_version']);
  } finally {
    await screen.close();
  }
});

test('after a lost connection the status says so while searching and when nothing answers', async () => {
  const search = deferred();
  const screen = await open({ query: '?sin_conexion=0', answers: { ...base, find_server: () => search.promise } });
  try {
    await until(() => screen.count('find_server') === 1, 'the search');
    assert.equal(await text(screen, '#status'), LOST);
    search.resolve(rejects(DEFAULTS));
    await until(() => visible(screen, '#manual'), 'the address form');
    assert.equal(await text(screen, '#status'), LOST);
  } finally {
    await screen.close();
  }
});

test('the page loads its fonts and colours from the stored files in both schemes', async () => {
  for (const [scheme, background] of [['light', 'rgb(233, 239, 236)'], ['dark', 'rgb(35, 27, 29)']]) {
    const search = deferred();
    const screen = await open({ colorScheme: scheme, answers: { ...base, find_server: () => search.promise } });
    try {
      await until(() => screen.count('find_server') === 1, 'the search');
      assert.equal(await text(screen, '#status'), SEARCHING);
      search.resolve(rejects(DEFAULTS));
      await until(() => visible(screen, '#manual'), 'the address form');
      const faces = await screen.page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts].map((f) => `${f.family} ${f.weight} ${f.status}`).sort();
      });
      assert.deepEqual(faces, ['Atkinson Hyperlegible 400 loaded', 'Atkinson Hyperlegible 700 loaded',
        'Bricolage Grotesque 800 loaded', 'IBM Plex Mono 400 loaded']);
      const colour = await screen.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(colour, background);
      assert.deepEqual(screen.strays, []);
    } finally {
      await screen.close();
    }
  }
});
