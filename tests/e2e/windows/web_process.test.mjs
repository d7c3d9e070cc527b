// pelorant.exe under Wine when the web view's processes fail under the server page: the client loads the local
// screen by itself, whose search leads back to the server's start page. A browser process that ends takes the
// environment with it, and the client makes a new one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from '../harness.mjs';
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

test('a web view that cannot be made again after the browser process ended is tried again, waiting longer each ' +
     'time, with the window kept full screen, until it comes back', { timeout: 400000 }, async () => {
  await withWineSession({}, async (session) => {
    const client = await startClient(session, [`--server=${session.server.url}`]);
    await client.loaded(localScreen, { timeout: 120000 });
    await localScreenRoad(client);
    const before = await client.windowState();

    const from = client.channel.records.length;
    await client.command('fail_environments', { count: 2 });
    await client.command('process_failed', { kind: 'BROWSER_PROCESS_EXITED' });
    const failed = await waitFor(() => {
      const found = client.channel.records.slice(from).filter((r) => r.what === 'environment_failed');
      return found.length >= 2 ? found : null;
    }, { timeout: 60000, what: 'two failed environments' });
    assert.equal(failed.length, 2);
    assert.ok(client.program.running, output(client.program));
    const meanwhile = await client.windowState();
    assert.deepEqual([meanwhile.rect, meanwhile.style], [before.rect, before.style], 'the window as it was');

    await client.record((r) => r.what === 'controller', { from, timeout: 60000, what: 'the third try\'s controller' });
    await client.loaded(localScreen, { from, timeout: 60000 });
    assert.equal(client.channel.records.slice(from).filter((r) => r.what === 'hello').length, 3);
    // Growing waits: the second failure came a while after the first, the success a while after that.
    const times = client.channel.records.slice(from).filter((r) => r.what === 'hello').map((r) => r.received);
    assert.ok(times[2] - times[1] > times[1] - times[0], times.join());
    assert.ok(client.program.running, output(client.program));
  });
});

test('the return to the local screen after a lost connection loads the plain way when no script can run: on the ' +
     'runtime\'s error page at once, and on a page that hangs once its script has not run for a while',
{ timeout: 400000 }, async () => {
  await withWineSession({}, async (session) => {
    const { server } = session;
    const client = await startClient(session, [`--server=${server.url}`]);
    await client.loaded(localScreen, { timeout: 120000 });
    const { start } = await localScreenRoad(client);
    const lost = (r) => r.what === 'navigate' && r.url.startsWith(`${localScreen}?sin_conexion=1`);

    // The page hangs; then the server goes.
    await client.command('hang');
    let from = client.channel.records.length;
    await server.close();
    const script = await client.record((r) => r.what === 'execute_script' && r.script.includes('location.replace'),
                                       { from, timeout: 120000, what: 'the load in place of the page' });
    assert.equal(script.ran, false);
    const plain = await client.record(lost, { from, timeout: 30000, what: 'the plain load after the script did not run' });
    await client.loaded(plain.url, { from, timeout: 60000 });

    // The runtime's error page for the server's start page: the plain load, with no script.
    from = client.channel.records.length;
    const failed = await client.navigate(start, { fail: 'CANNOT_CONNECT' });
    assert.equal(failed.cancelled, false);
    await client.record(lost, { from, timeout: 120000, what: 'the plain load from the error page' });
    assert.deepEqual(client.channel.records.slice(from).filter((r) => r.what === 'execute_script'), []);
    assert.ok(client.program.running, output(client.program));
  });
});
