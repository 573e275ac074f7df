// The page of build-web/site/ in a real browser (Debian's Chromium, driven
// by Playwright): its frames against the native headless enginedemo, frame
// for frame; mouse, keys, touch and the on-screen controls; the saved keys
// across a reload; failures said on the page; the deployable folder, its
// server, and the offline start; the canvas and screenshots. Run by
// scripts/test-web.sh (./test.sh).
//
// Environment: TESSALO_WEB_DIR (default build-web/site/), TESSALO_NATIVE_BUILD
// (default build/: its enginedemo and device folder), CHROMIUM (default:
// chromium on PATH), TESSALO_WEB_SHOTS (default build/web-shots/).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync,
         writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { gunzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const top = resolve(here, '../..');
const site = process.env.TESSALO_WEB_DIR || join(top, 'build-web', 'site');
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
    throw new Error(`${condition} did not come: ${e.message}\npage said:\n${page.log.join('\n')}` +
                    `\nstatus line: ${await page.locator('#status').textContent().catch(() => '')}`);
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
// the picture when the canvas shows it exactly (from row `fromRow` down).
async function canvasHash(page, fromRow = 0) {
  return page.evaluate((fromRow) => {
    const data = document.getElementById('screen').getContext('2d')
      .getImageData(0, fromRow, 240, 320 - fromRow).data;
    let h = 0xcbf29ce484222325n;
    const prime = 0x100000001b3n, mask = (1n << 64n) - 1n;
    for (let i = 0; i < data.length; i += 4) {
      const pixel = (data[i] >> 3) << 11 | (data[i + 1] >> 2) << 5 | data[i + 2] >> 3;
      h = ((h ^ BigInt(pixel & 0xff)) * prime) & mask;
      h = ((h ^ BigInt(pixel >> 8)) * prime) & mask;
    }
    return h.toString(16).padStart(16, '0');
  }, fromRow);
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
  assert.deepEqual([box.x, box.y], [160, 46]);  // under the 32 pixels of the bar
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
  assert.deepEqual([narrow.width, narrow.x, narrow.y], [480, 10, 196]);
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

// ---- The page on a phone: the on-screen controls ----

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true,
                isMobile: true };
const controlNames = ['Up', 'Down', 'Left', 'Right', 'Action 1', 'Action 2', 'Action 3', 'Action 4'];
const control = (page, name) => page.getByRole('button', { name, exact: true });

test('on a phone, ?run-demo=10: the on-screen Down changes the display mode, a tap on the ' +
     'picture returns to the menu', async () => {
  // The menu's buttons (under its moving title) after demo 10, as on the desktop.
  const menu = await openPage('?tick=40');
  await waitFor(menu, 'Module.calls >= 20');
  await menu.mouse.click(...await screenPoint(menu, ...buttonCentre(10)));
  await waitFor(menu, 'Module.calls >= 60');
  await menu.mouse.click(...await screenPoint(menu, 120, 160));
  await waitFor(menu, 'Module.calls >= 90');
  const menuButtons = await canvasHash(menu, 70);
  await menu.context().close();

  const page = await openPage('?run-demo=10&tick=40&hashes=1&record=1', phone);
  await waitFor(page, 'Module.calls >= 40');
  assert.notEqual(await canvasHash(page, 70), menuButtons, 'demo 10 did not start');
  // Every control is a button on screen, under the picture, none over another.
  const picture = await page.locator('#screen').boundingBox();
  const boxes = [];
  for (const name of controlNames) {
    const box = await control(page, name).boundingBox();
    assert.ok(box && box.width >= 40 && box.height >= 40, `${name}: ${JSON.stringify(box)}`);
    assert.ok(box.y >= picture.y + picture.height && box.y + box.height <= 844 &&
              box.x >= 0 && box.x + box.width <= 390, `${name} is not under the picture`);
    for (const other of boxes) {
      assert.ok(box.x >= other.x + other.width || other.x >= box.x + box.width ||
                box.y >= other.y + other.height || other.y >= box.y + box.height,
                `${name} overlaps another control`);
    }
    boxes.push(box);
  }
  await control(page, 'Down').tap();
  const tapped = await calls(page);
  await waitFor(page, `Module.calls >= ${tapped + 30}`);
  await page.touchscreen.tap(...await screenPoint(page, 120, 160));
  const back = await calls(page);
  await waitFor(page, `Module.calls >= ${back + 30}`);
  assert.equal(await canvasHash(page, 70), menuButtons, 'the tap did not return to the menu');
  await page.evaluate(() => window.dispatchEvent(new Event('beforeunload')));
  // Replayed natively, the recorded input gives the page's frames: the
  // button's key is the desktop's Down key, and it mattered.
  const { lines, hashes } = await recordedRun(page);
  assert.ok(lines.some((l) => l.endsWith(' keydown 40')) && lines.some((l) => l.endsWith(' keyup 40')),
            lines.join('\n'));
  assertEventsMattered(lines, hashes, / key(down|up) 40$/);
  await page.context().close();
});

test('two fingers: a control held while the other finger taps the picture; the action ' +
     'buttons are keys 0xC1..0xC4', async () => {
  const page = await openPage('?tick=40&hashes=1&record=1', phone);
  await waitFor(page, 'Module.calls >= 20');
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  const box = await control(page, 'Right').boundingBox();
  const pad = { x: box.x + box.width / 2, y: box.y + box.height / 2, id: 1 };
  const [x, y] = await screenPoint(page, 66, 153);  // "Demo 3"
  const afterFrames = async (n) => {
    const at = await calls(page);
    await waitFor(page, `Module.calls >= ${at + n}`);
  };
  await touch('touchStart', [pad]);
  await afterFrames(3);
  await touch('touchStart', [pad, { x, y, id: 2 }]);
  await afterFrames(3);
  await touch('touchEnd', [{ x, y, id: 2 }]);  // the second finger lifted
  await afterFrames(3);
  await touch('touchEnd', []);
  await afterFrames(30);
  for (const n of [1, 2, 3, 4]) {
    await control(page, `Action ${n}`).tap();
    await afterFrames(2);
  }
  await page.evaluate(() => window.dispatchEvent(new Event('beforeunload')));
  const { lines } = await recordedRun(page);
  const at = (pattern) => lines.findIndex((l) => pattern.test(l));
  const order = [/ keydown 39$/, / down 66 153$/, / up$/, / keyup 39$/].map(at);
  assert.ok(order.every((i, k) => i >= 0 && (k === 0 || i > order[k - 1])),
            `not held across the tap:\n${lines.join('\n')}`);
  for (const key of [193, 194, 195, 196]) {
    assert.ok(at(new RegExp(` keydown ${key}$`)) >= 0 && at(new RegExp(` keyup ${key}$`)) >= 0,
              `key ${key}:\n${lines.join('\n')}`);
  }
  await page.context().close();
});

// ---- Failures said on the page ----

test('every failure is said on the page, in its words, within 5 s (a stalled download within 12 s)',
     async () => {
  // Copies of the site with a file missing or damaged, side by side under
  // one server (each under its own path, as on a static host).
  const root = join(work, 'hosted');
  const copy = (name, change) => {
    cpSync(site, join(root, name), { recursive: true });
    change(join(root, name));
  };
  copy('good', () => {});
  copy('no-data', (dir) => rmSync(join(dir, 'enginedemo.data')));
  copy('no-js', (dir) => rmSync(join(dir, 'enginedemo.js')));
  copy('bad-wasm', (dir) => writeFileSync(join(dir, 'enginedemo.wasm'), 'not a program'));
  writeFileSync(join(root, 'bad.input'), '40 tap 10 10\n50 jump\n');
  writeFileSync(join(root, 'frame.html'), '<iframe sandbox="allow-scripts" src="good/"></iframe>');
  const hosted = await serve(root, {}, { '/cut/enginedemo.data': 'cut',
                                        '/stall/enginedemo.data': 'stall' });
  copy('cut', () => {});
  copy('stall', () => {});
  const cases = [
    ['no-data/', /enginedemo\.data could not be loaded \(404[^)]*\)/],
    ['cut/', /enginedemo\.data could not be loaded: the (server did not answer|connection broke off)/],
    ['stall/', /Loading has stopped at 1 of 58 KB of enginedemo\.data: the server does not answer/,
     undefined, 12000],
    ['no-js/', /enginedemo\.js could not be loaded \(404[^)]*\)/],
    ['bad-wasm/', /enginedemo\.wasm could not be started: it is damaged/],
    ['good/?mode=7', /address parameter mode=7 is not valid: mode takes a number from 0 to 2/, 'mode'],
    ['good/?frames=abc', /frames=abc is not valid: frames takes a number from 0 to \d+/, 'frames'],
    ['good/?run-demo=99', /run-demo=99 is not valid: run-demo takes a number from 0 to 16/, 'run-demo'],
    ['good/?script=nonsense', /input script nonsense .*could not be loaded \(404/, 'script'],
    ['good/?script=../bad.input', /input script \.\.\/bad\.input .*cannot be used: line 2/, 'script'],
  ];
  try {
    for (const [query, text, parameter, timeout = 5000] of cases) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(hosted.url + query);
      const status = page.locator('#status');
      await status.filter({ hasText: text }).waitFor({ timeout }).catch(async () => {
        assert.fail(`${query}: the page says "${await status.textContent()}"`);
      });
      assert.ok(await status.isVisible());
      if (parameter) {
        // A way on that does not repeat the fault.
        const without = page.getByRole('link', { name: `Start without ${parameter}` });
        assert.ok(!new URL(await without.getAttribute('href'), page.url()).searchParams.has(parameter));
      }
      await context.close();
    }
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(pathToFileURL(join(site, 'index.html')).href);
    await page.locator('#status', { hasText: /must be served over HTTP, not opened as a file/ })
      .waitFor({ timeout: 5000 });
    await page.goto(hosted.url + 'frame.html');
    await page.frameLocator('iframe').locator('#status', { hasText: /sandboxed frame/ })
      .waitFor({ timeout: 5000 });
    await context.close();
  } finally {
    await hosted.close();
  }
});

