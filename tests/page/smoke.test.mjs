import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './browser.mjs';

test('headless Chromium renders a page', async () => {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setContent('<p id="x">hola</p>');
    assert.equal(await page.textContent('#x'), 'hola');
  } finally {
    await browser.close();
  }
});
