// The page around enginedemo.js: the command line from the address; the
// program's three files loaded with a progress bar (and every failure said
// on the page in plain words); the canvas at the largest integer scale in
// device pixels that fits beside the on-screen controls; the saved files
// restored from IndexedDB before the start and synced back after every
// write; the end of the run with a restart button and the recording to
// save. What the page's scripts (and the browser tests) can read:
//   Module.calls              armlet calls made so far
//   Module.firstMenuFrameMs   page time of the first menu frame
//   Module.frameHashes        with ?script= (or ?hashes=1): "CALLS HASH" per frame shown
//   Module.persistedWrites    syncs to IndexedDB completed
//   Module.exitStatus         set when the run has ended (or could not start)
//   Module.failure            the text shown when the run could not start
//
// Address parameters: mode=0|1|2, script=URL (an input script, replayed
// instead of the page's input) and tick=MS (the fixed tick of the headless
// runner), frames=N, run-demo=N, stats=1, uncapped=1 (steps back to back
// instead of one per display frame), hashes=1, record=1 (what the user did,
// as an input script, offered as a download once the run has ended),
// controls=1|0 (the on-screen controls shown or not; shown by default on
// touch screens).
'use strict';

var params = new URLSearchParams(location.search);
var args = ['--root', '/device'];
var options = { mode: '--display-mode', tick: '--tick-ms', frames: '--frames',
                'run-demo': '--run-demo' };
Object.keys(options).forEach(function (name) {
  if (params.has(name)) args.push(options[name], params.get(name));
});
function flag(name) { return params.has(name) && params.get(name) !== '0'; }
var flags = { stats: '--stats', uncapped: '--uncapped', hashes: '--page-hashes' };
Object.keys(flags).forEach(function (name) {
  if (flag(name)) args.push(flags[name]);
});
var scriptUrl = params.get('script');
if (scriptUrl !== null) args.push('--input', '/script.input', '--page-hashes');
var scripted = scriptUrl !== null;
var recording = flag('record');
if (recording) args.push('--record', '/record.input');

function element(id) { return document.getElementById(id); }
var canvas = element('screen');
var dpad = element('dpad'), actions = element('actions');

// ---- The status line, failures and notices ----

// After a failure only the failure is said.
function setStatus(text, kind) {
  if (Module.failure !== undefined && kind !== 'failed') return;
  element('status-text').textContent = text;
  element('status').className = kind || '';
  element('status').hidden = false;
  fit();
}

// The run cannot start or has stopped: said on the page, once.
function fail(text, withoutParameter) {
  if (Module.failure !== undefined) return;
  Module.failure = text;
  if (Module.exitStatus === undefined) Module.exitStatus = 2;
  element('progress').hidden = true;
  if (withoutParameter) {
    var rest = new URLSearchParams(params);
    rest.delete(withoutParameter);
    var without = element('without');
    without.href = location.pathname + (String(rest) ? '?' + rest : '');
    without.textContent = 'Start without ' + withoutParameter;
    without.hidden = false;
  }
  setStatus(text, 'failed');
}

// A notice for something that does not stop the program; each cause once.
var noticesShown = {};
function notice(cause, text) {
  if (noticesShown[cause]) return;
  noticesShown[cause] = true;
  element('notice-text').textContent = text;
  element('notice').hidden = false;
}
element('notice-close').addEventListener('click', function () { element('notice').hidden = true; });

// What the program said when it refused its command line, in the page's
// terms: the address parameter and its value.
function commandLineFailure(text) {
  var names = Object.keys(options);
  for (var i = 0; i < names.length; ++i) {
    var option = options[names[i]];
    if (text.indexOf(option + ' ') === 0) {
      return fail('The address parameter ' + names[i] + '=' + params.get(names[i]) +
                  ' is not valid: ' + names[i] + text.slice(option.length) + '.', names[i]);
    }
  }
  if (scriptUrl !== null && text.indexOf('/script.input') >= 0) {
    return fail('The input script ' + scriptUrl + ' (address parameter script) cannot be used: ' +
                text.replace('/script.input: ', '').replace('/script.input', 'it') + '.', 'script');
  }
  fail('The program could not start: ' + text + '.');
}

