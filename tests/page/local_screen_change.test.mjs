import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screens, rejects, until, text, visible, items, base, SERVER, LOST, DEFAULTS } from './local_screen.mjs';

const { open } = screens();

test('change mode searches only after "Buscar automáticamente", with the lost-connection wording', async () => {
  const screen = await open({
    query: '?cambiar=&sin_conexion=1',
    answers: { ...base, find_server: () => rejects(DEFAULTS), save_server: () => rejects('http://x no responde') },
  });
  try {
    await until(async () => (await text(screen, '#status')) === 'Cambiar de servidor', 'change mode');
    assert.equal(await text(screen, '#manual-help'), 'Escribe la dirección del servidor, o deja que la busque yo.');
    assert.equal(await visible(screen, '#change-actions'), true);
    assert.equal(await screen.page.evaluate(() => document.activeElement.id), 'addr');
    await screen.page.fill('#addr', 'x');
    await screen.page.click('button[type=submit]');
    await until(() => visible(screen, '#err'), 'the error line');
    await screen.page.clock.runFor(20000);
    await screen.settle();
    assert.equal(screen.count('find_server'), 0, 'no search in change mode, not even after a failed connect');

    await screen.page.click('#auto');
    await until(() => screen.count('find_server') === 1, 'the search');
    await until(async () => (await items(screen)).length === 2, 'the tried list');
    assert.equal(await text(screen, '#status'), LOST);
  } finally {
    await screen.close();
  }
});

test('"Volver" in change mode returns to the server page that asked for it', async () => {
  const screen = await open({ query: '?cambiar=1', history: [`${SERVER}/aula`], answers: base });
  try {
    await screen.page.click('#back');
    await screen.page.waitForURL(`${SERVER}/aula`);
    assert.deepEqual(screen.commands(), ['app_version']);
  } finally {
    await screen.close();
  }
});
