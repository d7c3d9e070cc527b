// The window manager's desktops and windows do not take the kiosk out of view: with the lock on it stays on
// every desktop, and comes back full screen on the desktop shown now when it is sent to another one or covered
// whole by another window. With the lock off a desktop switch leaves it behind, as ever.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './harness.mjs';
import { inView, withKioskClient, xdotool, xprop } from './kiosk_client.mjs';

const pages = {
  '/': `<!doctype html><html lang="es"><head><meta charset="utf-8"><title>Aula</title></head>
<body style="margin:0;height:100vh;background:rgb(0,128,0)"><h1>Aula de prueba</h1>
<script>addEventListener('pageshow', function () {
  navigator.sendBeacon('/report', JSON.stringify({ event: 'shown' }));
});</script></body></html>`,
};

// The topmost of the window manager's windows, as a decimal id like xdotool's.
async function topWindow(session) {
  const ids = (await xprop(session, '-root', '_NET_CLIENT_LIST_STACKING')).match(/0x[0-9a-f]+/gi) || [];
  return ids.length ? String(Number.parseInt(ids.at(-1), 16)) : null;
}

const back = (session, window, what) => waitFor(() => inView(session, window), {
  timeout: 30000, interval: 200, what: `the kiosk back in view after ${what}`,
});

test('with the lock on, every way to another desktop brings the kiosk back in view, full screen, and so does a ' +
     'window that covers it whole', { timeout: 180000 }, async () => {
  await withKioskClient(true, async ({ session, client, window }) => {
    await back(session, window, 'the lock was set');
    const moves = [
      ['Ctrl+Alt+Right', ['key', '--clearmodifiers', 'ctrl+alt+Right']],
      ['Super+F2', ['key', '--clearmodifiers', 'super+F2']],
      ['a switch to desktop 4', ['set_desktop', '3']],
      ['the window sent to desktop 2', ['set_desktop_for_window', window, '1']],
      ['a switch back to desktop 1', ['set_desktop', '0']],
      ['the window sent to desktop 3', ['set_desktop_for_window', window, '2']],
    ];
    for (const [what, args] of moves) {
      await xdotool(session, args);
      // Long enough for the window manager to have hidden it.
      await new Promise((resolve) => setTimeout(resolve, 500));
      await back(session, window, what);
    }

    const { width, height } = await session.screenSize();
    const cover = session.start('display', ['-size', `${width}x${height}`, '-geometry', `${width}x${height}+0+0`,
                                            'xc:red']);
    await session.waitForWindow({ name: '^ImageMagick', timeout: 30000 });
    await waitFor(async () => (await topWindow(session)) === window && (await inView(session, window)), {
      timeout: 30000, interval: 200, what: 'the kiosk above the cover',
    });
    await cover.stop();
    assert.ok(client.program.running);
  }, { pages });
});

test('with the lock off, a desktop switch leaves the window behind', { timeout: 180000 }, async () => {
  await withKioskClient(false, async ({ session, window }) => {
    assert.equal(await inView(session, window), true);
    await xdotool(session, ['key', '--clearmodifiers', 'ctrl+alt+Right']);
    await new Promise((resolve) => setTimeout(resolve, 3000));
    assert.equal(await inView(session, window), false);
  }, { pages });
});
