import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  screens, deferred, rejects, until, text, visible, items, base, SERVER, FOUND, LOST, NOT_FOUND, DEFAULTS,
} from './local_screen.mjs';

const { open } = screens();

test('no server: the tried addresses show as text, the next failure replaces them, retries 5 s after', async () => {
  const markup = 'http://<img src=x onerror="window.__hit=1">';
  const lists = [[...DEFAULTS, markup], ['http://aula-2']];
  const find = (_, n) => (n < 2 ? rejects(lists[n]) : deferred().promise);
  const screen = await open({ answers: { ...base, find_server: find } });
  try {
    await until(async () => (await items(screen)).length === 3, 'the tried list');
    assert.equal(await text(screen, '#status'), NOT_FOUND);
    assert.deepEqual(await items(screen), lists[0]);
    assert.equal(await screen.page.locator('#tried img').count(), 0);
    assert.equal(await visible(screen, '#manual'), true);
    assert.equal(await visible(screen, '#err'), false);
    assert.equal(await visible(screen, '#change-actions'), false, 'hidden wins over the row class');
    assert.equal(await text(screen, '#version'), 'Pelorant 0.1.3');

    await screen.page.clock.runFor(4999);
    await screen.settle();
    assert.equal(screen.count('find_server'), 1);
    await screen.page.clock.runFor(1);
    await until(async () => (await items(screen)).length === 1, 'the second list');
    assert.deepEqual(await items(screen), lists[1]);
    assert.equal(await text(screen, '#status'), NOT_FOUND);
    await screen.page.clock.runFor(5000);
    await until(() => screen.count('find_server') === 3, 'the third search');

    await screen.page.click('#quit');
    assert.deepEqual(await screen.page.evaluate(() => window.__asked), ['quit_app']);
  } finally {
    await screen.close();
  }
});

test('a pending manual connect puts the retry off; after it fails the search goes on', async () => {
  const connect = deferred();
  const message = 'http://aula-3 no responde como un servidor de Pelorant.';
  const screen = await open({
    answers: { ...base, find_server: () => rejects(DEFAULTS), save_server: () => connect.promise },
  });
  try {
    await until(() => visible(screen, '#manual'), 'the address form');
    await screen.page.fill('#addr', '  aula-3 ');
    await screen.page.click('button[type=submit]');
    await until(() => screen.count('save_server') === 1, 'save_server');
    assert.deepEqual(screen.calls.find((c) => c.command === 'save_server').args, { address: '  aula-3 ' });
    await screen.page.clock.runFor(10000);
    await screen.settle();
    assert.equal(screen.count('find_server'), 1, 'no search while the connect is pending');

    connect.resolve(rejects(message));
    await until(() => visible(screen, '#err'), 'the error line');
    assert.equal(await text(screen, '#err'), message);
    assert.equal(await screen.page.inputValue('#addr'), '  aula-3 ');
    await screen.page.clock.runFor(5000);
    await until(() => screen.count('find_server') === 2, 'the put-off search');
  } finally {
    await screen.close();
  }
});

test('a manual connect that succeeds hands over and ends the retry', async () => {
  const connect = deferred();
  const shared = deferred();
  const screen = await open({
    answers: { ...base, find_server: () => rejects(DEFAULTS), save_server: () => connect.promise,
      is_shared: () => shared.promise },
  });
  try {
    await until(() => visible(screen, '#manual'), 'the address form');
    await screen.page.fill('#addr', '127.0.0.1:8931');
    await screen.page.press('#addr', 'Enter');
    await screen.page.clock.runFor(5000);
    connect.resolve(FOUND);
    await until(() => screen.count('is_shared') === 1, 'is_shared');
    await screen.page.clock.runFor(20000);
    await screen.settle();
    assert.equal(screen.count('find_server'), 1);
    shared.resolve(true);
    await screen.page.waitForURL(`${SERVER}/?equipo=compartido`);
  } finally {
    await screen.close();
  }
});

test('a search that fails after the too-old notice leaves the notice and the hidden form alone', async () => {
  const late = deferred();
  const notice = 'Este programa es más antiguo que el servidor (3.0.0). ' +
    'Pídele a tu profesor o a TI que lo actualice.';
  const screen = await open({
    answers: { ...base, find_server: (_, n) => (n === 0 ? rejects(DEFAULTS) : late.promise),
      save_server: () => ({ url: SERVER, server_version: '3.0.0', too_old: true }) },
  });
  try {
    await until(() => visible(screen, '#manual'), 'the address form');
    await screen.page.clock.runFor(5000);
    await until(() => screen.count('find_server') === 2, 'the second search');
    await screen.page.fill('#addr', 'aula');
    await screen.page.click('button[type=submit]');
    await until(async () => (await text(screen, '#status')) === notice, 'the too-old notice');
    late.resolve(rejects(DEFAULTS));
    await screen.page.clock.runFor(20000);
    await screen.settle();
    assert.equal(await text(screen, '#status'), notice);
    assert.equal(await visible(screen, '#manual'), false);
    assert.equal(screen.count('find_server'), 2);
  } finally {
    await screen.close();
  }
});

test('after a lost connection the status says so while searching and when nothing answers', async () => {
  const search = deferred();
  const screen = await open({ query: '?sin_conexion=0', answers: { ...base, find_server: () => search.promise } });
  try {
    await until(() => screen.count('find_server') === 1, 'the search');
    assert.equal(await text(screen, '#status'), LOST);
    search.resolve(rejects(DEFAULTS));
    await until(() => visible(screen, '#manual'), 'the address form');
    assert.equal(await text(screen, '#status'), LOST);
  } finally {
    await screen.close();
  }
});
