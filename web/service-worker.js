// Keeps the page's files so that it plays with the network gone: each request goes to the
// network first (so a new build is seen at once) and falls back to the copy kept from the last
// time it was fetched; installing fetches them all once.
'use strict';
const kCache = 'velmora';
const kFiles = ['./', 'index.html', 'velmora.js', 'velmora.wasm', 'machine.js', 'picture.js',
  'page.js', 'sound-worklet.js', 'manifest.webmanifest', 'icon-32.png', 'icon-192.png',
  'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(request, {ignoreSearch: true});
      if (kept) return kept;
      throw error;
    }
  })());
});
