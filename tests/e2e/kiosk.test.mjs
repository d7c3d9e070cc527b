// The kiosk lock in the real client: the shortcut keys, the teacher's password box, full screen, the close
// guard and the local screen's change mode, on a server page of the demo server that reports what it sees.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import { buildDir, startSession, waitFor } from './harness.mjs';

const run = promisify(execFile);
const program = path.join(buildDir, 'pelorant');
const password = 'secreto';

// The server's start page. It reports to /report when it is shown or left, when `__pelorantAsk` is called
// through the global (only the close guard and the local screen call it that way), and what the password box
// does. Its green background tells it apart from the local screen on the screen.
const serverPage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>Aula</title></head>
<body style="margin:0;height:100vh;background:rgb(0,128,0)"><h1>Aula de prueba</h1>
<script>
(function () {
  function report(event, extra) {
    var body = Object.assign({ event: event, page: location.href }, extra || {});
    navigator.sendBeacon('/report', JSON.stringify(body));
  }
  var ask = window.__pelorantAsk;
  window.__pelorantAsk = function (command) {
    report('ask', { command: command });
    return ask(command);
  };
  var box = null;
  var message = '';
  var submitted = 0;
  document.addEventListener('submit', function () { submitted = performance.now(); }, true);
  new MutationObserver(function () {
    var form = document.querySelector('html > form');
    if (form && form !== box) {
      box = form;
      message = '';
      report('box-open', { text: form.innerText });
    }
    if (!form && box) {
      box = null;
      report('box-closed');
    }
    var line = form && form.querySelector('[role="alert"]');
    if (line && line.textContent && line.textContent !== message) {
      message = line.textContent;
      var field = form.querySelector('input');
      report('box-message', { text: message, after: performance.now() - submitted, field: field.value,
                              focused: document.activeElement === field });
    }
  }).observe(document.documentElement, { childList: true, subtree: true, characterData: true });
  addEventListener('pageshow', function (event) { report('shown', { persisted: event.persisted }); });
  addEventListener('pagehide', function () { report('left'); });
})();
</script></body></html>`;

async function withClient(locked, body) {
  const session = await startSession({ server: { pages: { '/': serverPage } } });
  try {
    if (locked) {
      const set = session.start(program, [`--fijar-clave=${password}`]);
      assert.deepEqual(await set.exit(60000), { code: 0, signal: null });
    }
    const client = session.start(program, [`--server=${session.server.url}`]);
    const window = await session.waitForWindow({ name: '^Pelorant$', pid: client.pid });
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

// The colour of one pixel of the screen, as "r,g,b".
async function pixel(session, x, y) {
  const { stdout } = await run('import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'],
                               { env: session.env, timeout: 30000 });
  const match = stdout.match(/\((\d+),(\d+),(\d+)/);
  return match ? match.slice(1, 4).join(',') : stdout;
}

test('with the lock on, Ctrl+Shift+Q asks for the password; a wrong one waits and fails, the right one quits with 0',
  { timeout: 180000 }, async () => {
    await withClient(true, async ({ session, client, next }) => {
      const opened = next('box-open', 'the password box');
      await session.key('ctrl+shift+q');
      assert.match((await opened).text, /Clave del docente/);

      const failed = next('box-message', 'the failure in the box');
      await type(session, 'mala');
      await session.key('Return');
      const message = await failed;
      assert.equal(message.text, 'Clave incorrecta');
      assert.ok(message.after >= 900 && message.after < 3000, `answered after ${message.after} ms`);
      assert.equal(message.field, '');
      assert.equal(message.focused, true);
      assert.ok(client.running, 'a wrong password does not quit');

      await type(session, password);
      await session.key('Return');
      assert.deepEqual(await client.exit(30000), { code: 0, signal: null });
    });
  });

test('with the lock on, F11 and the password leave full screen, and again return to it', { timeout: 180000 },
  async () => {
    await withClient(true, async ({ session, window, next }) => {
      const screen = await session.screenSize();
      assert.equal(await fullscreen(session, window), true, 'the window starts full screen');
      for (const expected of [false, true]) {
        const opened = next('box-open', 'the password box');
        await session.key('F11');
        await opened;
        const closed = next('box-closed', 'the box to close');
        await type(session, password);
        await session.key('Return');
        await closed;
        await waitFor(async () => (await fullscreen(session, window)) === expected, {
          timeout: 30000, what: `full screen ${expected ? 'on' : 'off'}`,
        });
        const wanted = expected ? screen : { width: 1100, height: 760 };
        await waitFor(async () => {
          const g = await session.geometry(window);
          return g.width === wanted.width && g.height === wanted.height;
        }, { timeout: 30000, what: `the window at ${wanted.width} × ${wanted.height}` });
        await focus(session, window);
      }
    });
  });

test('with the lock on, a close request from the window manager keeps the window and shows the box',
  { timeout: 180000 }, async () => {
    await withClient(true, async ({ session, client, window, reports, next }) => {
      // Alt+F4 is the window manager's close key; it never reaches the page. It is sent again while the
      // window manager may still be settling the focus.
      const opened = next('box-open', 'the password box');
      await waitFor(async () => {
        const seen = reports('ask').length;
        await session.key('alt+F4');
        return session.server.waitFor(() => reports('ask').length > seen, 3000, 'a close request').catch(() => false);
      }, { timeout: 60000, interval: 0, what: 'the close guard to ask for the password' });
      assert.deepEqual(reports('ask').map((report) => report.command), ['quit_app']);
      await opened;

      const again = next('ask', 'a second close request', 20000);
      await session.key('alt+F4');
      await again;
      await new Promise((resolve) => setTimeout(resolve, 1000));
      assert.equal(reports('box-open').length, 1, 'the open box stays the only one');
      assert.ok(client.running);
      assert.deepEqual(await session.windows('^Pelorant$'), [window]);
    });
  });

test('without a record, Ctrl+Shift+Q ends the client at once with 0', { timeout: 180000 }, async () => {
  await withClient(false, async ({ session, client, reports }) => {
    await session.key('ctrl+shift+q');
    assert.deepEqual(await client.exit(15000), { code: 0, signal: null });
    assert.equal(reports('box-open').length, 0);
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
