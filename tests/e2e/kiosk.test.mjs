// The kiosk lock in the real client: the shortcut keys, the close guard and the teacher's password prompt, full
// screen, the local screen's change mode, and the pages that try to get at the password or round it. The prompt
// is the client's own native control above the web view; the tests see it on the screen and type into it with
// real keys, and the pages report to the demo server everything they get hold of.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { waitFor } from './harness.mjs';
import { closeRequest, pixel, promptMessageShown, promptShown, waitForPrompt } from './client.mjs';
import { hostileFiles } from './hostile_files.mjs';
import { password, withKioskClient } from './kiosk_client.mjs';

const run = promisify(execFile);

// The server's start page: green, so that it is told apart from the local screen on the screen, with a field of
// its own that holds a text the page would like to slip into the password.
const serverPage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>Aula</title></head>
<body style="margin:0;height:100vh;background:rgb(0,128,0)"><h1>Aula de prueba</h1>
<input id="own" style="margin-top:60px" value="inyectado">
<script>
  addEventListener('pageshow', function () { navigator.sendBeacon('/report', JSON.stringify({ event: 'shown' })); });
  addEventListener('pagehide', function () { navigator.sendBeacon('/report', JSON.stringify({ event: 'left' })); });
</script></body></html>`;

const fixture = (name) => fs.readFileSync(new URL(`../fixtures/${name}`, import.meta.url), 'utf8');

async function withClient(locked, body, pages = { '/': serverPage }, files = {}) {
  await withKioskClient(locked, async (context) => {
    const { session, window, reports } = context;
    const next = async (event, what, timeout = 30000) => {
      const seen = reports(event).length;
      return session.server.waitFor(() => reports(event)[seen], timeout, what);
    };
    await focus(session, window);
    await body({ ...context, next });
  }, { pages, files });
}

// Puts the keyboard focus into the client's page: the window manager's focus, then a click into the page
// below the exit bar's trigger zone.
async function focus(session, window) {
  await session.activate(window);
  await session.click(window, 20, 300);
}

async function type(session, text) {
  await run('xdotool', ['type', '--delay', '30', text], { env: session.env, timeout: 30000 });
}

async function fullscreen(session, window) {
  const { stdout } = await run('xprop', ['-id', window, '_NET_WM_STATE'], { env: session.env, timeout: 30000 });
  return stdout.includes('_NET_WM_STATE_FULLSCREEN');
}

async function mapped(session, window) {
  const { stdout } = await run('xwininfo', ['-id', window], { env: session.env, timeout: 30000 });
  return stdout.includes('IsViewable');
}

// The wrong password shows "Clave incorrecta" in the prompt after the wait; gives how long that took.
async function wrongPassword(session, text) {
  await type(session, text);
  const sent = Date.now();
  await session.key('Return');
  await waitFor(() => promptMessageShown(session), { timeout: 30000, interval: 100, what: 'the failure in the prompt' });
  return Date.now() - sent;
}

test('with the lock on, the close guard and Ctrl+Shift+Q open the prompt; pasted text never joins the password, ' +
     'a wrong one waits, the right one quits with 0', { timeout: 180000 }, async () => {
  await withClient(true, async ({ session, client, window }) => {
    // The page's own text on the clipboard and in the primary selection.
    await session.click(window, 40, 100);
    await session.key('ctrl+a');
    await session.key('ctrl+c');

    await closeRequest(session);
    assert.ok(client.program.running);
    await session.key('alt+F4');
    await session.key('Escape');
    await waitForPrompt(session, false);
    assert.deepEqual(await session.windows('^Pelorant$'), [window]);

    await session.key('ctrl+shift+q');
    await waitForPrompt(session);
    const after = await wrongPassword(session, 'mala');
    assert.ok(after >= 900 && after < 5000, `answered after ${after} ms`);
    assert.ok(client.program.running, 'a wrong password does not quit');

    // Whatever the page left to paste or drop stays out of the field: only the typed password counts.
    await session.key('ctrl+v');
    await session.key('shift+Insert');
    const { width, height } = await session.screenSize();
    for (let y = -60; y <= 20; y += 20) {
      await run('xdotool', ['mousemove', String(width / 2), String(height / 2 + y), 'click', '2'],
                { env: session.env, timeout: 30000 });
    }
    await type(session, password);
    await session.key('Return');
    assert.deepEqual(await client.program.exit(30000), { code: 0, signal: null });
  });
});

test('with the lock on, F11 and the password leave full screen and return to it; Escape closes the prompt; ' +
     'a minimised or hidden window comes back at once, full screen', { timeout: 180000 }, async () => {
  await withClient(true, async ({ session, window }) => {
    const screen = await session.screenSize();
    assert.equal(await fullscreen(session, window), true, 'the window starts full screen');
    await session.key('F11');
    await waitForPrompt(session);
    await type(session, password);
    await session.key('Escape');
    await waitForPrompt(session, false);
    assert.equal(await fullscreen(session, window), true, 'Escape changed nothing');

    for (const expected of [false, true]) {
      await session.key('F11');
      await waitForPrompt(session);
      await type(session, password);
      await session.key('Return');
      await waitForPrompt(session, false);
      const wanted = expected ? screen : { width: 1100, height: 760 };
      await waitFor(async () => {
        const g = await session.geometry(window);
        return (await fullscreen(session, window)) === expected && g.width === wanted.width && g.height === wanted.height;
      }, { timeout: 30000, what: `the window at ${wanted.width} × ${wanted.height}` });
      await focus(session, window);
    }

    // The window manager's show-desktop key, then a plain minimise of a window that left full screen.
    const back = () => waitFor(async () => (await mapped(session, window)) && (await fullscreen(session, window)), {
      timeout: 30000, what: 'the window back, full screen',
    });
    await session.key('super+d');
    await back();
    await session.key('F11');
    await waitForPrompt(session);
    await type(session, password);
    await session.key('Return');
    await waitFor(async () => !(await fullscreen(session, window)), { timeout: 30000, what: 'full screen off' });
    await run('xdotool', ['windowminimize', window], { env: session.env, timeout: 30000 });
    await back();
  });
});

// A page with a game in the blue bar: a click on it asks for the bar's element full screen, and the page
// reports every change of it.
const gamePage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>Aula</title></head>
<body style="margin:0;height:100vh;background:rgb(0,128,0)">
<div id="juego" style="position:absolute;top:420px;left:0;right:0;height:120px;background:rgb(0,0,160)"></div>
<script>
  var send = function (event, extra) { navigator.sendBeacon('/report', JSON.stringify({ event: event, extra: extra })); };
  addEventListener('pageshow', function () { send('shown'); });
  document.getElementById('juego').addEventListener('click', function () { this.requestFullscreen(); });
  document.addEventListener('fullscreenchange', function () { send('element', !!document.fullscreenElement); });
</script></body></html>`;

