// pelorant.exe under Wine with the kiosk lock: the kiosk options write and remove the record in
// %ProgramData%\Pelorant, and with the lock on the close keys and the window manager's close request open the
// client's native password prompt, where only the right password quits.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { waitFor } from '../harness.mjs';
import { promptMessageShown } from '../client.mjs';
import { buildDir, kioskOption, localScreen, output, promptOpen, startClient, typeInPrompt, VK_ESCAPE, VK_RETURN,
  waitForPrompt, withWineSession } from './wine_harness.mjs';

const password = 'secreto';
const run = promisify(execFile);
const sddlTool = path.join(buildDir, 'tests', 'sddl.exe');

// The owner and rules of a path as SDDL text; `set` gives it others.
async function sddl(session, ...args) {
  const program = session.startWindows(sddlTool, args);
  const { code } = await program.exit(60000);
  assert.equal(code, 0, `sddl ${args.join(' ')}: ${output(program)}`);
  return program.stdout.trim();
}

// The rights that let a trustee change a folder or file: write, append (add file, add folder), delete child,
// delete, write rules, write owner, and the generic ones.
const WRITING = 0x2 | 0x4 | 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x40000000 | 0x10000000;
function writersOf(text) {
  return [...text.matchAll(/\(A;[^;]*;([^;]*);;;([^)]*)\)/g)]
    .filter(([, rights]) => rights === 'FA' || rights === 'GA' || rights === 'GW' ||
                            (/^0x/.test(rights) && (Number(rights) & WRITING) !== 0))
    .map(([, , trustee]) => trustee);
}

test('--fijar-clave= writes %ProgramData%\\Pelorant\\quiosco.txt and --quitar-clave removes it, each ending ' +
     'at once', { timeout: 300000 }, async () => {
  await withWineSession({ server: false }, async (session) => {
    const record = path.join(session.machine, 'quiosco.txt');
    const set = await kioskOption(session, `--fijar-clave=${password}`);
    assert.deepEqual([set.code, set.signal], [0, null], set.output);
    const first = fs.readFileSync(record, 'utf8');
    assert.match(first, /^[0-9a-f]+\$[0-9a-f]{64}$/);
    assert.ok(!first.includes(password));

    // A new password replaces the record; an empty one is refused and keeps it.
    const again = await kioskOption(session, '--fijar-clave=otra clave');
    assert.equal(again.code, 0, again.output);
    const second = fs.readFileSync(record, 'utf8');
    assert.notEqual(second, first);
    const empty = await kioskOption(session, '--fijar-clave=');
    assert.equal(empty.code, 1, empty.output);
    assert.equal(fs.readFileSync(record, 'utf8'), second);

    for (const round of ['the record', 'nothing']) {
      const removed = await kioskOption(session, '--quitar-clave');
      assert.equal(removed.code, 0, `removing ${round}: ${removed.output}`);
      assert.equal(fs.existsSync(record), false);
    }
  });
});

test('without the lock the window manager\'s close request ends the client with 0', { timeout: 300000 },
  async () => {
    await withWineSession({ server: false }, async (session) => {
      const client = await startClient(session);
      await client.loaded(localScreen, { timeout: 120000 });
      await client.command('post_close');
      assert.deepEqual(await client.program.exit(60000), { code: 0, signal: null }, output(client.program));
    });
  });

