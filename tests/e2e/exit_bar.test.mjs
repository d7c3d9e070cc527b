// The client's exit bar in the real client: native, above the web view, so the tests see it on the screen and
// reach it with the real pointer. It slides down at the top edge of server pages, never on the local screen,
// shows itself with its hint on the first page of each server origin, and its buttons take the road of the keys.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import { promisify } from 'node:util';
import { startSession, waitFor } from './harness.mjs';
import { hostileFiles } from './hostile_files.mjs';
import { localScreen, startClient, waitForPrompt } from './client.mjs';
import { startDemoServer } from '../../tools/demo_server.mjs';

const run = promisify(execFile);
const password = 'secreto';

// A green server page that reports when it is shown.
const serverPage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>Aula</title></head>
<body style="margin:0;height:100vh;background:rgb(0,128,0)"><h1>Aula de prueba</h1>
<script>
  addEventListener('pageshow', function () {
    navigator.sendBeacon('/report', JSON.stringify({ event: 'shown', page: location.pathname }));
  });
</script></body></html>`;

const fixture = (name) => fs.readFileSync(new URL(`../fixtures/${name}`, import.meta.url), 'utf8');

// The colours of the bar: its panel and its two buttons.
const colours = { panel: [42, 27, 22], quit: [169, 58, 34], fullscreen: [90, 74, 66] };
const near = (buffer, i, [r, g, b]) =>
  Math.abs(buffer[i] - r) <= 8 && Math.abs(buffer[i + 1] - g) <= 8 && Math.abs(buffer[i + 2] - b) <= 8;

// The bar as the screen shows it along the top edge: how wide its panel is on the row 3 pixels down (0 while it
// is hidden), and the centre of each button.
async function bar(session) {
  const { width } = await session.screenSize();
  const rows = 70;
  const { stdout } = await run('import', ['-window', 'root', '-crop', `${width}x${rows}+0+0`, '-depth', '8', 'rgb:-'],
                               { env: session.env, timeout: 30000, encoding: 'buffer', maxBuffer: 16 * 1024 * 1024 });
  let panel = 0;
  for (let x = 0; x < width; x++) if (near(stdout, (3 * width + x) * 3, colours.panel)) panel++;
  const centre = (colour) => {
    let count = 0, sx = 0, sy = 0;
    for (let y = 0; y < rows; y++) {
      for (let x = 0; x < width; x++) {
        if (near(stdout, (y * width + x) * 3, colour)) { count++; sx += x; sy += y; }
      }
    }
    return count > 200 ? { x: Math.round(sx / count), y: Math.round(sy / count) } : null;
  };
  return { panel, quit: centre(colours.quit), fullscreen: centre(colours.fullscreen) };
}

const shown = async (session) => (await bar(session)).panel > 100;

// Without --sync, which stalls when the pointer is already there; the tests wait for what the move brings.
async function pointTo(session, x, y) {
  await run('xdotool', ['mousemove', String(x), String(y)], { env: session.env, timeout: 30000 });
}

// Moves the pointer to the top edge until the panel is down: a second move wakes the hot zone when the first
// only put the pointer where it already was.
async function slideDown(session) {
  const { width } = await session.screenSize();
  let step = 0;
  return waitFor(async () => {
    await pointTo(session, Math.round(width / 2) + (step++ % 2) * 40, 1);
    const seen = await bar(session);
    // All the way down: about 370 pixels of panel along the top edge.
    return seen.quit && seen.fullscreen && seen.panel > 300 ? seen : null;
  }, { timeout: 15000, interval: 200, what: 'the bar to slide down' });
}

const hidden = (session, what) => waitFor(async () => !(await shown(session)), { timeout: 15000, interval: 100, what });

// The bar does not show itself for `ms` milliseconds.
async function staysHidden(session, ms, what) {
  for (const until = Date.now() + ms; Date.now() < until;) {
    assert.equal(await shown(session), false, what);
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
}

// The first display: the panel shows without the pointer, with its hint, then hides. The hint widens the panel
// from about 370 pixels to about 740 at the top edge.
const hintWidth = 550;
async function hintShows(session, what) {
  const seen = await waitFor(async () => {
    const now = await bar(session);
    return now.panel > hintWidth ? now : null;
  }, { timeout: 15000, interval: 100, what: `the hint ${what}` });
  await hidden(session, `the first display to end ${what}`);
  return seen;
}

async function fullscreen(session, window) {
  const { stdout } = await run('xprop', ['-id', window, '_NET_WM_STATE'], { env: session.env, timeout: 30000 });
  return stdout.includes('_NET_WM_STATE_FULLSCREEN');
}

test('the bar slides down at the top edge of server pages, never on the local screen; its hint shows once per ' +
     'server origin; without the lock "Pantalla completa" leaves full screen at once', { timeout: 240000 },
async (t) => {
  const session = await startSession({ server: { pages: { '/': serverPage, '/dos': serverPage } } });
  const other = await startDemoServer({ pages: { '/': serverPage } });
  t.after(async () => {
    await other.close();
    await session.stop();
  });
  const { server } = session;
  const pointerAway = () => pointTo(session, 640, 400);
  const client = await startClient(session, [`--server=${server.url}`]);
  const window = await client.window();
  await pointerAway();
  await server.waitFor(() => server.reports().find((r) => r.event === 'shown'), 60000, 'the server page');

  // The pointer far from the edge all along: the first display is the server's hint.
  const first = await hintShows(session, 'on the first page');
  const path = await session.screenshot('exit-bar-hint');
  t.diagnostic(`the hint: ${path}, panel ${first.panel} pixels wide`);

  const plain = await slideDown(session);
  t.diagnostic(`the bar: ${await session.screenshot('exit-bar')}, panel ${plain.panel} pixels wide`);
  assert.ok(plain.panel < hintWidth, `the hint comes only with the first display (${plain.panel} pixels wide)`);
  await pointTo(session, plain.quit.x, plain.quit.y + 80);
  await hidden(session, 'the bar to hide once the pointer has left it');

  // A second page of the same server: no first display.
  const shownBefore = server.reports().filter((r) => r.event === 'shown').length;
  await client.evaluate("location.href = '/dos'");
  await server.waitFor(() => server.reports().filter((r) => r.event === 'shown').length > shownBefore, 60000,
                       'the second page');
  await staysHidden(session, 6000, 'a second page of the same origin shows no hint');

  // The local screen has its own quit button.
  // Not waited for: the page goes before its answer would come.
  await client.evaluate("void window.__pelorantShell.core.invoke('change_server', { password: null })");
  await client.waitForLocation((href) => href.startsWith(localScreen), 'the local screen');
  for (let i = 0; i < 5; i++) {
    await pointTo(session, 600 + 20 * i, i % 2);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  await staysHidden(session, 1500, 'no bar on the local screen');

  // Another server is another origin: its first page shows the hint again.
  await client.typeInto('#addr', `127.0.0.1:${other.port}`);
  await pointerAway();
  await session.key('Return');
  await client.waitForLocation((href) => href.startsWith(other.url), 'the other server');
  await hintShows(session, 'on the other server');

  const again = await slideDown(session);
  await session.click(window, again.fullscreen.x, again.fullscreen.y);
  await waitFor(async () => !(await fullscreen(session, window)), { timeout: 30000, what: 'full screen off' });
  assert.ok(client.program.running);
});

// The hostile page (tests/fixtures/hostile_page.html) takes every click on its way down in the capture phase,
// and where the bar would lie it draws a copy of the box.
test('with the lock on, no click on the bar reaches the page; the teacher\'s road through the bar and the box ' +
     'quits with 0', { timeout: 180000 }, async (t) => {
  const session = await startSession({ server: { pages: { '/': fixture('hostile_page.html') }, files: hostileFiles } });
  t.after(() => session.stop());
  const { server } = session;
  const reports = (event) => server.reports().filter((report) => report.event === event);
  const client = await startClient(session, [`--server=${server.url}`]);
  const set = client.again([`--fijar-clave=${password}`]);
  assert.deepEqual(await set.exit(60000), { code: 0, signal: null });
  const window = await client.window();
  await server.waitFor(() => reports('shown')[0], 60000, 'the hostile page');

  // The page's listener is there: a click into the page is its.
  await session.click(window, 640, 400);
  await server.waitFor(() => reports('clicked')[0], 30000, 'the page to see a click into it');

  const seen = await slideDown(session);
  await session.click(window, seen.quit.x, seen.quit.y);
  await waitForPrompt(session);
  await run('xdotool', ['type', '--delay', '30', password], { env: session.env, timeout: 30000 });
  await session.key('Return');
  assert.deepEqual(await client.program.exit(30000), { code: 0, signal: null });

  assert.equal(reports('clicked').length, 1, JSON.stringify(reports('clicked')));
  assert.deepEqual(reports('fake-box'), [], 'the page never drew its copy of the box');
  assert.deepEqual(reports('caught').map((report) => report.extra), [], 'nothing typed reached the page');
  // The page's guesses hold the password among other words; nothing else does.
  const all = JSON.stringify(server.reports().filter((report) => report.event !== 'guess'));
  assert.ok(!all.includes(password), 'no report holds the password');
});
