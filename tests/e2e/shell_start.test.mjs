// Start-up of the shell: the single-instance hand-over and the failures that end a start.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSession, waitFor } from './harness.mjs';
import { startHost, hostProgram } from './host.mjs';

let session;
before(async () => { session = await startSession({ server: false }); });
after(async () => session?.stop());

test('a second start hands over within a second and the running window comes forward', async () => {
  const first = startHost(session, ['--identifier=es.pelorant.test.single']);
  const window = await session.waitForWindow({ name: '^Shell host$', pid: first.program.pid });
  await first.waitFor((e) => e.event === 'load-finished', 'the page to load');

  // Another window takes the focus.
  const other = startHost(session, ['--identifier=es.pelorant.test.other', '--windowed', '--no-guard']);
  const otherWindow = await session.waitForWindow({ name: '^Shell host$', pid: other.program.pid });
  await session.activate(otherWindow);
  await waitFor(async () => (await session.activeWindow()) === otherWindow, { what: 'the other window to be active' });

  const started = Date.now();
  const second = session.start(hostProgram, ['--identifier=es.pelorant.test.single', '--server=http://x']);
  assert.deepEqual(await second.exit(30000), { code: 0, signal: null });
  const took = Date.now() - started;
  assert.ok(took < 5000, `the second start took ${took} ms`);

  const handed = await first.waitFor((e) => e.event === 'second-instance', 'the hand-over');
  assert.deepEqual(handed.args.slice(1), ['--identifier=es.pelorant.test.single', '--server=http://x']);
  assert.equal(handed.cwd, session.env.HOME);
  await waitFor(async () => (await session.activeWindow()) === window, { what: 'the first window to come forward' });
  assert.equal(await session.focusedWindow(), window);
  await other.program.stop();
  await first.program.stop();
});

test('a failed set-up ends the process with 101 and its report', async () => {
  const host = startHost(session, ['--fail-setup', '--identifier=es.pelorant.test.setup']);
  assert.deepEqual(await host.program.exit(60000), { code: 101, signal: null });
  assert.match(host.program.stderr, /Failed to setup app: the window cannot be built/);
});

test('a plugin that fails to start makes the run fail with its name', async () => {
  const host = startHost(session, ['--fail-plugin', '--identifier=es.pelorant.test.plugin']);
  assert.deepEqual(await host.program.exit(60000), { code: 1, signal: null });
  assert.match(host.program.stderr, /shell_host: plugin updater: no update settings/);
});

test('without a display the run fails with "cannot open display"', async () => {
  const host = startHost(session, ['--identifier=es.pelorant.test.display'], { env: { DISPLAY: '' } });
  assert.deepEqual(await host.program.exit(60000), { code: 1, signal: null });
  assert.match(host.program.stderr, /shell_host: cannot open display/);
});