test('with the lock on, the close keys and WM_CLOSE open the native prompt and keep the client; the page\'s ' +
     'quit_app asks for the password there; a wrong one keeps it, the right one ends it with 0',
{ timeout: 400000 }, async () => {
  await withWineSession({ server: false }, async (session) => {
    const set = await kioskOption(session, `--fijar-clave=${password}`);
    assert.equal(set.code, 0, set.output);
    const client = await startClient(session);
    await client.loaded(localScreen, { timeout: 120000 });
    assert.deepEqual(await client.call('kiosk_active'), { ok: true, value: true });

    // The keys as the browser process reports them, and typed on the window itself.
    const held = (modifiers, vk) => [...modifiers.map((m) => ({ vk: m })), { vk }, { vk, up: true },
                                     ...modifiers.reverse().map((m) => ({ vk: m, up: true }))];
    const closeKeys = [
      ['Alt+F4', { vk: 0x73, scan: 0x3E, kind: 'SYSTEM_KEY_DOWN', alt: true }],
      ['Ctrl+Shift+Q', { vk: 0x51, scan: 0x10, kind: 'KEY_DOWN', ctrl: true, shift: true }],
      ['Ctrl+Shift+Q typed', null, held([0x11, 0x10], 0x51)],
      ['Alt+F4 typed', null, held([0x12], 0x73)],
    ];
    for (const [name, key, typed] of closeKeys) {
      if (key) {
        assert.equal((await client.command('accelerator_key', key)).handled, true, name);
      } else {
        await client.command('send_input', { keys: typed });
      }
      await waitForPrompt(client, true, name);
      assert.ok(client.program.running, name);
      await typeInPrompt(client, { keys: [VK_ESCAPE] });
      await waitForPrompt(client, false, `${name}: Escape`);
    }
    // A key the client has no use for goes on to the page.
    assert.equal((await client.command('accelerator_key', { vk: 0x41, scan: 0x1E, kind: 'KEY_DOWN' })).handled, false);
    await client.command('post_close');
    await waitForPrompt(client, true, 'WM_CLOSE');
    await typeInPrompt(client, { keys: [VK_ESCAPE] });
    await waitForPrompt(client, false, 'WM_CLOSE: Escape');
    assert.ok(client.program.running, output(client.program));

    // A page never quits with a password of its own; without one, the prompt asks for it.
    assert.deepEqual(await client.call('quit_app', { password }), { ok: false, value: 'Clave incorrecta' });
    await waitForPrompt(client, false, 'quit_app with a password');
    assert.deepEqual(await client.call('quit_app'), { ok: false, value: 'Clave incorrecta' });
    await waitForPrompt(client, true, 'quit_app');

    // While the prompt is open, every key on the web view's accelerator path is the client's: none reaches the page.
    const acceleratorKeys = [
      ['Ctrl+A', { vk: 0x41, scan: 0x1E, kind: 'KEY_DOWN', ctrl: true }],
      ['F5', { vk: 0x74, scan: 0x3F, kind: 'KEY_DOWN' }],
      ['F5 released', { vk: 0x74, scan: 0x3F, kind: 'KEY_UP' }],
      ['Alt+D', { vk: 0x44, scan: 0x20, kind: 'SYSTEM_KEY_DOWN', alt: true }],
    ];
    for (const [name, key] of acceleratorKeys) {
      assert.equal((await client.command('accelerator_key', key)).handled, true, `${name} with the prompt open`);
    }
    assert.equal(await promptOpen(client), true);

    // Text a page left on the clipboard never joins the password: not by Ctrl+V, Shift+Insert or a context menu.
    await client.command('clipboard', { text: 'pegado' });
    await typeInPrompt(client, { text: 'ma' });
    await client.command('send_input', { keys: held([0x11], 0x56) });
    await client.command('send_input', { keys: [{ vk: 0x10 }, { vk: 0x2D, extended: true },
                                                { vk: 0x2D, extended: true, up: true }, { vk: 0x10, up: true }] });
    const field = async () => (await client.windows()).find((w) => w.class.toLowerCase() === 'edit' && w.visible);
    const { rect } = await field();
    await run('xdotool', ['mousemove', '--sync', String(Math.round((rect.left + rect.right) / 2)),
                          String(Math.round((rect.top + rect.bottom) / 2)), 'click', '3'],
              { env: session.env, timeout: 30000 });
    for (const until = Date.now() + 1500; Date.now() < until;) {
      const menus = (await client.windows()).filter((w) => w.class === '#32768' && w.visible);
      assert.deepEqual(menus, [], 'no context menu on the field');
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    // The last keys typed show that everything before them has reached the field.
    await client.command('send_input', { text: 'la' });
    const typed = await waitFor(async () => {
      const { title } = await field();
      return title.endsWith('la') ? title : null;
    }, { timeout: 30000, interval: 200, what: 'the typed keys in the field' });
    assert.equal(typed, 'mala', 'only the typed keys are in the field');

    assert.equal(await promptMessageShown(session), false, 'no message before a password was tried');
    await typeInPrompt(client, { keys: [VK_RETURN] });
    // The prompt draws its message itself: its colour on the screen.
    await waitFor(() => promptMessageShown(session), { timeout: 30000, what: 'the failure in the prompt' });
    assert.ok(client.program.running, output(client.program));
    assert.equal(await promptOpen(client), true, 'the prompt stays after a wrong password');

    await typeInPrompt(client, { text: password, keys: [VK_RETURN] });
    assert.deepEqual(await client.program.exit(60000), { code: 0, signal: null }, output(client.program));
  });
});

test('--fijar-clave= takes the machine folder that a pupil made writable to everyone: afterwards users may only ' +
     'read it and its files', { timeout: 300000 }, async () => {
  await withWineSession({ server: false }, async (session) => {
    fs.mkdirSync(session.machine, { recursive: true });
    fs.writeFileSync(path.join(session.machine, 'servidor.txt'), 'http://10.0.0.66\n');
    const folder = 'C:\\ProgramData\\Pelorant';
    await sddl(session, 'set', folder, 'O:BUD:PAI(A;OICI;FA;;;WD)');
    await sddl(session, 'set', `${folder}\\servidor.txt`, 'O:BUD:P(A;;FA;;;WD)');
    assert.ok(writersOf(await sddl(session, 'get', folder)).includes('WD'), 'the pupil\'s folder');

    const set = await kioskOption(session, `--fijar-clave=${password}`);
    assert.equal(set.code, 0, set.output);
    // Wine keeps no owner and maps the rules onto the files' modes: what it shows is who may write.
    for (const name of ['', '\\servidor.txt', '\\quiosco.txt']) {
      const rules = await sddl(session, 'get', `${folder}${name}`);
      const others = writersOf(rules).filter((trustee) => !['SY', 'BA'].includes(trustee) &&
                                                         !trustee.startsWith('S-1-5-21-'));
      assert.deepEqual(others, [], `${folder}${name}: ${rules}`);
    }
    for (const file of [session.machine, path.join(session.machine, 'servidor.txt')]) {
      assert.equal(fs.statSync(file).mode & 0o002, 0, `${file} writable by others`);
    }
  });
});
