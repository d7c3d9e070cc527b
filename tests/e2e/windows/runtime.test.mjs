// pelorant.exe under Wine without a usable WebView2 runtime: it says so in a message box of its own and ends
// with 101 once the box is closed, without making a web view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from '../harness.mjs';
import { output, startClient, withWineSession } from './wine_harness.mjs';

const run = promisify(execFile);

const cases = [
  ['no runtime', 'none', /^no se pudo iniciar Pelorant: no WebView2 runtime is installed/m],
  ['a runtime older than the client needs', '80.0.361.48',
   /^no se pudo iniciar Pelorant: the WebView2 runtime 80\.0\.361\.48 is older than /m],
];

for (const [why, version, line] of cases) {
  test(`with ${why} the client shows its message box and ends with 101`, { timeout: 300000 }, async () => {
    await withWineSession({ server: false }, async (session) => {
      const client = await startClient(session, [], { env: { PELORANT_FAKE_WEBVIEW2_VERSION: version } });
      const box = await session.waitForWindow({ name: '^Pelorant$', timeout: 120000 });
      assert.ok(client.program.running, 'the box waits for the user');
      // The box's own button, with the keyboard as a user would.
      await waitFor(async () => {
        await run('xdotool', ['windowactivate', '--sync', box], { env: session.env, timeout: 30000 }).catch(() => {});
        await run('xdotool', ['key', 'Return'], { env: session.env, timeout: 30000 });
        return client.program.exit(3000).then(() => true, () => false);
      }, { timeout: 60000, interval: 0, what: 'the message box to close' });
      assert.deepEqual(await client.program.exit(), { code: 101, signal: null }, output(client.program));
      assert.match(client.program.stderr, line);
      assert.equal(client.channel.connections, 0, 'no environment was made');
    });
  });
}
