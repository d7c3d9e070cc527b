// The real client on a classroom server page, with the kiosk lock on or off, for the kiosk's end-to-end tests,
// and what the tests ask the window manager about its window.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { startSession } from './harness.mjs';
import { startClient } from './client.mjs';

const run = promisify(execFile);
export const password = 'secreto';

// Runs `body` once the client shows the server's page "/" and has the keyboard focus. The lock is set by a
// second start while the client runs, as a teacher would.
export async function withKioskClient(locked, body, { pages, files = {} }) {
  const session = await startSession({ server: { pages, files } });
  try {
    const client = await startClient(session, [`--server=${session.server.url}`]);
    if (locked) {
      const set = client.again([`--fijar-clave=${password}`]);
      assert.deepEqual(await set.exit(60000), { code: 0, signal: null });
    }
    const window = await client.window();
    const reports = (event) => session.server.reports().filter((report) => report.event === event);
    await session.server.waitFor(() => reports('shown')[0], 60000, 'the server page');
    await session.activate(window);
    await body({ session, client, window, reports });
  } finally {
    await session.stop();
  }
}

export async function xdotool(session, args) {
  return (await run('xdotool', args, { env: session.env, timeout: 30000 })).stdout.trim();
}

export async function typeText(session, text) {
  await xdotool(session, ['type', '--delay', '30', text]);
}

export async function xprop(session, ...args) {
  return (await run('xprop', args, { env: session.env, timeout: 30000 })).stdout;
}

// Full screen, viewable and on the desktop shown now (or on every one) as the window manager has it.
export async function inView(session, window) {
  const [state, desktop, current, info] = await Promise.all([
    xprop(session, '-id', window, '_NET_WM_STATE'), xprop(session, '-id', window, '_NET_WM_DESKTOP'),
    xprop(session, '-root', '_NET_CURRENT_DESKTOP'),
    run('xwininfo', ['-id', window], { env: session.env, timeout: 30000 }).then((r) => r.stdout)]);
  const number = (text) => Number(text.match(/= (\d+)/)?.[1]);
  const on = number(desktop);
  return state.includes('_NET_WM_STATE_FULLSCREEN') && info.includes('IsViewable') &&
    (on === 0xFFFFFFFF || on === number(current));
}
