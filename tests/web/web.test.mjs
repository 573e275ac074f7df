// The page of build-web/ in a real browser (Debian's Chromium, driven by
// Playwright): its frames against the native headless enginedemo, frame
// for frame; mouse, keys and touch; the saved keys across a reload; the
// canvas and screenshots. Run by scripts/test-web.sh (./test.sh).
//
// Environment: TESSALO_WEB_DIR (default build-web/), TESSALO_NATIVE_BUILD
// (default build/: its enginedemo and device folder), CHROMIUM (default:
// chromium on PATH), TESSALO_WEB_SHOTS (default build/web-shots/).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync,
         writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const top = resolve(here, '../..');
const site = process.env.TESSALO_WEB_DIR || join(top, 'build-web');
const nativeBuild = process.env.TESSALO_NATIVE_BUILD || join(top, 'build');
const enginedemo = join(nativeBuild, 'enginedemo');
const deviceFolder = join(nativeBuild, 'device');
const shots = process.env.TESSALO_WEB_SHOTS || join(nativeBuild, 'web-shots');
const settingsFile = join('Program Files', 'Tessalo', 'Tessalo.cfg');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (folder && existsSync(join(folder, name))) return join(folder, name);
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

let server, browser, work;

before(async () => {
  for (const f of ['index.html', 'page.js', 'enginedemo.js', 'enginedemo.wasm', 'enginedemo.data'])
    assert.ok(existsSync(join(site, f)), `${site}/${f} is missing: run scripts/build-web.sh`);
  assert.ok(existsSync(enginedemo), `${enginedemo} is missing`);
  work = mkdtempSync(join(tmpdir(), 'tessalo-web-'));
  mkdirSync(shots, { recursive: true });
  server = await serve(site, { inputs: here, arm_frames: join(top, 'tests', 'programs', 'enginedemo') });
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// ---- The native side ----

let folders = 0;
// A private copy of the device folder, without settings or lock.
function freshDevice() {
  const root = join(work, `device-${folders++}`);
  cpSync(deviceFolder, root, { recursive: true });
  rmSync(join(root, 'instance.lock'), { force: true });
  rmSync(join(root, settingsFile), { force: true });
  return root;
}

// enginedemo --headless on `root` with `args`: the frame hash lines.
function nativeHashes(root, args) {
  const file = join(work, `hashes-${folders++}.txt`);
  execFileSync(enginedemo, ['--headless', '--root', root, ...args, '--frame-hashes', file],
               { stdio: ['ignore', 'pipe', 'pipe'] });
  return readFileSync(file, 'utf8').split('\n').filter((l) => l && !l.startsWith('#'));
}

function writeScript(lines) {
  const file = join(work, `script-${folders++}.input`);
  writeFileSync(file, lines.join('\n') + '\n');
  return file;
}

// ---- The page ----

async function openPage(query, { context, ...contextOptions } = {}) {
  context ||= await browser.newContext({ viewport: { width: 800, height: 700 },
                                         ...contextOptions });
  const page = await context.newPage();
  page.log = [];
  page.on('console', (m) => page.log.push(m.text()));
  page.on('pageerror', (e) => page.log.push('page error: ' + e.message));
  await page.goto(server.url + query);
  return page;
}

async function waitFor(page, condition, timeout = 60000) {
  try {
    await page.waitForFunction(condition, null, { timeout, polling: 20 });
  } catch (e) {
    throw new Error(`${condition} did not come: ${e.message}\npage said:\n${page.log.join('\n')}`);
  }
}

const ended = (page, timeout) => waitFor(page, 'Module.exitStatus !== undefined', timeout);
const calls = (page) => page.evaluate('Module.calls');

// The page position of back-buffer pixel (x, y): the middle of its square.
async function screenPoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return [box.x + (x + 0.5) * box.width / 240, box.y + (y + 0.5) * box.height / 320];
}

// The FNV-1a 64 hash of what the canvas shows, back in RGB565: the hash of
// the picture when the canvas shows it exactly.
async function canvasHash(page) {
  return page.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d')
      .getImageData(0, 0, 240, 320).data;
    let h = 0xcbf29ce484222325n;
    const prime = 0x100000001b3n, mask = (1n << 64n) - 1n;
    for (let i = 0; i < data.length; i += 4) {
      const pixel = (data[i] >> 3) << 11 | (data[i + 1] >> 2) << 5 | data[i + 2] >> 3;
      h = ((h ^ BigInt(pixel & 0xff)) * prime) & mask;
      h = ((h ^ BigInt(pixel >> 8)) * prime) & mask;
    }
    return h.toString(16).padStart(16, '0');
  });
}