var served = 'Serve the whole folder build-web/site/ (./run.sh --web does), then reload.';

// ---- Where the page runs ----

function placeProblem() {
  if (location.protocol === 'file:') {
    return 'This page must be served over HTTP, not opened as a file: run ./run.sh --web, ' +
           'or put the folder build-web/site/ on a web server, and open its address.';
  }
  if (self.origin === 'null') {
    return 'This page is in a sandboxed frame without its own origin, where it can neither ' +
           'load its files nor keep its settings: open it on its own, or allow same-origin ' +
           'in the frame.';
  }
  if (typeof WebAssembly !== 'object') {
    return 'This browser cannot run WebAssembly, which the program needs: ' +
           'open the page in a current browser.';
  }
  return null;
}

// ---- Loading, with the bytes shown ----

var downloads = [];
function kb(n) { return Math.round(n / 1024); }
function showProgress() {
  if (Module.failure !== undefined) return;
  var loaded = 0, total = 0, known = true;
  downloads.forEach(function (d) {
    loaded += d.loaded;
    if (d.total > 0) total += d.total; else known = false;
  });
  var bar = element('progress');
  bar.hidden = false;
  if (known && total > 0) {
    bar.max = total;
    bar.value = loaded;
    setStatus('Loading: ' + kb(loaded) + ' of ' + kb(total) + ' KB');
  } else {
    bar.removeAttribute('value');
    setStatus('Loading: ' + kb(loaded) + ' KB');
  }
}

// Every 5 s: a download that has not moved since the last look is said,
// until the program starts or fails (it goes on should the bytes come).
function watchDownloads() {
  var seen = -1;
  var watch = setInterval(function () {
    if (Module.failure !== undefined || Module.calledRun) return clearInterval(watch);
    var waiting = downloads.filter(function (d) { return !d.done; });
    var now = waiting.reduce(function (n, d) { return n + d.loaded; }, 0);
    if (waiting.length > 0 && now === seen) {
      var d = waiting[0];
      setStatus('Loading has stopped at ' + kb(d.loaded) + (d.total ? ' of ' + kb(d.total) : '') +
                ' KB of ' + d.what + ': the server does not answer. Check the connection, ' +
                'then reload.');
    }
    seen = now;
  }, 5000);
}

// The file at `url` as a Response whose bytes are counted as they come,
// of content type `type` when given; rejects with the text to show.
function download(url, what, type) {
  var entry = { what: what, loaded: 0, total: 0, done: false };
  downloads.push(entry);
  return fetch(url).then(function (response) {
    if (!response.ok) {
      throw new Error(what + ' could not be loaded (' + response.status +
                      (response.statusText ? ' ' + response.statusText : '') + '): ' +
                      (response.status === 404 ? 'the server has no such file. ' : '') + served);
    }
    // The length counts the bytes sent, which are not the file's when compressed.
    if (!response.headers.get('Content-Encoding')) {
      entry.total = Number(response.headers.get('Content-Length')) || 0;
    }
    var headers = type ? { 'Content-Type': type } : response.headers;
    if (!response.body || typeof TransformStream !== 'function') return response;
    return new Response(response.body.pipeThrough(new TransformStream({
      transform: function (chunk, out) {
        entry.loaded += chunk.length;
        showProgress();
        out.enqueue(chunk);
      },
      flush: function () { entry.done = true; },
    })), { headers: headers });
  }, function (e) {
    throw new Error(what + ' could not be loaded: the server did not answer (' + e.message +
                    '). Check the connection and that the server still runs, then reload.');
  });
}

function brokenOff(what) {
  return function (e) {
    throw new Error(what + ' could not be loaded: the connection broke off (' + e.message +
                    '). Reload the page.');
  };
}

// The file's bytes.
function downloadBytes(url, what) {
  return download(url, what).then(function (response) {
    return response.arrayBuffer().catch(brokenOff(what));
  });
}

