// The page around enginedemo.js: the command line from the address, the
// canvas at the largest integer scale that fits, the saved files restored
// from IndexedDB before the start and synced back after every write, and
// what the page's scripts (and the browser tests) can read:
//   Module.calls              armlet calls made so far
//   Module.firstMenuFrameMs   page time of the first menu frame
//   Module.frameHashes        with ?script= (or ?hashes=1): "CALLS HASH" per frame shown
//   Module.persistedWrites    syncs to IndexedDB completed
//   Module.exitStatus         set when the run has ended
//
// Address parameters: mode=0|1|2, script=URL (an input script) and tick=MS
// (the fixed tick of the headless runner), frames=N, run-demo=N, stats=1,
// uncapped=1 (steps back to back instead of one per display frame), hashes=1,
// record=1 (what the user did, as an input script, in /record.input once the
// run has ended).
'use strict';

var params = new URLSearchParams(location.search);
var args = ['--root', '/device'];
var options = { mode: '--display-mode', tick: '--tick-ms', frames: '--frames',
                'run-demo': '--run-demo' };
Object.keys(options).forEach(function (name) {
  if (params.has(name)) args.push(options[name], params.get(name));
});
var flags = { stats: '--stats', uncapped: '--uncapped', hashes: '--page-hashes' };
Object.keys(flags).forEach(function (name) {
  if (params.has(name) && params.get(name) !== '0') args.push(flags[name]);
});
var scriptUrl = params.get('script');
if (scriptUrl !== null) args.push('--input', '/script.input', '--page-hashes');
if (params.has('record') && params.get('record') !== '0') args.push('--record', '/record.input');

var canvas = document.getElementById('screen');
var statusLine = document.getElementById('status');

// The largest integer scale in device pixels, so that every picture pixel
// is a whole square of screen pixels; the rest of the page is the letterbox.
function fit() {
  var ratio = window.devicePixelRatio || 1;
  var scale = Math.max(1, Math.floor(Math.min(innerWidth * ratio / 240,
                                              innerHeight * ratio / 320)));
  canvas.style.width = (240 * scale / ratio) + 'px';
  canvas.style.height = (320 * scale / ratio) + 'px';
}
window.addEventListener('resize', fit);
fit();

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
    } else {
      try { FS.mkdir('/device'); } catch (e) { /* already there */ }
      copyTree(FS, '/persist', '/device');
    }
    Module.removeRunDependency('persist');
  });
}

function fetchScript() {
  if (scriptUrl === null) return;
  Module.addRunDependency('script');
  fetch(scriptUrl)
    .then(function (r) {
      if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
      return r.text();
    })
    .then(function (text) { Module.FS.writeFile('/script.input', text); })
    .catch(function (e) { console.warn('enginedemo: cannot read ' + scriptUrl + ': ' + e); })
    .finally(function () { Module.removeRunDependency('script'); });
}

var syncing = false, syncAgain = false;

var Module = {
  arguments: args,
  canvas: canvas,
  calls: 0,
  frameHashes: [],
  persistedWrites: 0,
  preRun: [restoreSavedFiles, fetchScript],
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
  onRuntimeInitialized: function () { statusLine.hidden = true; },
  onAbort: function (what) {
    statusLine.textContent = 'The program could not run: ' + what;
    statusLine.hidden = false;
  },
  // Called after every file the program wrote into the device folder was
  // copied under /persist: one sync at a time, and one more for writes
  // that came during it.
  persistSync: function () {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    Module.FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('enginedemo: the settings cannot be kept for the next visit: ' + err);
      else Module.persistedWrites++;
      if (syncAgain) { syncAgain = false; Module.persistSync(); }
    });
  },
  showReport: function (caption, text) {
    var report = document.getElementById('report');
    report.textContent = caption + '\n' + text;
    report.hidden = false;
  },
  onEnded: function (status) {
    Module.exitStatus = status;
    statusLine.textContent = 'The program has ended' +
      (status === 0 ? '' : ' (status ' + status + ')') + '. Reload the page to start it again.';
    statusLine.hidden = false;
  },
};
