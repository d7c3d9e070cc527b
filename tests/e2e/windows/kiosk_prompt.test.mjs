// pelorant.exe under Wine: a page call over the bound is refused before it is parsed, the native prompt names the
// action it unlocks, and with the kiosk lock on the local screen's typed address waits for the teacher's password
// in that prompt.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { waitFor } from '../harness.mjs';
import { clientExe, localScreen, output, promptOpen, startClient, typeInPrompt, VK_ESCAPE, VK_RETURN,
  waitForPrompt, withWineSession } from './wine_harness.mjs';

const password = 'secreto';
const tooLarge = 'the call is larger than 16 KiB';

async function lock(session) {
  const program = session.startWindows(clientExe, [`--fijar-clave=${password}`]);
  assert.deepEqual(await program.exit(120000), { code: 0, signal: null }, output(program));
}

// The call as the page-script API posts it: its id last.
async function apiText(client, id, cmd, args) {
  const url = (await client.command('state')).source;
  return JSON.stringify({ cmd, args: JSON.stringify(args), raw: false, key: await client.key(), url, id });
}

function answerOf(client, id, what) {
  return waitFor(() => client.answers(id)[0], { timeout: 60000, what: `the answer to ${what}` });
}

async function promptAction(client) {
  const panel = (await client.windows()).find((w) => w.class === 'PelorantPasswordPrompt' && w.visible);
  return panel ? panel.title : null;
}

test('a page call over 16 KiB is refused unparsed, one at the bound is answered', { timeout: 300000 }, async () => {
  await withWineSession({ server: false }, async (session) => {
    const client = await startClient(session);
    await client.loaded(localScreen, { timeout: 120000 });

    // Ids of their own, apart from those of `client.call`. Exactly at the bound, in UTF-16 code units as the page counts them.
    const bare = await apiText(client, 101, 'kiosk_active', { pad: '' });
    const fits = await apiText(client, 101, 'kiosk_active', { pad: 'x'.repeat(16384 - bare.length) });
    assert.equal(fits.length, 16384);
    await client.post(fits);
    assert.deepEqual(await answerOf(client, 101, 'the call at the bound'), { id: 101, ok: true, value: false });

    // One more, and a quit with the lock off that would end the client if it were read.
    const over = await apiText(client, 102, 'kiosk_active', { pad: 'x'.repeat(16385 - bare.length) });
    await client.post(over);
    assert.deepEqual(await answerOf(client, 102, 'the call over the bound'), { id: 102, ok: false, value: tooLarge });
    await client.post(await apiText(client, 103, 'quit_app', { password: 'x'.repeat(20000) }));
    assert.deepEqual(await answerOf(client, 103, 'the large quit'), { id: 103, ok: false, value: tooLarge });
    // Not in the API's form: no id can be read without parsing, and no answer goes back.
    const text = JSON.stringify({ id: 104, cmd: 'quit_app', args: JSON.stringify({ pad: 'x'.repeat(20000) }) });
    await client.post(text);
    assert.deepEqual(await client.call('kiosk_active'), { ok: true, value: false }, 'the client goes on answering');
    assert.deepEqual(client.answers(104), []);
    assert.ok(client.program.running, output(client.program));
  });
});

test('with the lock on, the prompt names its action, and save_server waits for the teacher\'s password there: ' +
     'cancelled, nothing is stored; passed, the server is kept', { timeout: 400000 }, async () => {
  await withWineSession({}, async (session) => {
    const { server } = session;
    await lock(session);
    const client = await startClient(session);
    await client.loaded(localScreen, { timeout: 120000 });

    const keys = [
      ['Ctrl+Shift+Q', { vk: 0x51, scan: 0x10, kind: 'KEY_DOWN', ctrl: true, shift: true }, 'Cerrar Pelorant'],
      ['Ctrl+Shift+S', { vk: 0x53, scan: 0x1F, kind: 'KEY_DOWN', ctrl: true, shift: true }, 'Cambiar de servidor'],
      ['F11', { vk: 0x7A, scan: 0x57, kind: 'KEY_DOWN' }, 'Salir de pantalla completa'],
    ];
    for (const [name, key, action] of keys) {
      assert.equal((await client.command('accelerator_key', key)).handled, true, name);
      await waitForPrompt(client, true, name);
      assert.equal(await promptAction(client), action, name);
      await typeInPrompt(client, { keys: [VK_ESCAPE] });
      await waitForPrompt(client, false, `${name}: Escape`);
    }

    const stored = path.join(session.roaming, 'servidor.txt');
    const pings = () => server.requests().filter((r) => r.path === '/api/v1/ping').length;
    const cancelled = await client.send('save_server', { address: server.url });
    await waitForPrompt(client, true, 'save_server');
    assert.equal(await promptAction(client), 'Cambiar de servidor');
    assert.deepEqual(client.answers(cancelled), [], 'the call waits for the prompt');
    await typeInPrompt(client, { keys: [VK_ESCAPE] });
    assert.deepEqual(await answerOf(client, cancelled, 'the cancelled save_server'),
                     { id: cancelled, ok: false, value: 'Hace falta la clave del docente para cambiar de servidor.' });
    assert.equal(fs.existsSync(stored), false);
    assert.equal(pings(), 0, 'nothing was probed');

    const passed = await client.send('save_server', { address: server.url });
    await waitForPrompt(client, true, 'save_server again');
    await typeInPrompt(client, { text: password, keys: [VK_RETURN] });
    const answer = await answerOf(client, passed, 'save_server with the password');
    assert.deepEqual(answer, { id: passed, ok: true, value: { url: server.url, server_version: '1.0.0', too_old: false } });
    assert.equal(fs.readFileSync(stored, 'utf8'), server.url);
    assert.equal(await promptOpen(client), false);
    assert.ok(client.program.running, output(client.program));
  });
});