function firstDifference(a, b) {
  for (let i = 0; i < Math.max(a.length, b.length); ++i) if (a[i] !== b[i]) return i;
  return -1;
}

function assertSameFrames(web, native, what) {
  const at = firstDifference(web, native);
  assert.equal(at, -1, `${what}: frame ${at} differs: page ${web[at]}, native ${native[at]} ` +
                       `(${web.length} and ${native.length} frames)`);
}

// ---- Tests ----

test('the tour gives the native frames, frame for frame, in display modes 0, 1 and 2', async () => {
  const tour = join(top, 'tests', 'programs', 'enginedemo', 'tour.input');
  for (const mode of [0, 1, 2]) {
    const root = freshDevice();
    const native = nativeHashes(root, ['--display-mode', `${mode}`, '--input', tour]);
    const page = await openPage(`?script=arm_frames/tour.input&tick=40&uncapped=1&mode=${mode}`);
    await ended(page, 120000);
    assert.equal(await page.evaluate('Module.exitStatus'), 0, page.log.join('\n'));
    const web = await page.evaluate('Module.frameHashes');
    assert.ok(web.length >= 2800, `mode ${mode}: only ${web.length} frames shown`);
    assert.ok(new Set(web.map((l) => l.split(' ')[1])).size >= 1000,
              `mode ${mode}: too few different frames`);
    assertSameFrames(web, native, `display mode ${mode}`);
    // The canvas shows the last picture exactly, upright in every mode.
    assert.equal(await canvasHash(page), web[web.length - 1].split(' ')[1]);
    // The key screen's Save & Exit wrote the same settings file.
    const saved = await page.evaluate(
      () => Array.from(Module.FS.readFile('/device/Program Files/Tessalo/Tessalo.cfg')));
    assert.deepEqual(saved, Array.from(readFileSync(join(root, settingsFile))));
    await page.context().close();
  }
});

// A run on the page's own input, kept with ?record=1, replayed natively:
// the page's frames must be the replay's, and the recorded events must be
// where the test put them.
async function recordedRun(page) {
  await ended(page);
  assert.equal(await page.evaluate('Module.exitStatus'), 0, page.log.join('\n'));
  const record = await page.evaluate(
    () => new TextDecoder().decode(Module.FS.readFile('/record.input')));
  const hashes = await page.evaluate('Module.frameHashes');
  const lines = record.split('\n').filter((l) => l && !l.startsWith('#'));
  assertSameFrames(hashes, nativeHashes(freshDevice(), ['--input', writeScript(lines)]),
                   'replay of the recorded input');
  return { lines, hashes };
}

// The native replay without the events matching `pattern` must differ from
// `hashes`, first at or after the frame of the first such event.
function assertEventsMattered(lines, hashes, pattern) {
  const first = lines.find((l) => pattern.test(l));
  const without = nativeHashes(freshDevice(),
                               ['--input', writeScript(lines.filter((l) => !pattern.test(l)))]);
  const at = firstDifference(hashes, without);
  assert.ok(at >= 0, `the events ${pattern} changed nothing`);
  assert.ok(at >= Number(first.split(' ')[0]), `frames differ before ${first}`);
}

// A gamepad in the standard layout, for the Gamepad API: window.padButtons
// holds the buttons pressed.
function fakeGamepad() {
  window.padButtons = new Set();
  navigator.getGamepads = () => [{
    id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, (_, i) => {
      const pressed = window.padButtons.has(i);
      return { pressed, touched: pressed, value: pressed ? 1 : 0 };
    }),
  }, null, null, null];
}

