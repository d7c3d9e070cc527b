// pelorant.exe under Wine: the exit bar is the client's own, native child windows above the web view on a server
// page (none on the local screen), moved by the real pointer; with the lock on its button opens the native
// password prompt, which lies above the bar, and the right password quits with 0.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from '../harness.mjs';
import { kioskOption, localScreen, localScreenRoad, output, startClient, typeInPrompt, VK_RETURN, waitForPrompt,
  withWineSession } from './wine_harness.mjs';

const password = 'secreto';
const zoneClass = 'PelorantExitBarZone';
const panelClass = 'PelorantExitBar';

const centre = (rect) => ({ x: Math.round((rect.left + rect.right) / 2), y: Math.round((rect.top + rect.bottom) / 2) });

// The bar's windows as the client's window holds them now: zone, panel, the hint and the buttons in the panel.
async function bar(client) {
  const windows = await client.windows();
  const panel = windows.find((w) => w.class === panelClass);
  const inPanel = windows.filter((w) => panel && w.parent === panel.hwnd);
  return {
    windows,
    zone: windows.find((w) => w.class === zoneClass),
    panel,
    hint: inPanel.find((w) => w.class.toLowerCase() === 'static'),
    button: (title) => inPanel.find((w) => w.class.toLowerCase() === 'button' && w.title === title),
  };
}

function waitForBar(client, test, what, timeout = 30000) {
  return waitFor(async () => {
    const now = await bar(client);
    return test(now) ? now : null;
  }, { timeout, interval: 100, what: `the exit bar: ${what}` });
}

// Moves the real pointer along `steps` until the bar passes `test`, again while it does not: a move that the
// system folds into the next one is made once more.
function pointerUntil(client, steps, test, what) {
  return waitFor(async () => {
    for (const step of steps) await client.command('send_input', { mouse: [step] });
    return waitForBar(client, test, what, 3000).catch(() => null);
  }, { timeout: 60000, interval: 0, what: `the exit bar: ${what}` });
}

test('the exit bar: none on the local screen; on a server page a hot zone along the top edge and a panel that ' +
     'shows its hint once, slides down under the real pointer and hides when it leaves; with the lock on its ' +
     'button opens the native prompt above it, whose right password quits with 0', { timeout: 600000 }, async () => {
  await withWineSession({}, async (session) => {
    const set = await kioskOption(session, `--fijar-clave=${password}`);
    assert.equal(set.code, 0, set.output);
    const client = await startClient(session, [`--server=${session.server.url}`]);
    await client.loaded(localScreen, { timeout: 120000 });
    const local = await bar(client);
    assert.deepEqual([local.zone, local.panel], [undefined, undefined], 'no bar on the local screen');

    const road = await localScreenRoad(client);
    assert.equal(road.navigation.cancelled, false);
    // The page's window covers the client area.
    const page = (await client.windows()).find((w) => w.class === 'PelorantFakeWebView2').rect;
    // The first display: the panel with the hint, at the top edge.
    const first = await waitForBar(client, (b) => b.zone && b.panel?.visible && b.hint?.visible, 'the first display');
    assert.deepEqual([first.zone.rect.left, first.zone.rect.top, first.zone.rect.right],
                     [page.left, page.top, page.right], 'the zone along the client area\'s top edge');
    assert.equal(first.zone.rect.bottom - first.zone.rect.top, 6, 'the zone is 6 pixels high at 96 DPI');
    assert.equal(first.hint.title, 'Para cerrar, acerca el mouse al borde de arriba.');
    assert.ok(first.button('Cerrar Pelorant') && first.button('Pantalla completa'), 'both buttons');
    // Then it goes up on its own, and the hint with it.
    await waitForBar(client, (b) => b.panel && !b.panel.visible, 'hidden after the first display');

    // The real pointer on the zone brings it down, without the hint; leaving it sends it up again.
    const zone = [{ x: centre(first.zone.rect).x, y: first.zone.rect.top + 2 }];
    const isDown = (b) => b.panel?.visible && b.panel.rect.top === page.top;
    const shown = await pointerUntil(client, zone, isDown, 'down');
    assert.equal(shown.hint?.visible ?? false, false, 'no hint after the first display');
    await pointerUntil(client, [centre(shown.panel.rect), centre(page)], (b) => !b.panel.visible,
                       'hidden once the pointer left it');

    const down = await pointerUntil(client, zone, isDown, 'down again');
    await client.command('send_input', { mouse: [{ ...centre(down.button('Cerrar Pelorant').rect), action: 'click' }] });
    await waitForPrompt(client, true, 'the bar\'s button');
    const windows = await client.windows();
    const order = (cls) => windows.findIndex((w) => w.class === cls);
    assert.ok(order('PelorantPasswordPrompt') < order(panelClass), 'the prompt above the bar');
    assert.ok(client.program.running, output(client.program));

    await typeInPrompt(client, { text: password, keys: [VK_RETURN] });
    assert.deepEqual(await client.program.exit(60000), { code: 0, signal: null }, output(client.program));
  });
});

test('without the lock the bar\'s "Cerrar Pelorant" ends the client with 0 at once, with no prompt',
  { timeout: 300000 }, async () => {
    await withWineSession({}, async (session) => {
      const client = await startClient(session, [`--server=${session.server.url}`]);
      await client.loaded(localScreen, { timeout: 120000 });
      assert.equal((await localScreenRoad(client)).navigation.cancelled, false);
      const first = await waitForBar(client, (b) => b.panel?.visible && b.button('Cerrar Pelorant'), 'shown');
      const page = (await client.windows()).find((w) => w.class === 'PelorantFakeWebView2').rect;
      const zone = [{ x: centre(first.zone.rect).x, y: first.zone.rect.top + 2 }];
      const down = await pointerUntil(client, zone, (b) => b.panel?.visible && b.panel.rect.top === page.top, 'down');
      await client.command('send_input', { mouse: [{ ...centre(down.button('Cerrar Pelorant').rect), action: 'click' }] });
      assert.deepEqual(await client.program.exit(60000), { code: 0, signal: null }, output(client.program));
    });
  });