test('blocked storage is said once as a notice; the program still runs', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    IDBFactory.prototype.open = () => {
      throw new DOMException('The user denied permission to access the database.', 'SecurityError');
    };
  });
  const page = await openPage('', { context });
  await page.locator('#notice', { hasText: /does not let the page keep files.*SecurityError/ })
    .waitFor({ timeout: 5000 });
  await waitFor(page, 'Module.calls >= 20');
  assert.equal(await page.locator('#notice').count(), 1);
  await context.close();
});

// ---- The deployable folder and its server ----

test('build-web/site/ holds only the files to serve, with gzip copies and a worker naming them',
     () => {
  const served = ['enginedemo.data', 'enginedemo.js', 'enginedemo.wasm', 'icon.svg', 'index.html',
                  'manifest.webmanifest', 'page.js', 'sw.js'];
  const files = readdirSync(site).sort();
  assert.deepEqual(files.filter((f) => !f.endsWith('.gz')), served);
  const packed = files.filter((f) => f.endsWith('.gz'));
  for (const big of ['enginedemo.js.gz', 'enginedemo.wasm.gz']) assert.ok(packed.includes(big), big);
  for (const gz of packed) {
    assert.deepEqual(gunzipSync(readFileSync(join(site, gz))), readFileSync(join(site, gz.slice(0, -3))),
                     gz);
  }
  // The worker keeps every other file of the site for the offline start.
  const worker = readFileSync(join(site, 'sw.js'), 'utf8');
  const kept = [...worker.matchAll(/^ {2}'([^']+)',$/gm)].map((m) => m[1]);
  assert.deepEqual(kept.filter((f) => f !== './').sort(), served.filter((f) => f !== 'sw.js'));
  assert.match(worker, /const VERSION = '[0-9a-f]{16}';/);
});

