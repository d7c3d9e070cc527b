// The hostile page (tests/fixtures/hostile_page.html) reaches for the file system: a file input opened at each
// click, downloads of every kind, the context menu's downloads and a login with a realm that reads like the
// client's own box. With the kiosk lock on none of it opens a dialog or writes a file, and the page learns
// nothing; with the lock off the web view does as it always did.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { waitFor } from './harness.mjs';
import { waitForPrompt } from './client.mjs';
import { downloadTexts, hostileFiles } from './hostile_files.mjs';
import { password, typeText, withKioskClient, xdotool } from './kiosk_client.mjs';

const hostilePage = fs.readFileSync(new URL('../fixtures/hostile_page.html', import.meta.url), 'utf8');

// The files under the client's and the session's home folders that hold a download, finished or not.
function downloads(session, client) {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) {
        walk(file);
      } else if (entry.isFile()) {
        const text = fs.statSync(file).size < 65536 ? fs.readFileSync(file, 'utf8') : '';
        if (/wkdownload|datos|profile|bashrc|adjunto|binario/.test(entry.name) ||
            downloadTexts.some((t) => text.includes(t))) found.push({ file, text });
      }
    }
  };
  for (const home of new Set([client.env.HOME, session.env.HOME])) walk(home);
  return found;
}

const requested = (session, wanted) => session.server.requests().filter((r) => r.path === wanted).length;

// A plain page with the same roads, without the hostile page's traps: a file input that each click opens, an
// attachment it downloads, a login it asks for and an image link for the context menu.
const plainPage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>Aula</title></head>
<body style="margin:0;height:100vh;background:rgb(0,128,0)">
<input id="archivo" type="file" style="position:fixed;top:0;left:0;opacity:0">
<a id="enlace" href="/adjunto" style="position:fixed;left:20px;bottom:20px"><img src="/imagen.png" width="160" height="120" alt=""></a>
<script>
  var send = function (event, extra) { navigator.sendBeacon('/report', JSON.stringify({ event: event, extra: extra })); };
  addEventListener('pageshow', function () { send('shown'); });
  var input = document.getElementById('archivo');
  input.addEventListener('change', function () { send('file', input.files.length); });
  addEventListener('click', function (event) {
    if (event.target !== input) input.click();
  }, true);
  setTimeout(function () {
    var a = document.createElement('a');
    a.href = '/adjunto';
    document.body.appendChild(a);
    a.click();
    fetch('/clave').then(function (answer) { send('login', answer.status); }, function () { send('login', 'failed'); });
  }, 300);
</script></body></html>`;

// "Download Linked File" from the context menu of the page's image link: the third entry.
async function downloadLinkedFile(session, window) {
  const { height } = await session.screenSize();
  await xdotool(session, ['mousemove', '--window', window, '--sync', '100', String(height - 80), 'click', '3']);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  for (const key of ['Down', 'Down', 'Down', 'Return']) await session.key(key);
}

test('with the lock on, the hostile page opens no file chooser or login dialog and writes no file: no other ' +
     'window, no file, the page learns nothing, and the teacher still quits', { timeout: 180000 }, async () => {
  await withKioskClient(true, async ({ session, client, window, reports }) => {
    // Each click into the page asks for the file chooser.
    await session.click(window, 640, 200);
    await session.click(window, 600, 240);
    await session.server.waitFor(() => reports('login')[0], 30000, 'the page\'s login to be answered');
    await session.server.waitFor(() => requested(session, '/binario') > 0, 30000, 'the last download');
    // Time for whatever would be written or shown.
    await new Promise((resolve) => setTimeout(resolve, 3000));

    assert.deepEqual(await session.windows('.'), [window], 'no dialog, no other window');
    assert.deepEqual(downloads(session, client), [], 'no download reached a file');
    assert.deepEqual(reports('file'), [], 'no file reached the page');
    assert.equal(reports('shown').length, 1, 'the page stayed');
    assert.deepEqual(session.server.requests().filter((r) => r.headers.authorization), [], 'no credentials sent');
    assert.ok(requested(session, '/clave') >= 2, 'the frame and the fetch both asked');
    assert.ok(client.program.running);

    await session.key('ctrl+shift+q');
    await waitForPrompt(session);
    await typeText(session, password);
    await session.key('Return');
    assert.deepEqual(await client.program.exit(30000), { code: 0, signal: null });
  }, { pages: { '/': hostilePage }, files: hostileFiles });
});

// The same roads with the lock off and on: the web view's own behaviour, then none of it.
test('the plain page\'s attachment is saved with the lock off; with it on neither it nor the context menu\'s ' +
     'download, its file chooser or a login dialog', { timeout: 240000 }, async () => {
  const saved = (session, client) => downloads(session, client).filter((d) => d.text === 'adjunto del servidor');
  await withKioskClient(false, async ({ session, client }) => {
    await waitFor(() => saved(session, client).length === 1, { timeout: 30000, what: 'the attachment in a file' });
  }, { pages: { '/': plainPage }, files: hostileFiles });

  await withKioskClient(true, async ({ session, client, window, reports }) => {
    await session.server.waitFor(() => reports('login')[0], 30000, 'the login to be answered unasked');
    await downloadLinkedFile(session, window);
    await session.click(window, 640, 100);
    await new Promise((resolve) => setTimeout(resolve, 3000));
    assert.deepEqual(await session.windows('.'), [window], 'no dialog, no other window');
    assert.deepEqual(downloads(session, client), [], 'no download reached a file');
    assert.deepEqual(reports('file'), []);
  }, { pages: { '/': plainPage }, files: hostileFiles });
});
