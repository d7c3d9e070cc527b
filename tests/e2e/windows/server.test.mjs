// pelorant.exe under Wine on the local screen's road to the demo classroom server: find_server asks the server
// over WinHTTP, the page then moves to the server's start page, and there the navigation rule keeps the window
// on the server's origin, and no page opens a window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { defaultAddresses, requestLines } from '../client.mjs';
import { localScreen, localScreenRoad, output, startClient, withWineSession } from './wine_harness.mjs';

test('the local screen finds the server over WinHTTP and the window moves to its start page, where the ' +
     'navigation rule allows only the server\'s origin and new windows are refused', { timeout: 300000 }, async () => {
  await withWineSession({}, async (session) => {
    const { server } = session;
    const client = await startClient(session, [`--server=${server.url}`]);
    await client.loaded(localScreen, { timeout: 120000 });

    const road = await localScreenRoad(client);
    assert.deepEqual(road.found, { ok: true, value: { url: server.url, server_version: '1.0.0', too_old: false } });
    assert.equal(road.start, `${server.url}/?equipo=compartido`);
    assert.deepEqual([road.navigation.cancelled, road.navigation.source], [false, road.start]);
    // The pages come from the fake web view, which loads nothing: every request the server saw is the client's.
    const lines = requestLines(server);
    assert.ok(lines.includes('GET /api/v1/ping'), lines.join('\n'));
    assert.ok(lines.includes('GET /api/v1/desktop/latest.json'), lines.join('\n'));
    const ping = server.requests().find((r) => r.path === '/api/v1/ping');
    assert.equal(ping.headers['user-agent'], 'WinHTTP');

    // The server page's calls: those the remote grant names, nothing more.
    assert.deepEqual(await client.call('kiosk_active'), { ok: true, value: false });
    assert.deepEqual(await client.call('find_server'),
                     { ok: false, value: 'Command find_server not allowed by ACL' });

    const navigations = [
      // [url, options, cancelled, why]
      ['http://example.invalid/x', {}, true, 'a foreign origin'],
      [`http://localhost:${server.port}/`, {}, true, 'the same server under another host name'],
      [`https://127.0.0.1:${server.port}/`, {}, true, 'the same host and port under https'],
      [`${localScreen}?cambiar=1`, {}, true, 'the local screen by a page, without the password'],
      [localScreen, {}, true, 'the very address of the client\'s own load at the start, by a page'],
      [localScreen, { in_frame: true }, true, 'the local screen in a frame'],
      ['http://example.invalid/frame', { in_frame: true }, true, 'a foreign frame'],
      [`${server.url}/marco`, { in_frame: true }, false, 'a frame of the server'],
      [`${server.url}/otra?x=1`, {}, false, 'another page of the server'],
      [road.start, {}, false, 'back to the start page'],
    ];
    for (const [url, options, cancelled, why] of navigations) {
      const before = (await client.command('state')).source;
      const reply = await client.navigate(url, options);
      assert.equal(reply.cancelled, cancelled, why);
      assert.equal(reply.source, cancelled || options.in_frame ? before : url, why);
    }

    const windows = await client.windows();
    for (const url of [`${server.url}/nueva`, 'http://example.invalid/popup']) {
      const reply = await client.command('new_window', { url });
      assert.deepEqual([reply.handled, reply.new_window_set], [true, false], url);
    }
    assert.deepEqual((await client.windows()).map((w) => w.hwnd), windows.map((w) => w.hwnd), 'no new window');
    assert.equal((await client.command('state')).source, road.start);
    assert.ok(client.program.running, output(client.program));
  });
});

test('with no server to be found the search lists what it tried; the address form keeps the address in the ' +
     'user\'s roaming folder and the window moves to that server', { timeout: 300000 }, async () => {
  await withWineSession({}, async (session) => {
    const { server } = session;
    const client = await startClient(session);
    await client.loaded(localScreen, { timeout: 120000 });
    assert.deepEqual(await client.call('find_server'), { ok: false, value: defaultAddresses });

    const saved = await client.call('save_server', { address: ` ${server.url}/ ` });
    assert.deepEqual(saved, { ok: true, value: { url: server.url, server_version: '1.0.0', too_old: false } });
    assert.equal(fs.readFileSync(path.join(session.roaming, 'servidor.txt'), 'utf8'), server.url);
    const start = `${server.url}/?equipo=compartido`;
    assert.equal((await client.navigate(start)).cancelled, false);
    assert.equal((await client.command('state')).source, start);
    assert.ok(client.program.running, output(client.program));
  });
});
