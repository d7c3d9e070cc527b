// pelorant.exe under Wine with the fake WebView2 runtime: the start-up to the local screen, which the client
// serves from its stored files at the local origin, and the page calls, answered once with the invoke key and
// dropped without it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { sourceDir, waitFor } from '../harness.mjs';
import { localScreen, output, startClient, withWineSession } from './wine_harness.mjs';

const dropped = /^pelorant: dropped a page call that carried a wrong invoke key$/gm;
const version = fs.readFileSync(path.join(sourceDir, 'CMakeLists.txt'), 'utf8').match(/project\(pelorant VERSION (\S+)/)[1];

function header(headers, name) {
  const found = Object.entries(headers).find(([key]) => key.toLowerCase() === name.toLowerCase());
  return found?.[1];
}

test('the client starts on the local screen and answers its loads from the stored files, 404 for the rest',
  { timeout: 300000 }, async () => {
    await withWineSession({ server: false }, async (session) => {
      const client = await startClient(session);
      const hello = await client.record((r) => r.what === 'hello', { timeout: 120000, what: 'the environment' });
      assert.deepEqual(hello.custom_schemes, [
        { scheme: 'pelorant', treat_as_secure: true, has_authority: true, allowed_origins: [] },
      ]);
      await client.record((r) => r.what === 'resource_filter' && r.pattern === 'pelorant://*',
                          { what: 'the local origin filter' });
      await client.loaded(localScreen, { timeout: 120000 });
      assert.equal((await client.command('state')).source, localScreen);

      const ui = (name) => fs.readFileSync(path.join(sourceDir, 'ui', name));
      const font = 'atkinson-hyperlegible-latin-400-normal.woff2';
      const served = [
        ['/index.html', 'text/html; charset=utf-8', ui('index.html')],
        // The local screen's modes come as a query; the file is the same.
        ['/index.html?cambiar=1', 'text/html; charset=utf-8', ui('index.html')],
        ['/app.js', 'text/javascript; charset=utf-8', ui('app.js')],
        ['/style.css', 'text/css; charset=utf-8', ui('style.css')],
        ['/icono.svg', 'image/svg+xml', ui('icono.svg')],
        [`/fonts/${font}`, 'font/woff2',
         fs.readFileSync(path.join(sourceDir, 'ui/node_modules/@fontsource/atkinson-hyperlegible/files', font))],
      ];
      for (const [file, type, bytes] of served) {
        const answer = await client.command('resource', { url: `pelorant://pelorant.invalid${file}` });
        assert.deepEqual([answer.matched, answer.handled], [true, true], file);
        assert.deepEqual([answer.status, header(answer.headers, 'Content-Type')], [200, type], file);
        assert.ok(Buffer.from(answer.body_base64, 'base64').equals(bytes), `${file}: the stored bytes`);
      }
      for (const url of ['pelorant://pelorant.invalid/nada.html', 'pelorant://pelorant.invalid/fonts/',
                         'pelorant://pelorant.invalid/../CMakeLists.txt', 'pelorant://otro.invalid/index.html']) {
        const answer = await client.command('resource', { url });
        assert.deepEqual([answer.matched, answer.handled, answer.status], [true, true, 404], url);
      }
      assert.ok(client.program.running, output(client.program));
      assert.deepEqual(client.channel.all('unimplemented'), []);
    });
  });

test('a page call with the invoke key is answered exactly once; a message without it, or that is no call, is ' +
     'dropped with one line and no answer', { timeout: 300000 }, async () => {
  await withWineSession({ server: false }, async (session) => {
    const client = await startClient(session);
    await client.loaded(localScreen, { timeout: 120000 });
    const key = await client.key();
    assert.match(key, /^.{16,}$/);

    const answered = await client.send('app_version');
    const rejected = await client.send('no_such_command');
    const message = (fields) => JSON.stringify({ id: 900, cmd: 'app_version', args: '{}', raw: false,
                                                 url: localScreen, ...fields });
    const drops = [
      ['no key', message({ id: 901 })],
      ['a wrong key', message({ id: 902, key: `${key}x` })],
      ['an empty key', message({ id: 903, key: '' })],
      ['no JSON', 'app_version'],
      ['JSON but no object', JSON.stringify([904, 'app_version', key])],
      ['no command', JSON.stringify({ id: 905, args: '{}', raw: false, key, url: localScreen })],
      ['the key but arguments that are no text', message({ id: 907, key, args: {} })],
    ];
    for (const [, text] of drops) await client.post(text);
    // Not a string: the page script never posts one.
    await client.channel.command('web_message', { json: { id: 906, cmd: 'app_version', args: '{}', raw: false, key,
                                                          url: localScreen } });
    // The client reads the messages in order: once a later call is answered, every earlier one has been read.
    const last = await client.send('kiosk_active');
    await waitFor(() => client.answers(last).length > 0, { timeout: 60000, what: 'the last call\'s answer' });
    await new Promise((resolve) => setTimeout(resolve, 3000));

    assert.deepEqual(client.answers(answered), [{ id: answered, ok: true, value: version }]);
    assert.deepEqual(client.answers(rejected),
                     [{ id: rejected, ok: false, value: 'Command no_such_command not allowed by ACL' }]);
    assert.deepEqual(client.answers(last), [{ id: last, ok: true, value: false }]);
    for (const id of [900, 901, 902, 903, 904, 905, 906, 907]) assert.deepEqual(client.answers(id), [], `call ${id}`);
    const replies = client.channel.all('post_message').length + client.channel.all('post_message_json').length;
    assert.equal(replies, 3, 'no other reply was posted');
    // The C runtime keeps standard error in its buffer while it is a pipe: a clean end writes it out.
    await client.command('post_close');
    assert.deepEqual(await client.program.exit(60000), { code: 0, signal: null });
    assert.equal(client.program.stderr.match(dropped)?.length, drops.length + 1, output(client.program));
  });
});