test('a mouse click on a menu button starts that demo; a key and the gamepad change its mode',
     async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 700 } });
  await context.addInitScript(fakeGamepad);
  const page = await openPage('?tick=40&hashes=1&record=1&frames=300', { context });
  await waitFor(page, 'Module.calls >= 20');
  await page.mouse.click(...await screenPoint(page, 172, 130));  // "Demo 10"
  const clicked = await calls(page);
  await waitFor(page, `Module.calls >= ${clicked + 60}`);
  // "Up Move": the next display mode. Held over a frame, as a person does:
  // a press and release between two frames leaves nothing for the demo to see.
  await page.keyboard.down('ArrowUp');
  await waitFor(page, `Module.calls >= ${clicked + 63}`);
  await page.keyboard.up('ArrowUp');
  await waitFor(page, `Module.calls >= ${clicked + 120}`);
  await page.evaluate(() => window.padButtons.add(13));  // d-pad down: "Down Move"
  await waitFor(page, `Module.calls >= ${clicked + 123}`);
  await page.evaluate(() => window.padButtons.delete(13));
  const { lines, hashes } = await recordedRun(page);
  assert.ok(lines.some((l) => / down 172 130$/.test(l)), lines.join('\n'));
  for (const key of [38, 40]) {
    assert.ok(lines.some((l) => l.endsWith(` keydown ${key}`)) &&
              lines.some((l) => l.endsWith(` keyup ${key}`)), `key ${key}:\n${lines.join('\n')}`);
  }
  assertEventsMattered(lines, hashes, / (down|up)( |$)/);
  assertEventsMattered(lines, hashes, / key(down|up) 38$/);
  assertEventsMattered(lines, hashes, / key(down|up) 40$/);
  await context.close();
});

// The centre of menu button n (0..14 the demos, 15 the key screen, 16 Exit).
function buttonCentre(n) {
  return n === 16 ? [120, 278] : [(n < 8 ? 26 : 132) + 40, 75 + 23 * (n % 8) + 9];
}

test('every demo starts with a mouse click on its menu button', async () => {
  const page = await openPage('?tick=40&hashes=1&record=1');
  await waitFor(page, 'Module.calls >= 20');
  const clicks = [];
  for (let n = 0; n < 15; ++n) {
    for (const [x, y, frames] of [[...buttonCentre(n), 20], [120, 30, 5]]) {  // a touch ends it
      await page.mouse.click(...await screenPoint(page, x, y));
      clicks.push(`${x} ${y}`);
      const at = await calls(page);
      await waitFor(page, `Module.calls >= ${at + frames}`);
    }
  }
  await page.evaluate(() => window.dispatchEvent(new Event('beforeunload')));
  const { lines, hashes } = await recordedRun(page);
  assert.deepEqual(lines.filter((l) => / down /.test(l)).map((l) => l.split(' ').slice(2).join(' ')),
                   clicks);
  // Without its click, each demo's frames are not there: the click started it.
  for (let n = 0; n < 15; ++n) {
    const down = lines.findIndex((l) => l.endsWith(` down ${clicks[2 * n]}`));
    const up = lines.findIndex((l, i) => i > down && / up$/.test(l));
    const without = nativeHashes(freshDevice(), ['--input', writeScript(
      lines.filter((_, i) => i !== down && i !== up))]);
    const at = firstDifference(hashes, without);
    assert.ok(at >= Number(lines[down].split(' ')[0]), `demo ${n}: its click changed nothing`);
  }
  await page.context().close();
});

test('a tap on the touch screen is the stylus', async () => {
  const page = await openPage('?tick=40&hashes=1&record=1&frames=150', { hasTouch: true });
  await waitFor(page, 'Module.calls >= 20');
  await page.touchscreen.tap(...await screenPoint(page, 66, 153));  // "Demo 3"
  const { lines, hashes } = await recordedRun(page);
  assert.ok(lines.some((l) => / down 66 153$/.test(l)), lines.join('\n'));
  assert.ok(lines.some((l) => / up$/.test(l)));
  assertEventsMattered(lines, hashes, / (down|up)( |$)/);
  await page.context().close();
});

