import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screens, deferred, rejects, until, text, visible, base, SERVER, FOUND } from './local_screen.mjs';

const { open } = screens();

test('a found server gets the shared or the personal start page in place of the local screen', async () => {
  for (const [shared, path] of [[true, '/?equipo=compartido'], [false, '/']]) {
    const answer = deferred();
    const screen = await open({ answers: { ...base, find_server: () => FOUND, is_shared: () => answer.promise } });
    try {
      await until(() => screen.count('is_shared') === 1, 'is_shared');
      const entries = await screen.page.evaluate(() => history.length);
      assert.equal(await text(screen, '#status'), 'Abriendo Pelorant…');
      assert.equal(await text(screen, '#version'), 'Pelorant 0.1.3 · servidor 2.4.0');
      answer.resolve(shared);
      await screen.page.waitForURL(SERVER + path);
      assert.deepEqual(screen.commands(), ['app_version', 'find_server', 'check_update', 'is_shared']);
      const after = await screen.page.evaluate(() => history.length);
      assert.equal(after, entries, 'the server page took the place of the local screen');
    } finally {
      await screen.close();
    }
  }
});

test('a server newer than the client stops with the notice, with and without its version', async () => {
  const cases = [
    ['3.0.0', 'Este programa es más antiguo que el servidor (3.0.0). Pídele a tu profesor o a TI que lo actualice.',
      'Pelorant 0.1.3 · servidor 3.0.0'],
    ['', 'Este programa es más antiguo que el servidor. Pídele a tu profesor o a TI que lo actualice.',
      'Pelorant 0.1.3'],
  ];
  for (const [version, notice, line] of cases) {
    const screen = await open({
      answers: { ...base, find_server: () => ({ url: SERVER, server_version: version, too_old: true }) },
    });
    try {
      await until(async () => (await text(screen, '#status')) === notice, 'the too-old notice');
      await screen.page.clock.runFor(20000);
      await screen.settle();
      assert.equal(await text(screen, '#version'), line);
      assert.equal(await visible(screen, '#manual'), false);
      assert.deepEqual(screen.commands(), ['app_version', 'find_server']);
      assert.equal(new URL(screen.page.url()).host, 'pelorant.invalid');
    } finally {
      await screen.close();
    }
  }
});

test('an offered update: installed when automatic, only named in the version line otherwise', async () => {
  const newer = 'Pelorant 0.1.3 · servidor 2.4.0 · hay una versión nueva (0.2.0)';
  const cases = [
    // [check_update reply, status while install_update or is_shared is pending, version line, commands]
    [{ version: '0.2.0', auto: true }, 'Actualizando Pelorant a la versión 0.2.0…', newer,
      ['app_version', 'find_server', 'check_update', 'install_update', 'is_shared']],
    [{ version: '0.2.0', auto: false }, 'Abriendo Pelorant…', newer,
      ['app_version', 'find_server', 'check_update', 'is_shared']],
    [rejects('sin conexión'), 'Abriendo Pelorant…', 'Pelorant 0.1.3 · servidor 2.4.0',
      ['app_version', 'find_server', 'check_update', 'is_shared']],
  ];
  for (const [update, status, line, commands] of cases) {
    const install = deferred();
    const shared = deferred();
    const screen = await open({
      answers: { ...base, find_server: () => FOUND, check_update: () => update,
        install_update: () => install.promise, is_shared: () => shared.promise },
    });
    try {
      const waiting = commands.at(-2) === 'install_update' ? 'install_update' : 'is_shared';
      await until(() => screen.count(waiting) === 1, waiting);
      assert.equal(await text(screen, '#status'), status);
      assert.equal(await text(screen, '#version'), line);
      install.resolve(rejects('The signature verification failed'));
      await until(() => screen.count('is_shared') === 1, 'is_shared');
      shared.resolve(false);
      await screen.page.waitForURL(`${SERVER}/`);
      assert.deepEqual(screen.commands(), commands);
    } finally {
      await screen.close();
    }
  }
});
