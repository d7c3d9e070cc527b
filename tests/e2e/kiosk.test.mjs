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
import { startSession, waitFor } from './harness.mjs';
import { closeRequest, pixel, promptMessageShown, promptShown, startClient, waitForPrompt } from './client.mjs';

const run = promisify(execFile);
const password = 'secreto';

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

async function withClient(locked, body, pages = { '/': serverPage }) {
  const session = await startSession({ server: { pages } });
  try {
    const client = await startClient(session, [`--server=${session.server.url}`]);
    if (locked) {
      const set = client.again([`--fijar-clave=${password}`]);
      assert.deepEqual(await set.exit(60000), { code: 0, signal: null });
    }
    const window = await client.window();
    const reports = (event) => session.server.reports().filter((report) => report.event === event);
    const next = async (event, what, timeout = 30000) => {
      const seen = reports(event).length;
      return session.server.waitFor(() => reports(event)[seen], timeout, what);
    };
    await session.server.waitFor(() => reports('shown')[0], 60000, 'the server page');
    await focus(session, window);
    await body({ session, client, window, reports, next });
  } finally {
    await session.stop();
  }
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
