// pelorant.exe under Wine started a second time: it hands over to the running client and ends with 0, and the
// running client's window comes back from the taskbar to the front.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from '../harness.mjs';
import { clientExe, localScreen, output, startClient, withWineSession } from './wine_harness.mjs';

const run = promisify(execFile);

test('a second start hands over and ends with 0; the running window is restored and in front', { timeout: 300000 },
  async () => {
    await withWineSession({ server: false }, async (session) => {
      const client = await startClient(session);
      await client.loaded(localScreen, { timeout: 120000 });
      await waitFor(async () => (await client.windowState()).foreground, { timeout: 30000, what: 'the window in front' });

      // Minimised as the window manager would do it, on the window's X window.
      const xWindow = await session.waitForWindow({ name: '^Pelorant$' });
      await run('xdotool', ['windowminimize', xWindow], { env: session.env, timeout: 30000 });
      await waitFor(async () => (await client.windowState()).iconic, { timeout: 30000, what: 'the window minimised' });

      const second = session.startWindows(clientExe, ['--server=http://127.0.0.1:9/', 'otro'], {
        env: { PELORANT_FAKE_WEBVIEW2_PORT: String(client.channel.port) },
      });
      assert.deepEqual(await second.exit(120000), { code: 0, signal: null }, output(second));
      const state = await waitFor(async () => {
        const now = await client.windowState();
        return !now.iconic && now.foreground ? now : null;
      }, { timeout: 30000, what: 'the window restored and in front' });
      assert.equal(state.visible, true);
      // The second start never got as far as the web view, and the first one goes on as it was.
      assert.equal(client.channel.connections, 1);
      assert.equal((await client.command('state')).source, localScreen);
      assert.ok(client.program.running, output(client.program));
    });
  });