// A port nobody listens on just now.
async function freePort() {
  const probe = createServer();
  await new Promise((r) => probe.listen(0, '127.0.0.1', r));
  const { port } = probe.address();
  await new Promise((r) => probe.close(r));
  return port;
}

// ./run.sh --web with PORT=port: resolves with { child, output } once it says
// its address, or with its exit status and output when it ends first.
function runWeb(port) {
  const child = spawn(join(top, 'run.sh'), ['--web'], { env: { ...process.env, PORT: `${port}` },
                                                       detached: true });
  const output = { out: '', err: '' };
  child.stdout.on('data', (d) => { output.out += d; });
  child.stderr.on('data', (d) => { output.err += d; });
  return new Promise((resolve) => {
    child.stdout.on('data', () => {
      if (output.out.includes(`http://127.0.0.1:${port}/`)) resolve({ child, output });
    });
    child.on('exit', (status) => resolve({ status, output }));
  });
}

test('./run.sh --web serves only the site folder; a busy port is one line naming PORT', async () => {
  const port = await freePort();
  const first = await runWeb(port);
  assert.ok(first.child, `run.sh --web ended (${first.status}):\n${first.output.err}`);
  try {
    const url = `http://127.0.0.1:${port}/`;
    assert.equal((await fetch(url)).status, 200);
    assert.match(await (await fetch(url)).text(), /page\.js/);
    for (const path of ['CMakeCache.txt', 'site/', 'host/', 'pack/registry.txt', '..%2frun.sh']) {
      assert.equal((await fetch(url + path)).status, 404, path);
    }
    const wasm = await fetch(url + 'enginedemo.wasm', { headers: { 'Accept-Encoding': 'gzip' } });
    assert.equal(wasm.headers.get('content-type'), 'application/wasm');
    assert.equal(wasm.headers.get('content-encoding'), 'gzip');
    assert.deepEqual(Buffer.from(await wasm.arrayBuffer()), readFileSync(join(site, 'enginedemo.wasm')));

    const busy = await runWeb(port);
    assert.ok(!busy.child && busy.status !== 0, `a second server on ${port} started`);
    const said = busy.output.err.split('\n').filter((l) => l.trim());
    assert.equal(said.length, 1, busy.output.err);
    assert.match(said[0], new RegExp(`${port}.*PORT=`));
    assert.doesNotMatch(busy.output.out + busy.output.err, /Traceback/);
  } finally {
    process.kill(-first.child.pid);
  }
});

