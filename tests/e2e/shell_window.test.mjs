// Window behaviour through the test host: leaving full screen, close prevention, exit codes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startSession, waitFor } from './harness.mjs';
import { startHost } from './host.mjs';

let session;
before(async () => { session = await startSession({ server: false }); });
after(async () => session?.stop());

// Alt+F4 through openbox, sent again until the host logs one more close request (a key can be lost while the
// window manager is still settling the focus).
async function requestClose(host, window) {
  const before = host.events().filter((e) => e.event === 'close-requested').length;
  return waitFor(async () => {
    if (!host.program.running) return true;
    await session.activate(window).catch(() => {});
    await session.key('alt+F4').catch(() => {});
    return waitFor(() => host.events().filter((e) => e.event === 'close-requested').length > before || !host.program.running,
                   { timeout: 3000, what: 'a close request' }).catch(() => false);
  }, { timeout: 60000, interval: 0, what: 'the close request to arrive' });
}

const pageWith = (calls) => `index.html?calls=${encodeURIComponent(JSON.stringify(calls))}`;

test('leaving full screen shows the window at its inner size', async () => {
  const host = startHost(session, [`--url=${pageWith([['fullscreen', {}]])}`, '--identifier=es.pelorant.test.fs']);
  const window = await session.waitForWindow({ name: '^Shell host$', pid: host.program.pid });
  const report = await host.report('local');
  assert.deepEqual(report.results[0], { cmd: 'fullscreen', ok: true, value: false });
  await waitFor(async () => {
    const g = await session.geometry(window);
    return g.width === 1100 && g.height === 760;
  }, { timeout: 30000, what: 'the window to be 1100 × 760' });
  await host.program.stop();
});

test('a close request is held back while the hook prevents it, then the process ends with 0', async () => {
  const flag = path.join(session.dir, 'hold-close');
  fs.writeFileSync(flag, '');
  const host = startHost(session, [`--close-flag=${flag}`, '--identifier=es.pelorant.test.close']);
  const window = await session.waitForWindow({ name: '^Shell host$', pid: host.program.pid });
  await host.waitFor((e) => e.event === 'load-finished', 'the page to load');
  await requestClose(host, window);
  await host.waitFor((e) => e.event === 'close-requested' && e.prevented === true, 'a prevented close');
  assert.ok(host.program.running);
  assert.deepEqual(await session.windows('^Shell host$'), [window]);

  fs.rmSync(flag);
  await requestClose(host, window);
  assert.deepEqual(await host.program.exit(30000), { code: 0, signal: null });
});

test('App::exit ends the process with its code', async () => {
  const host = startHost(session, [`--url=${pageWith([['exit', { code: 7 }]])}`, '--identifier=es.pelorant.test.exit']);
  assert.deepEqual(await host.program.exit(60000), { code: 7, signal: null });
});
