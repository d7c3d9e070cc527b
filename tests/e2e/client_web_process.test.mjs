// The real client when its web process dies or hangs under a server page: the window comes back through the
// local screen by itself, the bridge answers the new page, and the kiosk lock holds throughout. WebKit's
// inspector loses the page with its web process, so the pages report what they see to the demo server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSession, waitFor } from './harness.mjs';
import { connectInspector } from './inspector.mjs';
import { startClient, localScreen, requestLines, withServerConfig, closeRequest, waitForPrompt } from './client.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => session?.stop());

// A start page that reports when it is shown, with what the page scripts gave it.
const reportingPage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>Aula</title></head><body><h1>Aula</h1>
<script>
(function () {
  function report(event, extra) {
    navigator.sendBeacon('/report', JSON.stringify(Object.assign({ event: event, page: location.href }, extra || {})));
  }
  window.__pelorantShell.core.invoke('kiosk_active', {}).then(function (locked) {
    report('shown', { keys: typeof window.__pelorantKeys, locked: locked });
  });
})();
</script></body></html>`;

// A page that hangs its web process a moment after it has reported.
const hangingPage = `<!doctype html><title>Cuelga</title><h1>Cuelga</h1>
<script>
navigator.sendBeacon('/report', JSON.stringify({ event: 'hanging' }));
setTimeout(function () { for (;;) {} }, 500);
</script>`;

// The next report of `event` after those already seen.
function nextReport(server, event, what, timeout = 60000) {
  const seen = server.reports().filter((r) => r.event === event).length;
  return () => server.waitFor(() => server.reports().filter((r) => r.event === event)[seen], timeout, what);
}

test('a web process killed under the server page: the server page comes back and its page call is answered',
  async (t) => {
    const { server } = session;
    const client = await startClient(session, [`--server=${server.url}`]);
    t.after(() => client.stop());
    const first = await server.waitFor(() => server.reports().find((r) => !r.event), 60000, 'the server page');
    assert.deepEqual(first.results, [{ cmd: 'kiosk_active', ok: true, value: false }]);
    const before = server.requests().length;
    const reports = server.reports().length;

    const killed = await client.killWebProcesses();
    assert.ok(killed.length > 0, 'a web process to kill');
    const started = Date.now();
    const again = await server.waitFor(() => server.reports().slice(reports).find((r) => !r.event), 30000,
                                       'the server page again');
    t.diagnostic(`the server page was back ${Date.now() - started} ms after the kill`);
    assert.equal(again.page, `${server.url}/?equipo=compartido`);
    assert.equal(again.api, 'object');
    assert.equal(again.updater, true);
    assert.deepEqual(again.results, [{ cmd: 'kiosk_active', ok: true, value: false }]);
    // Through the local screen: its search probed the server before it handed over again.
    const lines = requestLines(server).slice(before);
    assert.ok(lines.indexOf('GET /api/v1/ping') >= 0 &&
              lines.indexOf('GET /api/v1/ping') < lines.indexOf('GET /?equipo=compartido'), lines.join('\n'));
    assert.ok(client.program.running);
  });

test('after a web process death the local screen comes back as at start-up, not as after a lost connection',
  async (t) => {
    const { server } = session;
    const client = await startClient(session, [`--server=${server.url}`]);
    t.after(() => client.stop());
    await client.waitForLocation((href) => href === `${server.url}/?equipo=compartido`, 'the server page');
    // Pings go unanswered from now on, so the local screen stays and says what its failed search found.
    await withServerConfig(session, { ping: false }, async () => {
      await client.killWebProcesses();
      // The inspector of the page that died is gone with it: each look connects afresh to the page there is.
      const port = Number(client.env.WEBKIT_INSPECTOR_HTTP_SERVER.split(':')[1]);
      const look = async (expression) => {
        const page = await connectInspector(port, { timeout: 5000, output: () => client.program.stderr });
        try {
          return await page.evaluate(expression, { timeout: 3000 });
        } finally {
          page.close();
        }
      };
      const seen = (expression, what) => waitFor(() => look(expression), { timeout: 30000, interval: 500, what });
      assert.equal(await seen("location.href.startsWith('pelorant:') && location.href", 'the local screen'),
                   localScreen);
      const status = await seen(
        "document.getElementById('tried').children.length > 0 && document.getElementById('status').textContent",
        'the failed search');
      assert.equal(status, 'No encuentro el servidor de tu clase.');
    });
  });

test('with the lock on, a dead web process keeps the window, and the page that comes back asks for the password',
  async (t) => {
    await withServerConfig(session, { pages: { '/': reportingPage } }, async (server) => {
      const reports = server.reports().length;
      const client = await startClient(session, [`--server=${server.url}`]);
      t.after(() => client.stop());
      const set = client.again(['--fijar-clave=secreto']);
      assert.deepEqual(await set.exit(60000), { code: 0, signal: null });
      const window = await client.window();
      await server.waitFor(() => server.reports().slice(reports).find((r) => r.event === 'shown'), 60000,
                           'the server page');
      const back = nextReport(server, 'shown', 'the server page again');
      await client.killWebProcesses();
      // Closing while no web process runs: the close guard holds the window.
      await session.key('alt+F4');
      const page = await back();
      assert.deepEqual({ keys: page.keys, locked: page.locked }, { keys: 'boolean', locked: true });
      assert.ok(client.program.running);
      assert.deepEqual(await session.windows('^Pelorant$'), [window]);

      // The keys and the close guard over the new page: the client's own password prompt.
      await session.activate(window);
      await session.click(window, 20, 300);
      await session.key('ctrl+shift+q');
      await waitForPrompt(session);
      await session.key('Escape');
      await waitForPrompt(session, false);
      await closeRequest(session);
      assert.ok(client.program.running);
      assert.deepEqual(await session.windows('^Pelorant$'), [window]);
    });
  });

test('a web process that stays unresponsive for about 15 s is ended and the server page comes back',
  async (t) => {
    await withServerConfig(session, { pages: { '/cuelga': hangingPage } }, async (server) => {
      const client = await startClient(session, [`--server=${server.url}`]);
      t.after(() => client.stop());
      await client.waitForLocation((href) => href === `${server.url}/?equipo=compartido`, 'the server page');
      const hanging = nextReport(server, 'hanging', 'the hanging page');
      await client.evaluate(`location.assign(${JSON.stringify(`${server.url}/cuelga`)})`);
      await hanging();
      const reports = server.reports().length;
      await new Promise((resolve) => setTimeout(resolve, 1500));
      // WebKit judges the web process by its answer to input.
      await session.key('a');
      const started = Date.now();
      await server.waitFor(() => server.reports().slice(reports).find((r) => !r.event), 90000,
                           'the server page again');
      const took = Date.now() - started;
      t.diagnostic(`the server page was back ${took} ms after the key`);
      assert.ok(took >= 12000, `back after ${took} ms`);
      assert.ok(client.program.running);
    });
  });
