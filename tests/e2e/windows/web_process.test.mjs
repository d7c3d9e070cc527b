// pelorant.exe under Wine when the web view's processes fail under the server page: the client loads the local
// screen by itself, whose search leads back to the server's start page. A browser process that ends takes the
// environment with it, and the client makes a new one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { localScreen, localScreenRoad, output, startClient, withWineSession } from './wine_harness.mjs';

test('after a renderer or the browser process ends under the server page, the local screen comes back and ' +
     'leads back to the server', { timeout: 400000 }, async () => {
  await withWineSession({}, async (session) => {
    const { server } = session;
    const client = await startClient(session, [`--server=${server.url}`]);
    await client.loaded(localScreen, { timeout: 120000 });
    const first = await localScreenRoad(client);
    assert.equal(first.navigation.cancelled, false);

    for (const kind of ['RENDER_PROCESS_EXITED', 'BROWSER_PROCESS_EXITED']) {
      const from = client.channel.records.length;
      const hellos = client.channel.all('hello').length;
      await client.command('process_failed', { kind });
      if (kind === 'BROWSER_PROCESS_EXITED') {
        await client.record((r) => r.what === 'hello', { from, timeout: 60000, what: 'a new environment' });
        assert.equal(client.channel.all('hello').length, hellos + 1);
        await client.record((r) => r.what === 'controller', { from, what: 'a new controller' });
      }
      // The client's own load, which the navigation rule lets reach the local screen.
      await client.record((r) => r.what === 'navigate' && r.url === localScreen, { from, what: `${kind}: the load` });
      await client.loaded(localScreen, { from, timeout: 60000 });
      assert.equal((await client.command('state')).source, localScreen, kind);

      const again = await localScreenRoad(client);
      assert.deepEqual(again.found.value, first.found.value, kind);
      assert.deepEqual([again.navigation.cancelled, again.navigation.source], [false, first.start], kind);
      assert.deepEqual(await client.call('kiosk_active'), { ok: true, value: false }, kind);
    }
    assert.ok(client.program.running, output(client.program));
    assert.deepEqual(client.channel.all('unimplemented'), []);
  });
});

test('a renderer that stays unresponsive is ended after its bound and the local screen comes back; one that ' +
     'answers again in time is kept', { timeout: 400000 }, async () => {
  await withWineSession({}, async (session) => {
    const client = await startClient(session, [`--server=${session.server.url}`]);
    await client.loaded(localScreen, { timeout: 120000 });
    const { start } = await localScreenRoad(client);

    // A page call is the renderer answering again.
    await client.command('process_failed', { kind: 'RENDER_PROCESS_UNRESPONSIVE' });
    assert.deepEqual(await client.call('kiosk_active'), { ok: true, value: false });
    await new Promise((resolve) => setTimeout(resolve, 25000));
    assert.deepEqual(client.channel.all('devtools'), [], 'a renderer that answered again was ended');
    assert.equal((await client.command('state')).source, start);

    const from = client.channel.records.length;
    await client.command('process_failed', { kind: 'RENDER_PROCESS_UNRESPONSIVE' });
    const ended = await client.record((r) => r.what === 'devtools', { from, timeout: 90000, what: 'the renderer ended' });
    assert.equal(ended.method, 'Page.crash');
    await client.loaded(localScreen, { from, timeout: 60000 });
    assert.equal((await localScreenRoad(client)).navigation.source, start);
    assert.ok(client.program.running, output(client.program));
  });
});
