// The kiosk lock in the real client: the shortcut keys, the teacher's password box, full screen, the close
// guard and the local screen's change mode, on a server page of the demo server that reports what it sees. The
// box lives in a closed shadow root that no page script reaches; the tests read it through the web view's
// inspector.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { buildDir, startSession, waitFor } from './harness.mjs';
import { connectInspector, freePort } from './inspector.mjs';
import { closeRequest } from './client.mjs';

const run = promisify(execFile);
const program = path.join(buildDir, 'pelorant');
const password = 'secreto';

// The server's start page. It reports to /report when it is shown or left and when the password box appears
// or goes: the page sees only the box's host, a child of the root element beside the exit bar's. Its green
// background tells it apart from the local screen on the screen.
const serverPage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>Aula</title></head>
<body style="margin:0;height:100vh;background:rgb(0,128,0)"><h1>Aula de prueba</h1>
<script>
(function () {
  function report(event, extra) {
    var body = Object.assign({ event: event, page: location.href }, extra || {});
    navigator.sendBeacon('/report', JSON.stringify(body));
  }
  function host() {
    return document.querySelector('html > div:not(#pelorant-bar)');
  }
  var box = null;
  new MutationObserver(function () {
    var found = host();
    if (found && found !== box) {
      box = found;
      report('box-open', { shadow: found.shadowRoot !== null, fields: document.querySelectorAll('input').length });
    }
    if (!found && box) {
      box = null;
      report('box-closed');
    }
  }).observe(document.documentElement, { childList: true });
  addEventListener('pageshow', function (event) { report('shown', { persisted: event.persisted }); });
  addEventListener('pagehide', function () { report('left'); });
})();
</script></body></html>`;

// A page that tries every trick to get at the password (tests/fixtures/hostile_page.html).
const hostilePage = readFileSync(new URL('../fixtures/hostile_page.html', import.meta.url), 'utf8');

async function withClient(locked, body, page = serverPage) {
  const session = await startSession({ server: { pages: { '/': page } } });
  let inspector;
  try {
    if (locked) {
      const set = session.start(program, [`--fijar-clave=${password}`]);
      assert.deepEqual(await set.exit(60000), { code: 0, signal: null });
    }
    const port = await freePort();
    const client = session.start(program, [`--server=${session.server.url}`],
                                 { env: { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` } });
    const window = await session.waitForWindow({ name: '^Pelorant$', pid: client.pid });
    const reports = (event) => session.server.reports().filter((report) => report.event === event);
    const next = async (event, what, timeout = 30000) => {
      const seen = reports(event).length;
      return session.server.waitFor(() => reports(event)[seen], timeout, what);
    };
    await session.server.waitFor(() => reports('shown')[0], 60000, 'the server page');
    inspector = await connectInspector(port, { output: () => client.stderr });
    await focus(session, window);
    await body({ session, client, window, reports, next, box: () => boxState(inspector) });
  } finally {
    inspector?.close();
    await session.stop();
  }
}

// The open password box as the user sees it, read through the inspector's view of the document, which shows
// closed shadow roots too; null when no box is open.
async function boxState(inspector) {
  const { root } = await inspector.call('DOM.getDocument', {});
  const html = root.children.find((node) => node.nodeName === 'HTML');
  const bar = (node) => (node.attributes || []).includes('pelorant-bar');
  const host = html.children.find((node) => node.nodeName === 'DIV' && !bar(node));
  if (!host) return null;
  const shadow = host.shadowRoots[0].nodeId;
  const text = async (selector) => {
    const { nodeId } = await inspector.call('DOM.querySelector', { nodeId: shadow, selector });
    const { outerHTML } = await inspector.call('DOM.getOuterHTML', { nodeId });
    return outerHTML.replace(/<[^>]*>/g, '');
  };
  const { object } = await inspector.call('DOM.resolveNode', { nodeId: shadow });
  const { result } = await inspector.call('Runtime.callFunctionOn', {
    objectId: object.objectId,
    functionDeclaration: 'function () { return this.activeElement === this.querySelector("input"); }',
    returnByValue: true,
  });
  return { closed: host.shadowRoots[0].shadowRootType === 'closed', text: await text('form'),
           message: await text('[role="alert"]'), focused: result.value };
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
    await withClient(true, async ({ session, client, next, box }) => {
      const opened = next('box-open', 'the password box');
      await session.key('ctrl+shift+q');
      const seen = await opened;
      assert.deepEqual([seen.shadow, seen.fields], [false, 0], 'the page sees neither the shadow root nor a field');
      const shown = await box();
      assert.match(shown.text, /Clave del docente/);
      assert.equal(shown.closed, true);
      assert.equal(shown.focused, true);

      await type(session, 'mala');
      const sent = Date.now();
      await session.key('Return');
      const failed = await waitFor(async () => {
        const state = await box();
        return state.message ? { ...state, after: Date.now() - sent } : null;
      }, { timeout: 30000, interval: 100, what: 'the failure in the box' });
      assert.equal(failed.message, 'Clave incorrecta');
      assert.ok(failed.after >= 900 && failed.after < 5000, `answered after ${failed.after} ms`);
      assert.equal(failed.focused, true);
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
    await withClient(true, async ({ session, client, window, reports, box }) => {
      await closeRequest(session);
      assert.match((await box()).text, /Clave del docente/);

      // A second close request while the box is open changes nothing; the page cannot tell when it arrives.
      await session.key('alt+F4');
      await new Promise((resolve) => setTimeout(resolve, 3000));
      assert.equal(reports('box-open').length, 1, 'the open box stays the only one');
      assert.equal(reports('box-closed').length, 0);
      assert.ok(client.running);
      assert.deepEqual(await session.windows('^Pelorant$'), [window]);
    });
  });

test('on a hostile page the close guard opens the real box, and the page gets nothing of the password',
  { timeout: 180000 }, async () => {
    await withClient(true, async ({ session, client, reports, box }) => {
      assert.equal(reports('shown')[0].extra.askReplaced, false, 'the page could not replace __pelorantAsk');
      await closeRequest(session);
      assert.equal((await box()).focused, true, 'the page could not pull the focus out of the box');

      await type(session, 'mala');
      await session.key('Return');
      await waitFor(async () => (await box()).message === 'Clave incorrecta', {
        timeout: 30000, interval: 100, what: 'the failure in the box',
      });
      assert.ok(client.running);
      await type(session, password);
      await session.key('Return');
      assert.deepEqual(await client.exit(30000), { code: 0, signal: null });

      assert.deepEqual(reports('fake-ask'), [], "the close guard never called the page's function");
      assert.deepEqual(reports('caught').map((report) => report.extra), [], 'nothing reached the page');
      const all = JSON.stringify(session.server.reports());
      for (const typed of [password, 'mala']) assert.ok(!all.includes(typed), `no report holds "${typed}"`);
    }, hostilePage);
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