// ---- Installable and offline ----

test('the manifest and the service worker load; a second visit with the network cut starts ' +
     'the menu', async () => {
  const own = await serve(site);  // this test cuts it
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    page.log = [];
    page.on('console', (m) => page.log.push(m.text()));
    await page.goto(own.url);
    await waitFor(page, 'Module.calls >= 20');
    const manifest = await page.evaluate(async () => {
      const response = await fetch(document.querySelector('link[rel=manifest]').href);
      return response.ok ? response.json() : null;
    });
    assert.ok(manifest, 'no manifest');
    assert.equal(manifest.start_url, './');
    assert.ok(manifest.icons.length > 0 && manifest.name && manifest.display);
    for (const icon of manifest.icons) assert.equal((await fetch(own.url + icon.src)).status, 200);
    // The worker is in charge of the page, its copy of the site made.
    await waitFor(page, "navigator.serviceWorker.controller?.state === 'activated'");
    await own.close();
    await context.setOffline(true);
    await assert.rejects(fetch(own.url), 'the server still answers');
    await page.reload();
    await waitFor(page, 'Module.calls >= 20', 10000);
    assert.equal(await page.evaluate('Module.failure'), undefined);
  } finally {
    await context.close();
    await own.close();
  }
});

test('a new build: fetched in the background, used once no page of the old one is open',
     async () => {
  const root = join(work, 'update');
  cpSync(site, root, { recursive: true });
  const own = await serve(root);
  const context = await browser.newContext();
  const open = async () => {
    const page = await context.newPage();
    await page.goto(own.url);
    await waitFor(page, 'Module.calls >= 20');
    return page;
  };
  try {
    const first = await open();
    await waitFor(first, 'navigator.serviceWorker.controller !== null');
    // The next build on the server: another page.js and so another version.
    const worker = join(root, 'sw.js');
    writeFileSync(worker, readFileSync(worker, 'utf8')
      .replace(/const VERSION = '[0-9a-f]+'/, "const VERSION = '0000000000000002'"));
    writeFileSync(join(root, 'page.js'), `${readFileSync(join(root, 'page.js'), 'utf8')}\nModule.build = 2;\n`);
    const second = await open();
    assert.equal(await second.evaluate('Module.build'), undefined, 'the new build mixed in');
    const waiting = () => second.evaluate(async () =>
      (await navigator.serviceWorker.getRegistration()).waiting !== null);
    for (let tries = 0; !await waiting(); ++tries) {
      assert.ok(tries < 100, 'the new build was not fetched');
      await second.waitForTimeout(100);
    }
    await first.close();
    await second.close();
    await new Promise((r) => setTimeout(r, 500));
    const third = await open();
    assert.equal(await third.evaluate('Module.build'), 2, 'the new build is not used');
  } finally {
    await context.close();
    await own.close();
  }
});

// ---- Around the picture ----

test('the end of a run: a restart button and, with ?record=1, the recording to save, ' +
     'replayable natively', async () => {
  const page = await openPage('?tick=40&record=1&hashes=1&frames=60');
  await ended(page);
  const hashes = await page.evaluate('Module.frameHashes');
  assert.ok(hashes.length >= 59, `only ${hashes.length} frames`);
  assert.ok(!page.log.some((l) => /Ctrl-C|headless/.test(l)), page.log.join('\n'));
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.getByRole('link', { name: 'Save the recording' }).click()]);
  const saved = join(work, `saved-${folders++}.input`);
  await download.saveAs(saved);
  assert.equal(readFileSync(saved, 'utf8'),
               await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('/record.input'))));
  assertSameFrames(hashes, nativeHashes(freshDevice(), ['--input', saved]), 'the saved recording');
  await page.getByRole('button', { name: 'Start again' }).click();
  await waitFor(page, 'Module.calls >= 10 && Module.exitStatus === undefined');
  await page.context().close();
});

