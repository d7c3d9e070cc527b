// pelorant.exe under Wine on a server page: with the kiosk lock on, a download and a server's authentication
// request are cancelled (no file, no dialog, nothing sent); without the lock the runtime goes on as it does by
// default. Save-as, external schemes and the PDF viewer's Save and Print are refused either way, and the
// runtime's overrides from the environment never apply.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { kioskOption, localScreen, localScreenRoad, output, startClient, withWineSession } from './wine_harness.mjs';

test('a page\'s downloads and a server\'s authentication request: cancelled while locked, left to the runtime ' +
     'while unlocked', { timeout: 600000 }, async () => {
  await withWineSession({}, async (session) => {
    const { server } = session;
    const folder = path.join(session.prefix, 'drive_c', 'descargas');
    for (const locked of [false, true]) {
      const round = locked ? 'locked' : 'unlocked';
      if (locked) {
        const set = await kioskOption(session, '--fijar-clave=secreto');
        assert.equal(set.code, 0, set.output);
      }
      // Set on a pupil's account, the runtime's own overrides would pick another runtime, data folder or
      // arguments: the client clears them before it makes the environment.
      const overrides = {
        WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: 'C:\\otro-navegador',
        WEBVIEW2_USER_DATA_FOLDER: 'C:\\otros-datos',
        WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS: '--remote-debugging-port=9222',
        WEBVIEW2_RELEASE_CHANNEL_PREFERENCE: '1',
        webview2_release_channels: '0,1,2',
      };
      const client = await startClient(session, [`--server=${server.url}`], { env: locked ? {} : overrides });
      await client.loaded(localScreen, { timeout: 120000 });
      const hello = client.channel.all('hello')[0];
      assert.deepEqual(hello.overrides, {}, round);
      assert.equal(hello.browser_folder, null, round);
      assert.ok(!String(hello.user_data_folder).includes('otros-datos'), round);
      assert.ok(!String(hello.additional_browser_arguments ?? '').includes('remote-debugging'), round);
      const road = await localScreenRoad(client);
      assert.equal(road.navigation.cancelled, false, round);
      assert.deepEqual(await client.call('kiosk_active'), { ok: true, value: locked });
      // Locked, the server page's document (its frames too) starts with the script that keeps it from opening
      // print and file dialogs.
      const refusal = client.channel.all('script_added').find((r) => r.script.includes('__pelorantNoDialogs'));
      assert.equal(Boolean(refusal), locked, round);
      const page = client.channel.all('document_created').find((r) => r.url === road.start);
      assert.equal(page.scripts.includes(refusal?.id), locked, round);

      const downloads = [
        `${server.url}/adjunto.pdf`,
        'data:application/octet-stream;base64,cGVsb3JhbnQ=',
        `blob:${server.url}/3f1c2d4e-0000-4000-8000-000000000000`,
      ];
      for (const [i, url] of downloads.entries()) {
        const file = `${round}-${i}.bin`;
        const answer = await client.command('download', { url, path: `C:\\descargas\\${file}`, content: 'datos' });
        const what = `${round}: ${url}`;
        assert.deepEqual([answer.cancelled, answer.dialog, answer.saved], [locked, !locked, !locked], what);
        assert.equal(fs.existsSync(path.join(folder, file)), !locked, what);
      }

      // The realm is the server's text: a dialog with it would look like the client's own.
      const challenge = 'Basic realm="Pelorant - Clave del docente"';
      const asked = await client.command('authentication', { url: `${server.url}/privado`, challenge });
      assert.deepEqual([asked.cancelled, asked.dialog, asked.sent], [locked, !locked, false], round);

      // Locked or not: no save-as dialog, no other program for an external scheme, no PDF Save, Save as or Print.
      const saveAs = await client.command('save_as', { mime_type: 'application/pdf' });
      assert.deepEqual([saveAs.raised, saveAs.cancelled, saveAs.dialog, saveAs.saved], [true, true, false, false], round);
      for (const url of ['ms-settings:', 'mailto:profe@example.org', 'search-ms:query=cmd']) {
        const launch = await client.command('external_scheme', { url });
        assert.deepEqual([launch.raised, launch.cancelled, launch.dialog], [true, true, false], `${round}: ${url}`);
      }
      const { toolbar } = await client.command('pdf');
      for (const item of ['SAVE', 'SAVE_AS', 'PRINT', 'MORE_SETTINGS']) assert.ok(!toolbar.includes(item), item);
      assert.ok(toolbar.includes('ZOOM_IN'), JSON.stringify(toolbar));
      assert.ok(client.program.running, output(client.program));

      if (!locked) {
        await client.command('post_close');
        assert.deepEqual(await client.program.exit(60000), { code: 0, signal: null }, output(client.program));
      }
    }
  });
});
