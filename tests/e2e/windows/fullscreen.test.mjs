// pelorant.exe under Wine: the window starts full screen, borderless over the whole monitor; toggle_fullscreen
// takes it out and back, and with the lock on F11 does so only through the teacher's password, and a minimised
// or hidden window comes back full screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from '../harness.mjs';
import { clientExe, kioskOption, localScreen, output, startClient, typeInPrompt, VK_ESCAPE, VK_RETURN, waitForPrompt,
  withWineSession } from './wine_harness.mjs';

const run = promisify(execFile);
const WS_POPUP = 0x80000000;
const WS_CAPTION = 0x00c00000;
const WS_THICKFRAME = 0x00040000;

// Full screen: no caption or frame, and the window's rectangle is the monitor's.
function fullscreen(state) {
  const { rect, monitor } = state;
  const covers = rect.left === monitor.left && rect.top === monitor.top && rect.right === monitor.right &&
                 rect.bottom === monitor.bottom;
  const bare = (state.style & (WS_CAPTION | WS_THICKFRAME)) === 0 && (state.style & WS_POPUP) !== 0;
  if (covers && bare) return true;
  if (!covers && !bare) return false;
  return 'half';
}

async function waitForFullscreen(client, expected, what) {
  return waitFor(async () => {
    const state = await client.windowState();
    return fullscreen(state) === expected ? state : null;
  }, { timeout: 30000, interval: 200, what });
}

test('the window starts full screen; toggle_fullscreen leaves and restores it; with the lock on, F11 and the ' +
     'password do, and a minimised or hidden window comes back full screen', { timeout: 400000 }, async () => {
  await withWineSession({ server: false }, async (session) => {
    const client = await startClient(session);
    await client.loaded(localScreen, { timeout: 120000 });
    const start = await waitForFullscreen(client, true, 'the window full screen at the start');
    assert.equal(start.title, 'Pelorant');
    assert.equal(start.visible, true);

    for (const expected of [false, true]) {
      assert.deepEqual(await client.call('toggle_fullscreen'), { ok: true, value: null });
      const state = await waitForFullscreen(client, expected, `full screen ${expected ? 'on' : 'off'}`);
      if (!expected) {
        const width = state.rect.right - state.rect.left;
        assert.ok(width < start.rect.right - start.rect.left, JSON.stringify(state));
      }
    }
    assert.deepEqual(start.rect, (await client.windowState()).rect, 'back where it was');

    // Minimised, the full-screen window comes back as its taskbar button brings it.
    await client.command('system_command', { command: 'MINIMIZE' });
    await waitFor(async () => (await client.windowState()).iconic, { timeout: 30000, interval: 200,
                                                                      what: 'the window minimised' });
    await client.command('system_command', { command: 'RESTORE' });
    const restored = await waitForFullscreen(client, true, 'the window restored full screen');
    assert.deepEqual([restored.iconic, restored.rect], [false, start.rect]);

    // The lock switched on while the client runs counts at once.
    const set = session.startWindows(clientExe, ['--fijar-clave=secreto']);
    assert.equal((await set.exit(120000)).code, 0, output(set));
    assert.deepEqual(await client.call('toggle_fullscreen', { password: 'secreto' }),
                     { ok: false, value: 'Clave incorrecta' });
    assert.equal(fullscreen(await client.windowState()), true, 'a page\'s password changes nothing');
    const f11 = await client.command('accelerator_key', { vk: 0x7a, scan: 0x57, kind: 'KEY_DOWN' });
    assert.equal(f11.handled, true);
    await waitForPrompt(client, true, 'F11');
    await typeInPrompt(client, { text: 'secreto', keys: [VK_RETURN] });
    await waitForPrompt(client, false, 'the right password');
    await waitForFullscreen(client, false, 'full screen off by the teacher');

    // With the lock on, a minimised window comes back at once, full screen.
    await run('xdotool', ['windowminimize', await session.waitForWindow({ name: '^Pelorant$' })],
              { env: session.env, timeout: 30000 });
    const back = await waitForFullscreen(client, true, 'the minimised window back full screen');
    assert.deepEqual([back.iconic, back.visible], [false, true]);

    // So does a window that another program hid, out of full screen by the teacher before.
    assert.equal((await client.command('accelerator_key', { vk: 0x7a, scan: 0x57, kind: 'KEY_DOWN' })).handled, true);
    await waitForPrompt(client, true, 'F11 again');
    await typeInPrompt(client, { text: 'secreto', keys: [VK_RETURN] });
    await waitForFullscreen(client, false, 'full screen off by the teacher again');
    await client.command('hide');
    const shown = await waitFor(async () => {
      const state = await client.windowState();
      return state.visible && fullscreen(state) === true ? state : null;
    }, { timeout: 30000, interval: 200, what: 'the hidden window back, shown and full screen' });
    assert.equal(shown.iconic, false);
    assert.ok(client.program.running, output(client.program));
  });
});

