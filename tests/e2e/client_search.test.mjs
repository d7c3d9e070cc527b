// The real client's server search: it finds the demo server named by --server=, lists what it tried when
// nothing answers, and keeps its event loop free while probes wait.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { startSession } from './harness.mjs';
import { freePort } from './inspector.mjs';
import { startClient, localScreen, defaultAddresses, requestLines } from './client.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => session?.stop());

// A server that accepts connections and never answers.
async function silentServer() {
  const sockets = new Set();
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

test('the client finds the server that --server= names and find_server answers its FoundServer', async (t) => {
  const { server } = session;
  const client = await startClient(session, [`--server=${server.url}`]);
  t.after(() => client.stop());
  await server.waitFor(() => requestLines(server).includes('GET /?equipo=compartido'), 60000, 'the start page');
  const lines = requestLines(server);
  assert.ok(lines.indexOf('GET /api/v1/ping') < lines.indexOf('GET /?equipo=compartido'), lines.join('\n'));

  // In change mode the local screen searches only when asked, so the page's own call gets the answer. Only the
  // client itself takes the window there: without a lock, change_server does. Its answer may go with the page.
  await client.evaluate("window.__pelorantShell.core.invoke('change_server', {}); true");
  await client.waitForLocation((href) => href === `${localScreen}?cambiar=1`, 'the local screen in change mode');
  const found = await client.invoke('find_server');
  assert.deepEqual(found, { ok: true, value: { url: server.url, server_version: '1.0.0', too_old: false } });
  assert.deepEqual(Object.keys(found.value), ['url', 'server_version', 'too_old']);
});

test('with nothing answering the local screen lists the tried addresses, --server= first', async (t) => {
  const nobody = `http://127.0.0.1:${await freePort()}`;
  const client = await startClient(session, [`--server=${nobody}/`]);
  t.after(() => client.stop());
  // A machine-wide file whose address holds markup, quotes and a non-ASCII letter: it travels as text.
  const odd = 'http://aula "<b>ñ</b>"';
  fs.mkdirSync(client.machine, { recursive: true });
  fs.writeFileSync(path.join(client.machine, 'servidor.txt'), odd.slice('http://'.length));
  const tried = await client.waitForPage(`(() => {
    const items = [...document.querySelectorAll('#tried li')].map((item) => item.textContent);
    return items.length > 0 && !document.getElementById('manual').hidden ? items : null;
  })()`, 'the tried addresses');
  assert.deepEqual(tried, [nobody, odd, ...defaultAddresses]);
  assert.equal(await client.evaluate("document.querySelector('#tried b')"), null);
  assert.equal(await client.evaluate("document.getElementById('status').textContent"),
               'No encuentro el servidor de tu clase.');
  assert.deepEqual(await client.invoke('find_server'), { ok: false, value: [nobody, odd, ...defaultAddresses] });
});

test('the event loop answers at once while a search waits on seven candidates, three of them silent', async (t) => {
  const silent = [await silentServer(), await silentServer(), await silentServer()];
  t.after(() => Promise.all(silent.map((server) => server.close())));
  const client = await startClient(session, [`--server=${silent[0].url}`]);
  t.after(() => client.stop());
  fs.mkdirSync(client.machine, { recursive: true });
  fs.writeFileSync(path.join(client.machine, 'servidor.txt'), ` ${silent[1].url}/\n`);
  fs.mkdirSync(client.roaming, { recursive: true });
  fs.writeFileSync(path.join(client.roaming, 'servidor.txt'), silent[2].url);
  await client.waitForLocation((href) => href.startsWith(localScreen), 'the local screen');

  // The page times `app_version`, which the client answers on its event loop, while its own search runs.
  const measured = await client.evaluate(`(async () => {
    const invoke = window.__pelorantShell.core.invoke;
    const started = performance.now();
    let settled = false;
    const search = invoke('find_server').then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }))
      .finally(() => { settled = true; });
    const answers = [];
    while (!settled) {
      const asked = performance.now();
      await invoke('app_version');
      answers.push(Math.round(performance.now() - asked));
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return { result: await search, took: Math.round(performance.now() - started), answers };
  })()`, { timeout: 60000 });

  assert.deepEqual(measured.result, { ok: false, value: [...silent.map((s) => s.url), ...defaultAddresses] });
  // The silent servers held the search for about the probes' 3-second deadline.
  assert.ok(measured.took >= 2500, `the search took ${measured.took} ms`);
  assert.ok(measured.answers.length >= 10, `answers during the search: ${measured.answers}`);
  assert.ok(Math.max(...measured.answers) < 1000, `answer times during the search: ${measured.answers}`);
});

test('without a loadable libcurl the client says why once on standard error and goes on searching', async (t) => {
  const { server } = session;
  // A file that is no library, found first under libcurl's name.
  const folder = fs.mkdtempSync(path.join(session.dir, 'no-curl-'));
  fs.writeFileSync(path.join(folder, 'libcurl.so.4'), 'not a library');
  const before = server.requests().length;
  const client = await startClient(session, [`--server=${server.url}`], { env: { LD_LIBRARY_PATH: folder } });
  t.after(() => client.stop());
  const tried = await client.waitForPage(`(() => {
    const items = [...document.querySelectorAll('#tried li')].map((item) => item.textContent);
    return items.length > 0 ? items : null;
  })()`, 'the failed first search');
  assert.equal(tried[0], server.url);
  // The next search starts 5 s after the failed one: its failure is not written again.
  await new Promise((resolve) => setTimeout(resolve, 7000));
  assert.equal(client.program.stderr.match(/^the HTTP library could not start: .+$/gm)?.length, 1,
               client.program.stderr);
  assert.ok(client.program.running);
  assert.equal(server.requests().length, before, 'no request reached the server');
});