test('the bar: the key list can be hidden (and stays so), the full-screen button', async () => {
  const page = await openPage('');
  await waitFor(page, 'Module.calls >= 5');
  assert.match(await page.locator('#keys').textContent(), /arrows.*F1 to F4.*Action/s);
  // One line, whole at 800 pixels.
  assert.ok(await page.locator('#keys').evaluate((e) => e.scrollWidth <= e.clientWidth));
  await page.getByRole('button', { name: 'Hide the key list' }).click();
  assert.ok(!await page.locator('#keys').isVisible());
  await page.reload();
  await waitFor(page, 'Module.calls >= 5');
  assert.ok(!await page.locator('#keys').isVisible());
  // Controls on request away from touch screens.
  assert.ok(!await control(page, 'Down').isVisible());
  await page.getByRole('button', { name: 'Controls' }).click();
  assert.ok(await control(page, 'Down').isVisible());
  await page.getByRole('button', { name: 'Full screen' }).click();
  await waitFor(page, 'document.fullscreenElement !== null', 5000);
  await page.getByRole('button', { name: 'Leave full screen' }).click();
  await waitFor(page, 'document.fullscreenElement === null', 5000);
  await page.context().close();
});

// Screenshot rows against the canvas: for every picture row, the `scale`
// device rows it covers show it (checked at 30 columns).
async function rowsShown(page) {
  const shot = (await page.screenshot()).toString('base64');
  return page.evaluate(async (shot) => {
    const bytes = Uint8Array.from(atob(shot), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const drawn = new OffscreenCanvas(image.width, image.height).getContext('2d');
    drawn.drawImage(image, 0, 0);
    const got = drawn.getImageData(0, 0, image.width, image.height);
    const canvas = document.getElementById('screen');
    const want = canvas.getContext('2d').getImageData(0, 0, 240, 320).data;
    const r = canvas.getBoundingClientRect(), ratio = devicePixelRatio;
    const left = Math.round(r.left * ratio), top = Math.round(r.top * ratio);
    const scale = Math.round(r.height * ratio) / 320;
    const wrong = [];
    for (let row = 0; row < 320 && wrong.length < 5; ++row) {
      for (let dy = 0; dy < scale; ++dy) {
        for (let x = 4; x < 240; x += 8) {
          const at = ((top + row * scale + dy) * got.width + left + x * scale + (scale >> 1)) * 4;
          for (let c = 0; c < 3; ++c) {
            if (Math.abs(got.data[at + c] - want[(row * 240 + x) * 4 + c]) > 2) {
              wrong.push(`row ${row} device row ${dy}`);
              dy = scale, x = 240, c = 3;
            }
          }
        }
      }
    }
    return { scale, wrong };
  }, shot);
}

test('the picture: every row the same height at any pixel ratio; scaled down, not cut, on ' +
     'small viewports, the text outside it', async () => {
  for (const [width, height, ratio, touch, scale] of [[390, 844, 3, true, 4], [412, 915, 2.625, true, 4],
                                                     [393, 851, 2.75, true, 4], [800, 700, 1, false, 2],
                                                     [1280, 800, 1.5, false, 3]]) {
    const page = await openPage('?tick=40', { viewport: { width, height }, deviceScaleFactor: ratio,
                                              hasTouch: touch });
    await waitFor(page, 'Module.calls >= 20');
    // Paused, and two display frames later on screen as on the canvas.
    await page.evaluate(() => new Promise((done) => {
      Module.pauseMainLoop();
      requestAnimationFrame(() => requestAnimationFrame(done));
    }));
    const shown = await rowsShown(page);
    assert.deepEqual(shown, { scale, wrong: [] }, `${width} x ${height} at ${ratio}`);
    await page.context().close();
  }
  for (const [width, height] of [[200, 250], [150, 400], [300, 200]]) {
    const page = await openPage('?tick=40&frames=30', { viewport: { width, height } });
    await ended(page);
    const picture = await page.locator('#screen').boundingBox();
    const bar = await page.locator('#bar').boundingBox();
    const status = await page.locator('#status').boundingBox();
    const what = `${width} x ${height}: picture ${JSON.stringify(picture)}`;
    assert.ok(picture.x >= 0 && picture.x + picture.width <= width + 0.01, what);
    assert.ok(picture.y >= bar.y + bar.height - 0.01, `${what}, bar ${JSON.stringify(bar)}`);
    assert.ok(picture.y + picture.height <= status.y + 0.01, `${what}, status ${JSON.stringify(status)}`);
    assert.ok(Math.abs(picture.width * 320 - picture.height * 240) < 1 && picture.width > 50, what);
    await page.context().close();
  }
});
