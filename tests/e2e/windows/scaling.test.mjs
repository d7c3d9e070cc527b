// pelorant.exe under Wine at 96 and at 144 DPI (100 % and 150 %): the framed window's inside is 1100×760 logical
// pixels and the password prompt grows with the scale. Wine scales no program's windows, aware or not, so the
// manifest's per-monitor awareness is checked in the program file (windows.resources), not here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from '../harness.mjs';
import { kioskOption, localScreen, output, startClient, typeInPrompt, VK_ESCAPE, waitForPrompt, withWineSession }
  from './wine_harness.mjs';

const width = (rect) => rect.right - rect.left;
const height = (rect) => rect.bottom - rect.top;

async function measure(dpi) {
  return withWineSession({ server: false, screen: '1920x1200x24' }, async (session) => {
    // Wine takes the scale from the registry when a program starts.
    for (const key of ['HKCU\\Control Panel\\Desktop', 'HKCC\\Software\\Fonts']) {
      const reg = session.startWindows('reg', ['add', key, '/v', 'LogPixels', '/t', 'REG_DWORD', '/d', String(dpi),
                                               '/f']);
      assert.equal((await reg.exit(60000)).code, 0, output(reg));
    }
    const client = await startClient(session);
    await client.loaded(localScreen, { timeout: 120000 });
    assert.deepEqual(await client.call('toggle_fullscreen'), { ok: true, value: null });
    const framed = await waitFor(async () => {
      const state = await client.windowState();
      return width(state.rect) < width(state.monitor) ? state : null;
    }, { timeout: 30000, interval: 200, what: 'the framed window' });

    const set = await kioskOption(session, '--fijar-clave=secreto');
    assert.equal(set.code, 0, set.output);
    const f11 = await client.command('accelerator_key', { vk: 0x7a, scan: 0x57, kind: 'KEY_DOWN' });
    assert.equal(f11.handled, true);
    await waitForPrompt(client, true, 'F11');
    const prompt = (await client.windows()).find((w) => w.class === 'PelorantPasswordPrompt' && w.visible);
    await typeInPrompt(client, { keys: [VK_ESCAPE] });
    assert.ok(client.program.running, output(client.program));
    return { framed, prompt };
  });
}

test('per-monitor DPI aware: the window\'s 1100×760 and the prompt are logical pixels at 96 and at 144 DPI',
     { timeout: 600000 }, async () => {
  const normal = await measure(96);
  const large = await measure(144);
  for (const [{ framed }, dpi] of [[normal, 96], [large, 144]]) {
    assert.equal(framed.dpi, dpi);
    assert.deepEqual([width(framed.client), height(framed.client)], [1100 * dpi / 96, 760 * dpi / 96], `${dpi}`);
  }
  const ratio = width(large.prompt.rect) / width(normal.prompt.rect);
  assert.ok(Math.abs(ratio - 1.5) < 0.05, `the prompt at 144 DPI is ${ratio} times as wide`);
});