const VK_MENU = 0x12;
const VK_SPACE = 0x20;
const VK_RIGHT = 0x27;
const VK_DOWN = 0x28;
const press = (...vks) => [...vks.map((vk) => ({ vk })), ...vks.reverse().map((vk) => ({ vk, up: true }))];

test('locked and full screen, the window holds its rectangle: no window menu, no Move, Size, Maximize or Restore, ' +
     'no SetWindowPos from outside; F11 is answered before its prompt opens', { timeout: 400000 }, async () => {
  await withWineSession({ server: false }, async (session) => {
    const set = await kioskOption(session, '--fijar-clave=secreto');
    assert.equal(set.code, 0, set.output);
    const client = await startClient(session);
    await client.loaded(localScreen, { timeout: 120000 });
    const start = await waitForFullscreen(client, true, 'the window full screen at the start');
    const menuShown = async () => (await client.windows()).some((w) => w.class === '#32768' && w.visible);
    const settle = () => new Promise((resolve) => setTimeout(resolve, 1500));
    const held = async (what) => {
      await settle();
      const state = await client.windowState();
      assert.deepEqual(state.rect, start.rect, what);
      assert.equal(fullscreen(state), true, what);
      assert.equal(await menuShown(), false, `${what}: no window menu`);
    };

    // The key is taken at once; the prompt opens only after the web view's handler has returned.
    const f11 = await client.command('accelerator_key', { vk: 0x7a, scan: 0x57, kind: 'KEY_DOWN' });
    assert.deepEqual([f11.handled, f11.changed_in_handler], [true, false]);
    await waitForPrompt(client, true, 'F11');
    await typeInPrompt(client, { keys: [VK_ESCAPE] });
    await waitForPrompt(client, false, 'Escape');

    // Alt+Space, then the keys that would pick Move and slide the window.
    await client.command('send_input', { keys: press(VK_MENU, VK_SPACE) });
    await settle();
    assert.equal(await menuShown(), false, 'Alt+Space opens no window menu');
    await client.command('send_input', { keys: [...press(VK_DOWN), ...press(VK_RETURN), ...press(VK_RIGHT),
                                                ...press(VK_RIGHT), ...press(VK_RETURN)] });
    await held('Alt+Space and the keys after it');

    for (const command of ['MOVE', 'SIZE']) {
      await client.command('system_command', { command });
      await settle();
      await client.command('send_input', { keys: [...press(VK_RIGHT), ...press(VK_DOWN), ...press(VK_RIGHT),
                                                  ...press(VK_RETURN)] });
      await held(command);
    }
    for (const command of ['MAXIMIZE', 'RESTORE']) {
      await client.command('system_command', { command });
      await held(command);
    }
    await client.command('system_command', { command: 'KEYMENU', lparam: VK_SPACE });
    await held('SC_KEYMENU');
    const moved = await client.command('set_window_pos', { x: 40, y: 30, width: 640, height: 480 });
    assert.equal(moved.called, true);
    await held('SetWindowPos from outside');
    assert.ok(client.program.running, output(client.program));
  });
});