// The program compiled while it comes (when the browser can).
function downloadProgram(url) {
  var what = 'enginedemo.wasm';
  return download(url, what, 'application/wasm').then(function (response) {
    var compiled = WebAssembly.compileStreaming ? WebAssembly.compileStreaming(response)
      : response.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
    return compiled.catch(function (e) {
      if (!(e instanceof WebAssembly.CompileError)) return brokenOff(what)(e);
      throw new Error(what + ' could not be started: it is damaged or not the one built with ' +
                      'this enginedemo.js (' + e.message + '). Build the page again ' +
                      '(scripts/build-web.sh) and serve the new folder.');
    });
  });
}

// ---- The picture and the controls ----

var controlsWanted = params.has('controls') ? flag('controls')
  : (navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches);
var padSize = 156, padGap = 12;

// The largest scale in device pixels at which the picture fits w x h CSS
// pixels: a whole number (every picture row the same height) when it fits
// at all, otherwise the picture scaled down rather than cut.
function deviceScale(w, h) {
  var ratio = window.devicePixelRatio || 1;
  var s = Math.min(w * ratio / 240, h * ratio / 320);
  return s >= 1 ? Math.floor(s) : Math.max(s, 0.05);
}

function place(node, x, y) {
  node.style.left = x + 'px';
  node.style.top = y + 'px';
}

// The picture between the bar and the status line, with the controls under
// it (portrait) or on both sides (landscape), whichever lets it be larger.
// Positions are whole device pixels, so that no picture row slips.
function fit() {
  var ratio = window.devicePixelRatio || 1;
  var snap = function (v) { return Math.round(v * ratio) / ratio; };
  var top = element('bar').offsetHeight;
  var failed = Module.failure !== undefined;  // then the failure is over the picture
  var bottom = element('status').hidden || failed ? 0 : element('status').offsetHeight;
  var w = innerWidth, h = Math.max(innerHeight - top - bottom, 1);
  var layout = { kind: 'none', scale: deviceScale(w, h) };
  if (controlsWanted) {
    var below = { kind: 'below', scale: deviceScale(w, h - padSize - 2 * padGap) };
    var beside = { kind: 'beside', scale: deviceScale(w - 2 * (padSize + 2 * padGap), h) };
    if (w < 2 * padSize + 3 * padGap) below.scale = 0;
    if (h < padSize + 2 * padGap) beside.scale = 0;
    layout = beside.scale > below.scale ? beside : below;
    if (layout.scale <= 0) layout = { kind: 'over', scale: deviceScale(w, h) };
  }
  var cssW = 240 * layout.scale / ratio, cssH = 320 * layout.scale / ratio;
  var x, y;
  if (layout.kind === 'below') {
    var used = cssH + padSize + 2 * padGap;
    x = (w - cssW) / 2;
    y = top + Math.max((h - used) / 2, 0);
    var padY = y + cssH + padGap;
    place(dpad, snap(Math.max((w - 2 * padSize - 3 * padGap) / 4, 0) + padGap), snap(padY));
    place(actions, snap(w - padSize - padGap - Math.max((w - 2 * padSize - 3 * padGap) / 4, 0)),
          snap(padY));
  } else {
    x = (w - cssW) / 2;
    y = top + (h - cssH) / 2;
    var middle = snap(top + (h - padSize) / 2);
    place(dpad, padGap, middle);
    place(actions, snap(w - padSize - padGap), middle);
  }
  canvas.style.transform = 'translate(' + snap(x) + 'px, ' + snap(y) + 'px) scale(' +
                           (layout.scale / ratio) + ')';
  dpad.hidden = actions.hidden = !controlsWanted || scripted || failed;
  Module.layout = layout.kind;
}
window.addEventListener('resize', fit);

// ---- Keys of the on-screen controls ----

// A key of the on-screen controls, pressed or released, for the program.
function pageKey(code, down) {
  if (!Module.calledRun || Module.exitStatus !== undefined) return;
  Module.ccall('enginedemo_page_key', null, ['string', 'number'], [code, down ? 1 : 0]);
}