test('blur stops the frames until the focus comes back; closing the page quits', async () => {
  const page = await openPage('?tick=40&hashes=1&record=1');
  await waitFor(page, 'Module.calls >= 20');
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  const stopped = await calls(page);
  await page.waitForTimeout(300);  // some 18 display frames
  assert.ok(await calls(page) <= stopped + 1, 'frames ran without the focus');
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await waitFor(page, `Module.calls >= ${stopped + 10}`);
  // What the browser does as the page goes: the quit message, the run's end.
  await page.evaluate(() => window.dispatchEvent(new Event('beforeunload')));
  const { lines } = await recordedRun(page);
  assert.ok(lines.some((l) => l.endsWith(' focus 0')) && lines.some((l) => l.endsWith(' focus 1')));
  assert.match(lines[lines.length - 1], / quit$/);
  await page.context().close();
});

test('keys saved on the key screen are in force after a reload', async () => {
  // keys.input presses key 65 in slot 10, then puts "Up Move" on key 65 and
  // saves: the first run's press does nothing, the second run's changes the mode.
  const root = freshDevice();
  const script = join(here, 'keys.input');
  const native = [nativeHashes(root, ['--input', script]), nativeHashes(root, ['--input', script])];
  const page = await openPage('?script=inputs/keys.input&tick=40&uncapped=1');
  await ended(page);
  await waitFor(page, 'Module.persistedWrites >= 1');
  const first = await page.evaluate('Module.frameHashes');
  await page.reload();
  await ended(page);
  const second = await page.evaluate('Module.frameHashes');
  assertSameFrames(first, native[0], 'first visit');
  assertSameFrames(second, native[1], 'after the reload');
  const at = firstDifference(first, second);
  assert.ok(at >= 70 && at < 120, `the runs differ first at frame ${at}, not after the key press`);
  await page.context().close();
});

test('the canvas: integer scale, letterboxed, pixelated; screenshots of the menu and a demo',
     async () => {
  const page = await openPage('');
  await waitFor(page, 'Module.calls >= 60');
  const box = await page.locator('#screen').boundingBox();
  assert.deepEqual([box.width, box.height], [480, 640]);  // 700 / 320: scale 2
  assert.deepEqual([box.x, box.y], [160, 30]);
  assert.equal(await page.locator('#screen').evaluate((c) => getComputedStyle(c).imageRendering),
               'pixelated');
  await page.screenshot({ path: join(shots, 'menu.png') });
  await page.mouse.click(...await screenPoint(page, 172, 199));  // "Demo 13"
  const clicked = await calls(page);
  await waitFor(page, `Module.calls >= ${clicked + 90}`);
  await page.screenshot({ path: join(shots, 'demo-13.png') });
  await page.setViewportSize({ width: 500, height: 1000 });  // 500 / 240: scale 2 again
  await page.waitForTimeout(100);
  const narrow = await page.locator('#screen').boundingBox();
  assert.deepEqual([narrow.width, narrow.x, narrow.y], [480, 10, 180]);
  await page.context().close();
});

test('figures: download size, first menu frame, forest benchmark against native', async (t) => {
  const sizes = ['enginedemo.wasm', 'enginedemo.js', 'enginedemo.data']
    .map((f) => statSync(join(site, f)).size);
  t.diagnostic(`download: ${sizes.reduce((a, b) => a + b)} bytes (.wasm .js .data: ${sizes})`);
  const page = await openPage('');
  await waitFor(page, 'Module.firstMenuFrameMs !== undefined');
  t.diagnostic(`first menu frame ${(await page.evaluate('Module.firstMenuFrameMs')).toFixed(0)} ms ` +
               'after navigation');
  await page.context().close();

  const frames = ['--run-demo', '14', '--frames', '2000'];
  const nativeStats = execFileSync(enginedemo, ['--headless', '--root', freshDevice(), ...frames,
                                                '--stats'], { encoding: 'utf8' }).trim();
  const forest = await openPage('?run-demo=14&frames=2000&tick=40&uncapped=1&stats=1&hashes=1');
  await ended(forest, 120000);
  const webStats = forest.log.find((l) => l.startsWith('timed '));
  t.diagnostic(`forest, native: ${nativeStats}`);
  t.diagnostic(`forest, page:   ${webStats}`);
  assertSameFrames(await forest.evaluate('Module.frameHashes'),
                   nativeHashes(freshDevice(), frames), 'forest benchmark');
  await forest.context().close();
});
