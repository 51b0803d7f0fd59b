// Opens hllapi-run's HTML page in the system's Chromium (headless, a fresh profile, nothing of
// the network it would reach for by itself) and checks what a person sees: the summary, the
// filter hiding and showing lines, the screen of a failure as a grid of the session's rows and
// columns (the simulated sessions A and D) with its fields told apart and the positions an `at` looked at marked, the screen of
// a passing Copy PS, a secret masked, and that the page asks for nothing but itself.
// Usage: node page.mjs PAGE.html "SUMMARY LINE" [SCREENSHOT.png]
import fs from 'fs';
import os from 'os';
import path from 'path';
import { execFileSync } from 'child_process';
import { chromium } from 'playwright-core';

const [file, summary, screenshot] = process.argv.slice(2);
const problems = [];
const expect = (ok, what) => { if (!ok) problems.push(what); };

function chromiumOnPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* not this one */ }
  }
  throw new Error('no chromium on PATH (scripts/setup installs it)');
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hc-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
// Chromium's sandbox cannot start as root; anyone else keeps it.
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const context = await chromium.launchPersistentContext(profile, {
  executablePath: chromiumOnPath(), args, viewport: { width: 1100, height: 900 },
});
try {
  const page = await context.newPage();
  const url = 'file://' + path.resolve(file);
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(url);

  // Nothing but the page itself.
  expect(requests.length === 1 && requests[0] === url, `the page asked for more than itself: ${requests.join(' ')}`);
  const source = fs.readFileSync(file, 'utf8');
  expect(!/(https?|ftp|wss?):\/\//.test(source), 'an address outside the page');

  expect((await page.textContent('p.summary')) === summary, `summary ${await page.textContent('p.summary')}`);

  // The filter: each box hides and shows its verdict's lines, and a script with none left.
  const visible = async (verdict) => page.locator(`tbody[data-verdict="${verdict}"]`).evaluateAll(
    (all) => all.filter((t) => t.offsetParent !== null).length);
  const count = async (verdict) => page.locator(`tbody[data-verdict="${verdict}"]`).count();
  for (const verdict of ['ok', 'FAIL', 'CRASH', 'skip']) {
    expect((await count(verdict)) > 0, `no ${verdict} line`);
    expect((await visible(verdict)) === (await count(verdict)), `${verdict} lines hidden at first`);
  }
  await page.uncheck('#filter input[value="ok"]');
  expect((await visible('ok')) === 0, 'unticking ok leaves ok lines');
  expect((await visible('FAIL')) === (await count('FAIL')), 'unticking ok hides FAIL lines');
  for (const verdict of ['FAIL', 'CRASH', 'skip']) await page.uncheck(`#filter input[value="${verdict}"]`);
  expect((await page.locator('section.script:visible').count()) === 0, 'a script shows with nothing ticked');
  await page.check('#filter input[value="FAIL"]');
  await page.check('#filter input[value="ok"]');
  expect((await visible('FAIL')) === (await count('FAIL')), 'ticking FAIL again shows its lines');
  expect((await visible('ok')) === (await count('ok')), 'ticking ok again shows its lines');
  expect((await visible('CRASH')) === 0, 'CRASH shows while unticked');

  // Each failure's screen: its session's rows and columns, 24 x 80 for A and 27 x 132 for D.
  const screens = page.locator('tbody[data-verdict="FAIL"] .screen');
  expect((await screens.count()) === 2, `${await screens.count()} screens of failures, not 2`);
  for (const [index, rowCount, columnCount] of [[0, 24, 80], [1, 27, 132]]) {
    const screen = screens.nth(index);
    expect((await screen.getAttribute('data-rows')) === String(rowCount), `grid ${index} is not ${rowCount} rows`);
    expect((await screen.getAttribute('data-columns')) === String(columnCount),
      `grid ${index} is not ${columnCount} columns`);
    const rows = await screen.locator('.row').evaluateAll((all) => all.map((r) => r.textContent.length));
    expect(rows.length === rowCount && rows.every((n) => n === columnCount),
      `grid ${index} has rows of ${rows.join(',')}`);
  }
  const failed = screens.first();
  // Each row as wide as the next on screen: a monospaced grid.
  const widths = await failed.locator('.row').evaluateAll((all) => all.map((r) => {
    const range = document.createRange();
    range.selectNodeContents(r);
    return Math.round(range.getBoundingClientRect().width);
  }));
  expect(new Set(widths).size === 1, `rows of widths ${[...new Set(widths)].join(',')}`);

  // The positions the at looked at: marked, one cell each, where the grid has them, as a miss.
  const marked = await failed.locator('.row span.m').evaluateAll((all) => all.map((s) => ({
    at: s.getAttribute('data-at'), position: Number(s.getAttribute('data-position')),
    miss: s.classList.contains('miss'), row: [...s.parentNode.parentNode.children].indexOf(s.parentNode),
  })));
  expect(marked.length === 8, `${marked.length} marked cells, not 8`);
  expect(marked.every((m, i) => m.at === '323' && m.position === 323 + i && m.miss), 'the marks are not at 323');
  expect(marked.every((m) => m.row === 1 + 4), 'the marks are not in row 5 (after the caption)');
  const background = await failed.locator('.row span.m').first().evaluate((s) => getComputedStyle(s).backgroundColor);
  const plain = await failed.locator('.row').first().evaluate((r) => getComputedStyle(r).backgroundColor);
  expect(background !== plain, 'a marked cell looks like any other');

  // The secret typed on row 24 shows as *** and nowhere on the page as itself.
  expect(!source.includes('hunter2'), 'the secret is on the page');
  const lastRow = await failed.locator('.row').nth(23).textContent();
  expect(lastRow.substring(20, 27) === '***    ', `row 24 shows ${JSON.stringify(lastRow.substring(18, 30))}`);

  // Attribute bytes (ATTRB): protected and unprotected fields look different.
  const protectedColour = await failed.locator('.row span.p').first().evaluate((s) => getComputedStyle(s).color);
  const unprotectedColour = await failed.locator('.row span.u').first().evaluate((s) => getComputedStyle(s).color);
  expect(protectedColour !== unprotectedColour, 'protected and unprotected fields look alike');
  expect((await failed.locator('.row span.p').allTextContents()).join('').includes('Welcome'),
    'the welcome text is not in a protected field');

  // --show-screen: the passing Copy PS has its screen too.
  const copied = page.locator('tbody[data-verdict="ok"] .screen');
  expect((await copied.count()) >= 1, 'no screen under a passing Copy PS');

  // An address with a bad escape after #show= still starts the filter with what it names.
  const linked = await context.newPage();
  await linked.goto(url + '#show=FAIL,%');
  const shownIn = async (verdict) => linked.locator(`tbody[data-verdict="${verdict}"]`).evaluateAll(
    (all) => all.filter((t) => t.offsetParent !== null).length);
  expect((await shownIn('ok')) === 0 && (await shownIn('FAIL')) === (await count('FAIL')),
    'an address of #show=FAIL,% does not show just the failures');
  await linked.close();

  if (screenshot) {
    await page.uncheck('#filter input[value="ok"]');
    await page.check('#filter input[value="CRASH"]');
    await page.check('#filter input[value="skip"]');
    await page.screenshot({ path: screenshot, fullPage: false });
  }
} finally {
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

for (const problem of problems) console.log(`page: ${problem}`);
if (problems.length > 0) process.exit(1);
console.log('page: the summary, the filter, grids of 24 x 80 and 27 x 132 with fields, marks and a masked secret, nothing fetched');