function holdKeys(button) {
  var code = button.getAttribute('data-code');
  var pointer = null, pressedAt = 0;
  function press() {
    button.classList.add('held');
    pressedAt = Module.calls;
    pageKey(code, true);
  }
  // Held for at least one armlet call, or a quick tap would be pressed and
  // released before the program looked at it.
  function release() {
    button.classList.remove('held');
    var at = pressedAt;
    (function whenSeen() {
      if (Module.calls > at || Module.exitStatus !== undefined) pageKey(code, false);
      else requestAnimationFrame(whenSeen);
    })();
  }
  // One pointer per button, so that other fingers (the stylus, another
  // button) are free; the capture keeps its release here if it slides off.
  button.addEventListener('pointerdown', function (e) {
    e.preventDefault();
    if (pointer !== null) return;
    pointer = e.pointerId;
    if (button.setPointerCapture) button.setPointerCapture(e.pointerId);
    press();
  });
  function up(e) {
    if (e.pointerId !== pointer) return;
    pointer = null;
    release();
  }
  button.addEventListener('pointerup', up);
  button.addEventListener('pointercancel', up);
  button.addEventListener('lostpointercapture', up);
  // Activated without a pointer (the keyboard, a screen reader): a press.
  button.addEventListener('click', function (e) {
    if (e.detail === 0 && pointer === null) {
      press();
      release();
    }
  });
  button.addEventListener('contextmenu', function (e) { e.preventDefault(); });
}
Array.prototype.forEach.call(document.querySelectorAll('.pad button'), holdKeys);

// ---- The bar: key list, controls, full screen ----

function stored(name, value) {
  try {
    if (value === undefined) return localStorage.getItem(name);
    localStorage.setItem(name, value);
  } catch (e) { /* storage blocked: the choice lasts for this visit */ }
  return null;
}
function showKeys(shown) {
  element('keys').style.visibility = shown ? '' : 'hidden';
  element('hide-keys').hidden = !shown;
}
showKeys(stored('tessalo.keys') !== 'hidden');
element('hide-keys').addEventListener('click', function () {
  stored('tessalo.keys', 'hidden');
  showKeys(false);
});
var controlsButton = element('show-controls');
controlsButton.hidden = scripted;
function setControls(shown) {
  controlsWanted = shown;
  controlsButton.setAttribute('aria-pressed', String(shown));
  fit();
}
controlsButton.addEventListener('click', function () { setControls(!controlsWanted); });

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen().catch(function (e) {
      notice('fullscreen', 'Full screen is not allowed here: ' + e.message);
    });
  }
}
var fullscreenButton = element('fullscreen');
fullscreenButton.hidden = !document.fullscreenEnabled;
fullscreenButton.addEventListener('click', toggleFullscreen);
document.addEventListener('fullscreenchange', function () {
  fullscreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
});
// A double tap or double click beside the picture (taps on it are the stylus's).
document.addEventListener('dblclick', function (e) {
  if (e.target === document.body || e.target === document.documentElement) toggleFullscreen();
});

// ---- Files kept across visits ----

function copyTree(FS, from, to) {
  FS.readdir(from).forEach(function (name) {
    if (name === '.' || name === '..') return;
    var source = from + '/' + name, target = to + '/' + name;
    if (FS.isDir(FS.stat(source).mode)) {
      try { FS.mkdir(target); } catch (e) { /* already there */ }
      copyTree(FS, source, target);
    } else {
      FS.writeFile(target, FS.readFile(source));
    }
  });
}

function storageBlocked(err) {
  notice('storage', 'This browser does not let the page keep files (' + err + '): ' +
         'changed settings last only until the page is closed.');
}

// The files the program wrote on an earlier visit (settings, registry) are
// kept in IndexedDB under /persist and laid over the packed device folder.
function restoreSavedFiles() {
  var FS = Module.FS;
  FS.mkdir('/persist');
  FS.mount(FS.filesystems.IDBFS, {}, '/persist');
  Module.addRunDependency('persist');
  FS.syncfs(true, function (err) {
    if (err) {
      console.warn('enginedemo: the files saved on an earlier visit cannot be read: ' + err);
      storageBlocked(err);
    } else {
      try { FS.mkdir('/device'); } catch (e) { /* already there */ }
      copyTree(FS, '/persist', '/device');
    }
    Module.removeRunDependency('persist');
  });
}

var syncing = false, syncAgain = false, afterSync = [];

// ---- The end of the run ----

