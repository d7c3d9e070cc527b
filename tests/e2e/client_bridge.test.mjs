// The real client on its local screen: one full-screen window, the page's bridge to the client's commands,
// the kiosk record seen at the next call, and the hand-over of a second start.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { startSession, waitFor } from './harness.mjs';
import { hostProgram } from './host.mjs';
import { startClient, localScreen } from './client.mjs';

const run = promisify(execFile);

let session;
let client;
let window;

before(async () => {
  session = await startSession({ server: false });
  client = await startClient(session);
  window = await client.window();
  await client.waitForLocation((href) => href === localScreen, 'the local screen');
});
after(async () => session?.stop());

// The colour of one pixel of a screenshot, as "RRGGBB".
async function pixel(file, x, y) {
  return (await run('convert', [file, '-format', `%[hex:u.p{${x},${y}}]`, 'info:'])).stdout.trim();
}

test('one full-screen window shows the local screen with its style sheet and logo', async () => {
  const screen = await session.screenSize();
  await waitFor(async () => {
    const g = await session.geometry(window);
    return g.x === 0 && g.y === 0 && g.width === screen.width && g.height === screen.height;
  }, { timeout: 30000, what: 'the window to cover the screen' });
  const state = (await run('xprop', ['-id', window, '_NET_WM_STATE'], { env: session.env })).stdout;
  assert.match(state, /_NET_WM_STATE_FULLSCREEN/);
  assert.deepEqual(await session.windows('.'), [window]);

  // Once the search has failed the page is settled: logo, heading, status, form and version line.
  await client.waitForPage("document.getElementById('tried').children.length > 0", 'the failed first search');
  const logo = await client.waitForPage(`(() => {
    const image = document.querySelector('.logo');
    if (!image.complete || image.naturalWidth === 0) return null;
    const r = image.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, src: image.currentSrc };
  })()`, 'the logo to load');
  assert.equal(logo.src, 'pelorant://pelorant.invalid/icono.svg');
  assert.equal(await client.evaluate("document.getElementById('version').textContent"), 'Pelorant 0.1.3');
  // The page background of the style sheet in the corner, the logo's dark ground on its left edge; screenshots
  // are taken until the loaded logo has been painted.
  const points = [[5, screen.height - 5],
                  [Math.round(logo.left + logo.width * 0.04), Math.round(logo.top + logo.height / 2)]];
  let seen;
  await waitFor(async () => {
    const shot = await session.screenshot('local-screen');
    seen = await Promise.all(points.map(([x, y]) => pixel(shot, x, y)));
    return seen.join() === 'E9EFEC,2A1B16';
  }, { timeout: 20000, interval: 500, what: 'the page and its logo on the screen' }).catch((error) => {
    throw new Error(`${error.message} (pixels ${seen})`);
  });
});

test('the bridge answers the local screen and refuses what it has no grant for', async () => {
  assert.deepEqual(await client.invoke('app_version'), { ok: true, value: '0.1.3' });
  assert.deepEqual(await client.invoke('is_shared'), { ok: true, value: true });
  assert.deepEqual(await client.invoke('plugin:shell-window|close'),
                   { ok: false, value: 'Command plugin:shell-window|close not allowed by ACL' });
  assert.deepEqual(await client.invoke('App_version'), { ok: false, value: 'Command App_version not allowed by ACL' });
  assert.deepEqual(await session.windows('.'), [window]);
});

test('a page call with a wrong invoke key is dropped with one line on standard error that shows no key',
  async () => {
    const line = 'pelorant: dropped a page call that carried a wrong invoke key';
    const before = client.program.stderr.split(line).length - 1;
    // The channel as a page can reach it, past the API and its key; its promise is not waited for.
    await client.evaluate(`window.webkit.messageHandlers.pelorantShell.postMessage({ cmd: 'app_version',
      args: 'null', raw: false, key: 'not-the-key', url: location.href }).catch(() => {}), true`);
    await waitFor(() => client.program.stderr.split(line).length - 1 === before + 1,
                  { what: 'the diagnostic line' });
    assert.ok(!client.program.stderr.includes('not-the-key'));
    assert.deepEqual(await client.invoke('app_version'), { ok: true, value: '0.1.3' });
  });

test('kiosk_active follows the record that --fijar-clave= writes and --quitar-clave removes', async () => {
  assert.deepEqual(await client.invoke('kiosk_active'), { ok: true, value: false });
  const set = client.again(['--fijar-clave=clave de prueba']);
  assert.deepEqual(await set.exit(60000), { code: 0, signal: null });
  assert.deepEqual(await client.invoke('kiosk_active'), { ok: true, value: true });
  const removed = client.again(['--quitar-clave']);
  assert.deepEqual(await removed.exit(60000), { code: 0, signal: null });
  assert.deepEqual(await client.invoke('kiosk_active'), { ok: true, value: false });
  // A password over the bound: the exit code is the only report, and nothing is written.
  const long = client.again([`--fijar-clave=${'x'.repeat(1025)}`]);
  assert.deepEqual(await long.exit(60000), { code: 1, signal: null });
  assert.equal(long.stdout + long.stderr, '');
  assert.deepEqual(await client.invoke('kiosk_active'), { ok: true, value: false });
});

test('a second start exits 0 within a second and the running window comes forward', async (t) => {
  // Another program's window takes the focus.
  const other = session.start(hostProgram, ['--identifier=es.pelorant.test.other', '--windowed', '--no-guard']);
  const otherWindow = await session.waitForWindow({ name: '^Shell host$', pid: other.pid });
  await session.activate(otherWindow);
  await waitFor(async () => (await session.activeWindow()) === otherWindow, { what: 'the other window to be active' });

  const started = Date.now();
  const second = client.again(['--server=http://127.0.0.1:9']);
  assert.deepEqual(await second.exit(30000), { code: 0, signal: null });
  const took = Date.now() - started;
  t.diagnostic(`the second start took ${took} ms`);
  assert.ok(took < 1000, `the second start took ${took} ms`);

  await waitFor(async () => (await session.activeWindow()) === window, { what: 'the client window to come forward' });
  assert.ok(client.program.running);
  assert.deepEqual(await session.windows('^Pelorant$'), [window]);
  assert.equal(await client.location(), localScreen);
  await other.stop();
});

test('is_shared answers false for a client started with --personal', async () => {
  await client.stop();
  const personal = await startClient(session, ['--personal']);
  await personal.waitForLocation((href) => href === localScreen, 'the local screen');
  assert.deepEqual(await personal.invoke('is_shared'), { ok: true, value: false });
  await personal.stop();
});
