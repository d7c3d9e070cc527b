// pelorant.exe under Wine on a standard account's token (the Administrators group for deny only): with an update
// on offer, install_update fails with its own message before anything is downloaded or started, and the client
// runs on. An administrator's account updates as before (update_packages.test.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { buildDir, clientExe, localScreen, output, startClient, withWineSession } from './wine_harness.mjs';

const standardAccount = path.join(buildDir, 'tests', 'standard_account.exe');
const winPath = (file) => `Z:${file.replaceAll('/', '\\')}`;

test('on a standard account an offered update fails at once with its message; nothing is downloaded or started ' +
     'and the client goes on', { timeout: 400000 }, async () => {
  await withWineSession({}, async (session) => {
    const { server } = session;
    Object.assign(server.config, {
      manifest: { version: '9.0.0', platforms: {
        'windows-x86_64-msi': { url: `${server.url}/installer.msi`, signature: 'c2lnbmF0dXJl' },
        'windows-x86_64': { url: `${server.url}/installer.exe`, signature: 'c2lnbmF0dXJl' },
      } },
    });
    const client = await startClient(session, [winPath(clientExe), `--server=${server.url}`],
                                     { program: standardAccount });
    await client.loaded(localScreen, { timeout: 120000 });
    const found = await client.call('find_server', {}, { timeout: 120000 });
    assert.equal(found.ok, true, JSON.stringify(found));
    assert.deepEqual(await client.call('check_update', {}, { timeout: 60000 }),
                     { ok: true, value: { version: '9.0.0', auto: true } });

    const answer = await client.call('install_update', {}, { timeout: 60000 });
    assert.deepEqual(answer, { ok: false, value: 'Esta cuenta no puede instalar la actualización: hace falta una ' +
                                                 'cuenta de administrador del equipo.' });
    assert.deepEqual(server.requests().filter((r) => r.path.startsWith('/installer')), []);
    assert.ok(client.program.running, output(client.program));
    assert.deepEqual(await client.call('kiosk_active'), { ok: true, value: false }, 'the client goes on answering');
    await client.command('post_close');
    assert.deepEqual(await client.program.exit(60000), { code: 0, signal: null }, output(client.program));
  });
});