function ended(status) {
  Module.exitStatus = status;
  element('restart').hidden = false;
  if (recording) {
    try {
      var record = Module.FS.readFile('/record.input');
      var link = element('save-record');
      link.href = URL.createObjectURL(new Blob([record], { type: 'text/plain' }));
      link.hidden = false;
    } catch (e) {
      notice('record', 'The recording cannot be saved: it was not written (' + e + ').');
    }
  }
  setStatus('The program has ended' + (status === 0 ? '.' : ' (status ' + status + ').'));
}
// Starting again is a new visit, once the settings are kept.
element('restart').addEventListener('click', function () {
  if (syncing) afterSync.push(function () { location.reload(); });
  else location.reload();
});

function keepOffline() {
  navigator.serviceWorker.register('sw.js').then(function (registration) {
    return registration.update();
  }).catch(function (e) {
    console.warn('enginedemo: no offline copy, or no newer one: ' + e.message);
  });
}

var Module = {
  arguments: args,
  canvas: canvas,
  calls: 0,
  frameHashes: [],
  persistedWrites: 0,
  preRun: [restoreSavedFiles],
  locateFile: function (path) { return path; },
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
  onRuntimeInitialized: function () {
    element('progress').hidden = true;
    element('status').hidden = true;
    fit();
    // The offline copy is made a second after the start, out of its way;
    // on every visit the server is asked for a newer build.
    if ('serviceWorker' in navigator) setTimeout(keepOffline, 1000);
  },
  onAbort: function (what) {
    fail('The program stopped on an internal error (' + what + '). Reload the page to start ' +
         'it again.');
  },
  // Called after every file the program wrote into the device folder was
  // copied under /persist: one sync at a time, and one more for writes
  // that came during it.
  persistSync: function () {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    Module.FS.syncfs(false, function (err) {
      syncing = false;
      if (err) {
        console.warn('enginedemo: the settings cannot be kept for the next visit: ' + err);
        storageBlocked(err);
      } else {
        Module.persistedWrites++;
      }
      if (syncAgain) { syncAgain = false; Module.persistSync(); return; }
      afterSync.splice(0).forEach(function (f) { f(); });
    });
  },
  showReport: function (caption, text) {
    var report = element('report');
    report.textContent = caption + '\n' + text;
    report.hidden = false;
  },
  onFailed: commandLineFailure,
  onEnded: ended,
};

// ---- The start ----

function start() {
  fit();
  var problem = placeProblem();
  if (problem) return fail(problem);
  // Errors of the program's script itself (not its runtime's) end the start.
  var starting = true;
  window.addEventListener('error', function (e) {
    if (starting) fail('enginedemo.js could not be run (' + e.message + '). ' + served);
  });
  watchDownloads();
  // The program compiles while the rest comes and enginedemo.js runs.
  var program = downloadProgram('enginedemo.wasm');
  program.catch(function (e) { fail(e.message); });
  var loads = [downloadBytes('enginedemo.js', 'enginedemo.js'),
               downloadBytes('enginedemo.data', 'enginedemo.data')];
  if (scriptUrl !== null) {
    loads.push(downloadBytes(scriptUrl, 'The input script ' + scriptUrl +
                                        ' (address parameter script)')
      .catch(function (e) { e.parameter = 'script'; throw e; }));
  }
  Promise.all(loads).then(function (files) {
    var data = files[1];
    Module.getPreloadedPackage = function () { return data; };
    Module.instantiateWasm = function (imports, receive) {
      program.then(function (compiled) {
        WebAssembly.instantiate(compiled, imports).then(function (instance) {
          receive(instance, compiled);
        }, function (e) {
          fail('enginedemo.wasm could not be started: it does not fit this enginedemo.js (' +
               e.message + '). Build the page again (scripts/build-web.sh) and serve the new ' +
               'folder.');
        });
      }, function () { /* said above */ });
      return {};
    };
    if (scriptUrl !== null) {
      var script = new Uint8Array(files[2]);
      Module.preRun.push(function () { Module.FS.writeFile('/script.input', script); });
    }
    setStatus('Starting\u2026');
    var tag = document.createElement('script');
    tag.src = URL.createObjectURL(new Blob([files[0]], { type: 'text/javascript' }));
    tag.onload = function () { starting = false; };
    document.body.appendChild(tag);
  }).catch(function (e) {
    fail(e.message, e.parameter);
  });
}
start();
