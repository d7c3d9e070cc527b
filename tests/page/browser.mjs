// Starts Debian's Chromium headless for the page tests; the flags keep it off the network.
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';

export async function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// One browser for the cases of a test file: started before the first, closed after the last.
export function useBrowser() {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser.close();
  });
  return { newContext: (options) => browser.newContext(options) };
}

// A new page of `context` whose clock stands still at `pausedAt` (installed at `start`) until the test moves it on.
// The clock is set up before the page exists: on a live page the pause is a fast-forward from wherever the clock
// has run to by then, which lies past `pausedAt` when the machine took longer than the gap.
export async function pageWithPausedClock(context, { start, pausedAt }) {
  await context.clock.install({ time: start });
  await context.clock.pauseAt(pausedAt);
  return context.newPage();
}
