// Loading, before the click: every file the page fetches, counted as its
// bytes arrive, unpacked by the page itself (a host may have unpacked it
// already), then a visible "Preparing…" until the program waits for the click.
"use strict";
(function (page) {
  const edition = page.edition;
  const report = page.report;
  const PROGRAM = "glass_show.js.gz";
  const PLAIN_PROGRAM = "glass_show.js";
  const VECTORS = window.glassBoot.vectors;
  report.vectors = VECTORS;
  page.WASM = VECTORS ? "glass_show.wasm.gz" : "glass_show_plain.wasm.gz";
  // The program's files under their own names, as the build lists them.
  page.DATA_FILES = edition.data;
  page.files = {}; // path in the program's file system -> bytes; a missing or damaged one is left out
  page.compiled = null; // WebAssembly.Module
  const GZIP_MAGIC = [0x1f, 0x8b];

  // The files counted: the page's own (arrived before this script ran) and
  // every one it fetches now; of the two programs, the one it runs.
  function totalBytes() {
    const program = window.glassBoot.plain ? PLAIN_PROGRAM : PROGRAM;
    return window.glassBoot.fetched.concat([program, page.WASM], page.DATA_FILES.map((p) => p + ".gz"))
      .reduce((sum, name) => sum + window.glassBoot.size(name), 0);
  }
  function progress(bytes) {
    report.loadedBytes += bytes;
    if (report.state === "loading") {
      page.startButton.textContent = "Loading… " + Math.round(report.loadedBytes / 1000) + " of " +
        Math.round(report.totalBytes / 1000) + " kB";
    }
  }

  // A file's bytes as the program takes them, null when it is missing or
  // damaged; counted as they arrive. A host that marks .gz files as
  // Content-Encoding gzip has the browser unpack them on the way: those
  // bytes lack gzip's mark and are taken as they come, counted at the share
  // of the file as it lies on the host.
  page.fetchFile = function (name, again) {
    const asLies = window.glassBoot.size(name);
    const unpacked = window.glassBoot.unpackedSize(name);
    return fetch(name, again ? { cache: "reload" } : {}).then((response) => {
      if (!response.ok || !response.body) return null;
      const reader = response.body.getReader();
      const parts = [];
      let length = 0;
      let share = 1;
      let counted = 0;
      const next = () => reader.read().then(({ done, value }) => {
        if (done) {
          const bytes = new Uint8Array(length);
          let at = 0;
          for (const part of parts) {
            bytes.set(part, at);
            at += part.length;
          }
          const packed = bytes[0] === GZIP_MAGIC[0] && bytes[1] === GZIP_MAGIC[1];
          if (!packed && length !== unpacked && name.endsWith(".gz")) return null;
          progress(Math.max(0, asLies - counted));
          return packed ? unpack(bytes) : bytes;
        }
        if (length === 0 && name.endsWith(".gz") && value[0] !== GZIP_MAGIC[0]) share = asLies / unpacked;
        parts.push(value);
        length += value.length;
        const add = Math.min(value.length * share, asLies - counted);
        counted += add;
        progress(add);
        return next();
      });
      return next();
    }, () => null);
  };
  // A damaged file does not unpack: null, as for a missing one.
  function unpack(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Response(stream).arrayBuffer().then((buffer) => new Uint8Array(buffer), () => null);
  }

  // The program's loader: run from the unpacked bytes as the page's own
  // scripts were, or, where the host's policy forbids that, from its
  // unpacked copy beside it.
  function loadProgram(again) {
    if (window.glassBoot.plain) {
      return page.fetchFile(PLAIN_PROGRAM, again).then((bytes) =>
        bytes && window.glassBoot.run(null, PLAIN_PROGRAM).then(() => typeof window.createGlassShow === "function"));
    }
    return page.fetchFile(PROGRAM, again).then((bytes) =>
      bytes && window.glassBoot.run(bytes, null).then(() => typeof window.createGlassShow === "function"));
  }
  function compile(bytes) {
    if (!bytes || !WebAssembly.validate(bytes)) return Promise.resolve(null);
    return WebAssembly.compile(bytes).catch((error) => {
      // The host's policy, not the file: chromium and Firefox name it in the error.
      if (/Content.Security|unsafe-eval|wasm-eval/i.test(String(error))) {
        window.glassBoot.refused.push({ directive: "script-src", uri: "wasm-eval" });
      }
      return null;
    });
  }

  // After one visit the page plays offline: its service worker (sw.js)
  // keeps the folder's files. A host that deletes sw.js turns that off: the
  // page then lets its worker and the copies go.
  page.keepOffline = function () {
    const workers = navigator.serviceWorker;
    if (!workers) {
      report.offline = "unsupported";
      return;
    }
    const folder = new URL(".", location.href).href;
    fetch("sw.js", { method: "HEAD", cache: "no-store" }).then((response) => {
      if (response.status === 404 || response.status === 410) {
        report.offline = "off";
        return workers.getRegistrations()
          .then((all) => Promise.all(all.filter((r) => r.scope === folder).map((r) => r.unregister())))
          .then(() => caches.keys())
          .then((keys) => Promise.all(keys.filter((k) => k.startsWith("glass " + folder + " "))
            .map((k) => caches.delete(k))));
      }
      return workers.register("sw.js").then(() => workers.ready).then(() => {
        report.offline = "ready";
      });
    }, () => {
      // No network: the worker, if there is one, is what served the page.
      report.offline = workers.controller ? "ready" : "unsupported";
    }).catch(() => {
      report.offline = "unsupported";
    });
  };

  // Fetches and checks everything, compiles the program and prepares it.
  // A data file missing or damaged is left out: the program then reports it
  // in its own words, as natively ("Image load error!  File: res/glass2.dat").
  page.focusWhenReady = false;
  page.load = function (again) {
    // "Try again" is disabled while loading, which takes the focus from it:
    // it goes back to the button once the page is ready.
    page.focusWhenReady = again;
    report.state = "loading";
    report.totalBytes = totalBytes();
    report.loadedBytes = 0;
    page.say("");
    page.startButton.disabled = true;
    // The page's own files have arrived: index.html, its style and scripts.
    progress(window.glassBoot.fetched.reduce((sum, name) => sum + window.glassBoot.size(name), 0));
    window.createGlassShow = undefined;
    const program = loadProgram(again);
    const wasmBytes = page.fetchFile(page.WASM, again);
    const wasm = wasmBytes.then(compile);
    const data = page.DATA_FILES.map((path) =>
      page.fetchFile(path + ".gz", again).then((bytes) => {
        if (bytes) page.files[path] = bytes;
        else delete page.files[path];
      }));
    // The road to the canvas is chosen while the files load.
    const road = window.glassScreen.attach(page.canvas).then((chosen) => {
      report.screen = chosen;
    });
    // After the last byte, until the program waits for the click.
    Promise.all([program, wasmBytes, ...data]).then(() => {
      if (report.state === "loading") {
        report.state = "preparing";
        page.startButton.textContent = "Preparing…";
      }
    });
    Promise.all([program, wasm, road, ...data]).then(([programLoaded, module]) => {
      if (!programLoaded) {
        page.fail(page.cause(window.glassBoot.plain ? PLAIN_PROGRAM : PROGRAM), true);
      } else if (!module) {
        page.fail(page.cause(page.WASM), true);
      } else {
        page.compiled = module;
        if (page.mixCheck) page.prepare();
        else page.rehearse(page.prepare);
      }
    });
  };
})(window.glassPage);
