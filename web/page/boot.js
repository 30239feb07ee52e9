// The page's first script (start.js, after its edition): its own scripts
// come gzip'ed like every other file it loads, so a host that compresses
// nothing sends them as small as one that does. This unpacks and runs them
// (page.js.gz: screen.js and the page's modules), and says so in one line
// where it cannot. A host whose policy forbids running scripts made by the
// page (no blob: in script-src) gets the same scripts from page.js.
"use strict";
(function () {
  const SCRIPTS = "page.js.gz";
  const PLAIN_SCRIPTS = "page.js";
  const COMPILE_ALL = "//# allFunctionsCalledOnLoad\n";
  const edition = window.glassEdition;
  const message = document.getElementById("message");
  const button = document.getElementById("start");
  // Two builds of one program: with WebAssembly's 128-bit vectors (the panes'
  // blend, eight pixels at a time) and without, for browsers that lack them,
  // where a vector instruction anywhere would stop the whole program compiling.
  // A module of one vector instruction tells which this browser takes.
  const VECTOR_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0,
    253, 15, 253, 98, 11]);
  const boot = (window.glassBoot = {
    // A browser without WebAssembly at all is told so by the page, in its own line.
    vectors: new URLSearchParams(location.search).get("simd") !== "0" && typeof WebAssembly === "object" &&
      WebAssembly.validate(VECTOR_PROBE),
    plain: false, // the host forbids scripts made by the page: the unpacked copies run
    // The page's own files, fetched before its modules run.
    fetched: ["index.html", "show.css", "start.js", SCRIPTS],
    refused: [], // what the host's Content-Security-Policy refused
  });
  // As the file lies on the host; a file's unpacked copy is the .gz unpacked.
  boot.size = (name) => (edition.files[name] ? edition.files[name][0] : boot.unpackedSize(name));
  boot.unpackedSize = (name) => {
    const sizes = edition.files[name] || edition.files[name + ".gz"];
    return sizes ? sizes[1] : 0;
  };

  document.addEventListener("securitypolicyviolation", (event) => {
    boot.refused.push({ directive: event.effectiveDirective || event.violatedDirective, uri: event.blockedURI });
  });
  // The host's policy is named when it refused something the page needs; a
  // file is called missing or damaged only when nothing was refused.
  boot.cause = (name) => {
    // Once the unpacked copies run, the refused scripts made by the page are no cause.
    const seen = boot.refused.find((r) => /^(script|worker|connect|default)-src/.test(r.directive) &&
      !(boot.plain && r.uri.startsWith("blob")));
    if (!seen) return "Missing or damaged file: " + name;
    if (seen.uri === "wasm-eval" || seen.uri === "eval") {
      return "The host's Content-Security-Policy forbids WebAssembly: add 'wasm-unsafe-eval' to script-src";
    }
    return "The host's Content-Security-Policy (" + seen.directive + ") refused " + name +
      ": allow 'self' in script-src and connect-src";
  };

  // What the tests read when the page stops here (the page's modules make the full one).
  function fail(text, retry) {
    window.glassReport = { state: "failed", runs: 0, loadedBytes: 0, totalBytes: 0, lines: [] };
    message.textContent = text;
    button.textContent = retry ? "Try again" : "Cannot start";
    button.disabled = !retry;
    if (retry) {
      button.addEventListener("click", () => {
        // The page that loads then gives the focus back to its button.
        try {
          sessionStorage.setItem("glassAgain", "1");
        } catch (error) {
          // Without storage the focus is merely left on the page.
        }
        location.reload();
      });
      button.focus();
    }
  }

  // Runs a script: bytes made into one by the page, or a file of the host's.
  boot.run = (bytes, path) => new Promise((resolve) => {
    const script = document.createElement("script");
    // The comment asks the browser to compile every function as the script
    // loads (chromium's compile hints), not at its first call after the click.
    script.src = path || URL.createObjectURL(new Blob([COMPILE_ALL, bytes], { type: "text/javascript" }));
    script.onload = () => resolve(true);
    script.onerror = () => resolve(false);
    document.head.appendChild(script);
  });

  // A host that sends show.css under another type than text/css: the
  // browser ignores it as a stylesheet, and the page adopts it as one.
  const overlay = document.getElementById("overlay");
  if (getComputedStyle(overlay).position !== "absolute" && document.adoptedStyleSheets &&
      typeof CSSStyleSheet === "function" && location.protocol !== "file:") {
    fetch("show.css").then((response) => response.text()).then((text) => {
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(text);
      document.adoptedStyleSheets = [sheet];
    }).catch(() => {});
  }

  if (location.protocol === "file:") {
    fail("The page must be served, not opened as a file: run  python3 -m http.server  in its folder" +
         " and open http://localhost:8000/");
    return;
  }
  if (typeof DecompressionStream !== "function") {
    fail("This browser cannot unpack the show's files (no DecompressionStream): try a current Firefox, Chrome," +
         " Edge or Safari.");
    return;
  }
  // After "Try again", past the browser's cache, which may hold the damaged copy.
  let again = false;
  try {
    again = sessionStorage.getItem("glassAgain") === "1";
  } catch (error) {
    again = false;
  }
  button.textContent = "Loading…";
  fetch(SCRIPTS, again ? { cache: "reload" } : {})
    .then((response) => {
      if (!response.ok) throw new Error("missing");
      return response.arrayBuffer();
    })
    .then((buffer) => {
      const bytes = new Uint8Array(buffer);
      // A host that sends .gz files as Content-Encoding gzip: the browser has unpacked it.
      if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
      return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"))).arrayBuffer();
    })
    .then((text) => boot.run(text, null))
    .then((ran) => {
      if (ran) return true;
      // Refused (no blob: in the host's script-src): the same scripts from the host.
      boot.plain = true;
      boot.fetched.push(PLAIN_SCRIPTS);
      return boot.run(null, PLAIN_SCRIPTS);
    })
    .then((ran) => {
      if (!ran || !window.glassScreen || !window.glassPage) throw new Error("damaged");
    })
    // The browser may report what its policy refused a moment after the failure.
    .catch(() => setTimeout(() => fail(boot.cause(boot.plain ? PLAIN_SCRIPTS : SCRIPTS), true), 100));
})();
