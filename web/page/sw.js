// The page's service worker: keeps a copy of every file of the page's
// folder, so the show plays with the network gone once it has been opened.
// The copies are kept under the release's version and a digest of the
// files (RELEASE, written in by the build): a new release is a new worker,
// which fetches the new files, takes over and drops the old copies. A host
// turns it off by deleting this file (the page then lets its worker go).
"use strict";
const RELEASE = "@RELEASE@";
const FILES = [/* @FILES@ */];
// The same one-instruction module as the page's: which program it runs.
const VECTOR_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0,
  253, 15, 253, 98, 11]);
const VECTORS = typeof WebAssembly === "object" && WebAssembly.validate(VECTOR_PROBE);
// Two editions may share a host: each folder's copies are its own.
const KEY = "glass " + self.registration.scope + " " + RELEASE;

self.addEventListener("install", (event) => {
  const files = FILES.concat(["./", VECTORS ? "glass_show.wasm.gz" : "glass_show_plain.wasm.gz"]);
  // Revalidated, not taken blindly from the browser's cache: it may hold the release before.
  event.waitUntil(caches.open(KEY)
    .then((cache) => cache.addAll(files.map((name) => new Request(name, { cache: "no-cache" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  const mine = "glass " + self.registration.scope + " ";
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((key) => key.startsWith(mine) && key !== KEY).map((key) => caches.delete(key))))
    .then(() => self.clients.claim()));
});

// The copy where there is one; this file itself and anything else from the
// host, and the host's file first where the page asks past every cache
// ("Try again" after a damaged file).
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || !request.url.startsWith(self.registration.scope) ||
      request.url.endsWith("/sw.js")) {
    return;
  }
  event.respondWith(caches.open(KEY).then((cache) => {
    const fetched = () => fetch(request).then((response) => {
      if (response.ok && response.type === "basic") cache.put(request, response.clone());
      return response;
    });
    if (request.cache === "reload") return fetched();
    return cache.match(request, { ignoreSearch: true }).then((kept) => kept || fetched());
  }));
});
