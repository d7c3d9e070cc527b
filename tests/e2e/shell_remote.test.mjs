// The shell on pages of the demo classroom server: the API there, frames, refused navigations and windows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSession } from './harness.mjs';
import { startHost } from './host.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => session?.stop());

test('a server page gets the API and its calls are answered with the page\'s address', async () => {
  const { server } = session;
  const calls = [['echo', { n: 1 }], ['refused', null]];
  const start = `${server.url}/?calls=${encodeURIComponent(JSON.stringify(calls))}`;
  const host = startHost(session, [`--url=${start}`, '--identifier=es.pelorant.test.remote']);
  const report = await server.waitFor(() => server.reports().find((r) => r.page === start), 60000, 'the page report');
  assert.equal(report.api, 'object');
  assert.equal(report.updater, true);
  assert.deepEqual(report.init, ['init']);
  assert.deepEqual(report.results, [
    { cmd: 'echo', ok: true, value: { command: 'echo', args: { n: 1 }, raw: false, page_url: start, window: 'main',
                                      webview: 'main' } },
    { cmd: 'refused', ok: false, value: 'Command refused not allowed by ACL' },
  ]);
  await host.program.stop();
});

test('refused navigations, frames and new windows never reach the server', async () => {
  const { server } = session;
  const other = server.url.replace('127.0.0.1', 'localhost');
  server.config.pages['/frames.html'] = `<!doctype html><meta charset="utf-8"><title>Frames</title>
    <style>a { position: fixed; inset: 0; display: block; }</style>
    <iframe src="/inner.html"></iframe>
    <iframe src="${other}/refused-frame"></iframe>
    <a href="${server.url}/popup" target="_blank">ventana nueva</a>
    <script>
      fetch('/report', { method: 'POST', body: JSON.stringify({ page: 'frames', init: window.__hostInit || null }) });
      setTimeout(function () { location.href = '${other}/refused-page'; }, 0);
    </script>`;
  server.config.pages['/inner.html'] = `<!doctype html><meta charset="utf-8"><script>
      fetch('/report', { method: 'POST', body: JSON.stringify({ page: 'inner', api: typeof window.__pelorantShell,
                                                                 init: window.__hostInit || null }) });
    </script>`;
  const host = startHost(session, [`--url=${server.url}/frames.html`, '--refuse-host=localhost',
                                   '--identifier=es.pelorant.test.frames']);
  const decided = (suffix, allowed) => (e) => e.event === 'navigation' && e.url.endsWith(suffix) && e.allowed === allowed;
  await host.waitFor(decided('/refused-frame', false), 'the refused frame');
  await host.waitFor(decided('/refused-page', false), 'the refused page');
  // A click on a link to a new window (a user gesture, so that WebKit's pop-up blocker lets it through).
  const window = await session.waitForWindow({ name: '^Shell host$', pid: host.program.pid });
  await session.click(window, 600, 600);
  await host.waitFor((e) => e.event === 'navigation' && e.url.endsWith('/popup'), 'the new-window request');
  const inner = await server.waitFor(() => server.reports().find((r) => r.page === 'inner'), 60000, 'the frame');
  assert.deepEqual(inner, { page: 'inner', api: 'object', init: null });
  const frames = await server.waitFor(() => server.reports().find((r) => r.page === 'frames'), 60000, 'the page');
  assert.deepEqual(frames.init, ['init']);

  // The page that was shown stays, no second window opened, and the server saw none of the refused requests.
  assert.deepEqual(await session.windows('^Shell host$'), [window]);
  const paths = server.requests().map((r) => r.path);
  for (const refused of ['/refused-frame', '/refused-page', '/popup']) assert.ok(!paths.includes(refused), refused);
  await host.program.stop();
});
