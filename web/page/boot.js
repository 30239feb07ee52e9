// The page's first script, inside index.html: its own scripts come gzip'ed
// like every other file it loads, so a host that compresses nothing sends
// them as small as one that does. This unpacks and runs them (screen.js and
// show.js, one file), and says so in one line where it cannot.
"use strict";
(function () {
  const SCRIPTS = "page.js.gz";
  const COMPILE_ALL = "//# allFunctionsCalledOnLoad\n";
  const message = document.getElementById("message");
  const button = document.getElementById("start");

  // What the tests read when the page stops here (show.js makes the full one).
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
  fetch(SCRIPTS, again ? { cache: "reload" } : {})
    .then((response) => {
      if (!response.ok || !response.body) throw new Error("missing");
      return new Response(response.body.pipeThrough(new DecompressionStream("gzip"))).blob();
    })
    .then((text) => new Promise((resolve, reject) => {
      const script = document.createElement("script");
      // The comment asks the browser to compile every function as the script
      // loads (chromium's compile hints), not at its first call after the click.
      script.src = URL.createObjectURL(new Blob([COMPILE_ALL, text], { type: "text/javascript" }));
      script.onload = () => (window.glassScreen ? resolve() : reject(new Error("damaged")));
      script.onerror = reject;
      document.body.appendChild(script);
    }))
    .catch(() => fail("Missing or damaged file: " + SCRIPTS, true));
})();