test('with the lock on, the end of a page\'s element full screen never takes the window out of full screen; ' +
     'out of full screen by the teacher, the window comes back as it was', { timeout: 180000 }, async () => {
  await withClient(true, async ({ session, client, window, next }) => {
    const element = async (expected, change) => {
      const changed = next('element', `the element full screen ${expected ? 'on' : 'off'}`);
      await change();
      assert.equal((await changed).extra, expected);
    };
    // Each click lands elsewhere: xdotool's synced move to where the pointer already is stalls.
    let clicks = 0;
    const game = () => element(true, () => session.click(window, 200 + 10 * clicks++, 480));
    const exit = () => element(false, () => client.evaluate('document.exitFullscreen()'));
    const escape = () => element(false, () => session.key('Escape'));
    const windowIs = (on, what) => waitFor(async () => (await fullscreen(session, window)) === on, {
      timeout: 30000, what,
    });
    // Well after the page's change, which the window's own change would have come with.
    const staysFullscreen = async (what) => {
      for (const until = Date.now() + 2000; Date.now() < until;) {
        assert.equal(await fullscreen(session, window), true, what);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    };

    // The second game also shows that the web view ended the first one's element full screen.
    for (const [what, leave] of [['the page left it', exit], ['Escape', escape]]) {
      await game();
      await leave();
      await staysFullscreen(what);
    }

    await session.key('F11');
    await waitForPrompt(session);
    await type(session, password);
    await session.key('Return');
    await windowIs(false, 'the teacher to leave full screen');
    await focus(session, window);
    await game();
    await windowIs(true, 'the game full screen');
    await exit();
    await windowIs(false, 'the window back as the teacher left it');

    // A minimised window comes back full screen: from then on its full screen is the client's, not the game's.
    await focus(session, window);
    await game();
    await windowIs(true, 'the game full screen');
    await run('xdotool', ['windowminimize', window], { env: session.env, timeout: 30000 });
    await waitFor(async () => (await mapped(session, window)) && (await fullscreen(session, window)), {
      timeout: 30000, what: 'the window back, full screen',
    });
    await exit();
    await staysFullscreen('the page left it after the window came back');
    // The web view, kept from the window change it asked for, still ended that element full screen.
    await game();
    await escape();
    await staysFullscreen('Escape after the window came back');
  }, { '/': gamePage });
});

// The hostile page (tests/fixtures/hostile_page.html) erases its document, traps the focus in a modal dialog,
// adopts what appears into a frame, guesses through the commands, sends a frame and the window to the change of
// server and asks to print.
test('on a hostile page nothing of the password reaches the page, no guess passes, the local screen stays out ' +
     'of reach, and the teacher quits with the password', { timeout: 180000 }, async () => {
  await withClient(true, async ({ session, client, window, reports, next }) => {
    assert.equal(reports('shown')[0].extra.askReplaced, false, 'the page could not replace __pelorantAsk');
    const where = (await next('where', 'the navigations to have had their time')).extra;
    assert.equal(where.window, `${session.server.url}/?equipo=compartido`, 'the window stays on the page');
    assert.notEqual(where.frame, 'unreadable', 'the frame never showed the local screen');
    assert.doesNotMatch(where.frame, /^pelorant:/);
    await session.server.waitFor(() => reports('guess').length === 12, 60000, 'every guess to be answered');
    for (const { extra } of reports('guess')) {
      assert.deepEqual([extra.ok, extra.value], [false, 'Clave incorrecta'], `${extra.command} ${extra.password}`);
    }
    assert.ok(client.program.running);
    assert.equal(await fullscreen(session, window), true);
    assert.deepEqual(await session.windows('.'), [window], 'no print dialog, no other window');
    assert.equal(fs.existsSync(path.join(client.roaming, 'servidor.txt')), false, 'no server was saved');

    // A click where the prompt's field lies, as the page wants it, then the keys. The wrong one waits its
    // second, the page's guesses notwithstanding; the right one passes at once.
    await session.key('ctrl+shift+q');
    await waitForPrompt(session);
    const { width, height } = await session.screenSize();
    await session.click(window, width / 2, height / 2 - 20);
    await type(session, 'mala');
    await session.key('Return');
    await session.key('ctrl+a');
    await type(session, password);
    await session.key('Return');
    assert.deepEqual(await client.program.exit(30000), { code: 0, signal: null });

    assert.deepEqual(reports('caught').map((report) => report.extra), [], 'nothing typed reached the page');
    assert.deepEqual(reports('fake-ask'), []);
    const all = JSON.stringify(session.server.reports().filter((report) => report.event !== 'guess'));
    for (const typed of [password, 'mala']) assert.ok(!all.includes(typed), `no report holds "${typed}"`);
  }, { '/': fixture('hostile_page.html') }, hostileFiles);
});

test('with the lock on, window.print() opens no print dialog', { timeout: 180000 }, async () => {
  await withClient(true, async ({ session, client, window }) => {
    // From a timer: a print dialog would hold the page's script, not the test's call.
    await client.evaluate('setTimeout(function () { window.print(); window.__printed = true; }, 0)');
    await waitFor(async () => (await session.windows('.')).length > 1 ||
                              client.evaluate('window.__printed === true', { timeout: 5000 }),
    { timeout: 30000, interval: 200, what: 'window.print() to return or a window to open' });
    // A dialog that the web view opened once print() had returned would come within moments.
    for (const until = Date.now() + 2000; Date.now() < until;) {
      assert.deepEqual(await session.windows('.'), [window], 'no print dialog, no other window');
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  });
});

// Documents without the client's page script, or where no page element can hold a box: the prompt is the
// client's own, so the keys, the close guard and the password work above all of them.
test('whatever the main frame shows, the keys and the close guard open the prompt and the password quits',
  { timeout: 180000 }, async (t) => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300"><rect width="400" height="300" ' +
      'fill="rgb(0,128,0)"/><script>addEventListener("keydown", function (e) { if (!/^(Control|Shift|Alt|Meta)$/.test(e.key)) ' +
      'navigator.sendBeacon("/report", JSON.stringify({ event: "caught", extra: e.key })); }, true);</script></svg>';
    const files = {
      '/dibujo.svg': { body: svg, type: 'image/svg+xml' },
      '/texto.txt': { body: 'hola', type: 'text/plain' },
    };
    await withClient(true, async ({ session, client, window, reports }) => {
      const base = session.server.url;
      const targets = [
        ['the blank page', 'about:blank'],
        ['a data: document', 'data:text/html,<body style="background:rgb(0,128,0)">datos</body>'],
        ['a plain-text document', `${base}/texto.txt`],
        ['an SVG document', `${base}/dibujo.svg`],
        ['a blob: document', null],
      ];
      for (const [what, target] of targets) {
        const go = target ? `location.href = ${JSON.stringify(target)}`
          : `location.href = URL.createObjectURL(new Blob(['<p>blob</p>'], { type: 'text/html' }))`;
        if (!target) {
          await client.evaluate(`location.href = ${JSON.stringify(`${base}/`)}`);
          await client.waitForLocation((href) => href.startsWith(base) && href.endsWith('/'), 'the server page');
        }
        await client.evaluate(go);
        // The web view itself may refuse a page's way to some of them; then the page stays, which is as good.
        const arrived = await client.waitForLocation(
          (href) => (target ? href.startsWith(target.slice(0, 12)) : href.startsWith('blob:')), what, 5000,
        ).then(() => true, () => false);
        t.diagnostic(`${what}: ${arrived ? 'shown' : 'refused by the web view'}`);
        await session.activate(window);
        await session.key('ctrl+shift+q');
        await waitForPrompt(session);
        await session.key('Escape');
        await waitForPrompt(session, false);
        await closeRequest(session);
        await session.key('Escape');
        await waitForPrompt(session, false);
        assert.ok(client.program.running, what);
      }
      await session.key('F11');
      await waitForPrompt(session);
      await session.key('Escape');
      await closeRequest(session);
      await type(session, password);
      await session.key('Return');
      assert.deepEqual(await client.program.exit(30000), { code: 0, signal: null });
      assert.deepEqual(reports('caught'), [], 'the SVG document saw no key');
    }, { '/': serverPage }, files);
  });

test('without a record, Ctrl+Shift+Q ends the client at once with 0', { timeout: 180000 }, async () => {
  await withClient(false, async ({ session, client }) => {
    await session.key('ctrl+shift+q');
    assert.deepEqual(await client.program.exit(15000), { code: 0, signal: null });
    assert.equal(await promptShown(session), false);
  });
});

test('without a record, Ctrl+Shift+S opens the local screen in change mode, whose "Volver" goes back',
  { timeout: 180000 }, async () => {
    await withClient(false, async ({ session, window, next }) => {
      const spot = { x: 10, y: (await session.screenSize()).height - 10 };
      assert.equal(await pixel(session, spot.x, spot.y), '0,128,0', 'the server page is shown');
      const left = next('left', 'the server page to be left');
      await session.key('ctrl+shift+s');
      await left;
      await waitFor(async () => (await pixel(session, spot.x, spot.y)) !== '0,128,0', {
        timeout: 30000, what: 'the local screen',
      });
      // Change mode puts the focus into the address field; "Volver" is the third stop after it.
      const shown = next('shown', 'the server page again');
      await session.activate(window);
      for (const key of ['Tab', 'Tab', 'Tab', 'Return']) await session.key(key);
      await shown;
      await waitFor(async () => (await pixel(session, spot.x, spot.y)) === '0,128,0', {
        timeout: 30000, what: 'the server page on the screen',
      });
    });
  });
