// The page's service worker: on install it keeps every file of the site in
// the browser's cache, so that a later visit starts without a network; the
// site's files are then answered from that cache (the address's parameters
// do not matter), anything else (an input script) from the network. The
// build writes the version (from the files' contents) and the file list,
// so a new build is fetched whole; it takes over (and its cache replaces
// the old one) once no page runs the old one, so that no page ever mixes
// the files of two builds.
'use strict';

const VERSION = '@SITE_VERSION@';
const FILES = [
  './',
  @SITE_FILES@
];
// One cache per place the site is served from, so two copies of it on one
// host (under different paths) keep their own files.
const PREFIX = 'tessalo ' + self.registration.scope + ' ';
const CACHE = PREFIX + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((n) => n.startsWith(PREFIX) && n !== CACHE)
      .map((n) => caches.delete(n))))
    // On the first visit, the page that installed it is served from now on.
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
