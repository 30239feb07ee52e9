// The page around the show, first of its modules: what they share. The page
// loads the files and prepares the program before the click (browsers allow
// sound only after one), starts it on the click, plays the mixer's sound and
// gives the program its clock, its paints and its keys (the C side is
// web/glue.h). The modules, run in this order as one script:
//   common.js    the shared state, the page's one line, a zero-delay turn
//   loading.js   fetching and unpacking the files, the progress
//   sound.js     the mixer's sound queued for Web Audio
//   clock.js     the show's clock, the paints, the program's waits
//   program.js   the program's life: rehearsed, prepared, started, ended
//   controls.js  keys, full screen, the touch buttons, the test clock; starts the page
// Each adds what the others call to window.glassPage.
//
// Query parameters, for tests and measurements only:
//   ?autostart      start without waiting for a click (and without sound)
//   ?hz=N           paint N times a second from a timer instead of the display's
//                   refresh (measuring the speed at other refresh rates)
//   ?clock=manual   the clock, the paints and the panes' timer stand still until
//                   glassTest.run() moves them (tests that need no real time)
//   ?mixcheck=N     instead of playing it, pull the first N samples of the
//                   music from the mixer and hash each second of them
//   ?simd=0         the program without vector instructions, as a browser
//                   without WebAssembly's vectors gets it
"use strict";
window.glassPage = (function () {
  const params = new URLSearchParams(location.search);
  const page = {
    params,
    edition: window.glassEdition,
    ESCAPE: 27, // SDLK_ESCAPE
    canvas: document.getElementById("screen"),
    startButton: document.getElementById("start"),
    message: document.getElementById("message"),
    note: document.getElementById("note"),
    manual: params.get("clock") === "manual",
    autostart: params.has("autostart"),
    mixCheck: Number(params.get("mixcheck")) || 0,
  };

  // What tests and measurements read (through the DevTools protocol).
  page.report = window.glassReport = {
    state: "loading", // loading, preparing, ready, running, ended, failed
    runs: 0,
    exitStatus: null,
    lines: [],
    loadedBytes: 0,
    totalBytes: 0,
    vectors: false, // the program with WebAssembly's vectors is the one fetched
    firstFrameMs: null, // from the click to the first frame put on the canvas
    musicDueMs: null, // from the click to the moment the music's first sample is due
    firstOnScreenMs: null, // to the animation frame after it: the frame on the screen
    clickAt: null, // performance.now() of the click, and of the tenth frame shown
    tenthFrameAt: null,
    firstPassClockMs: null,
    hashes: [],
    mixHashes: null,
    passes: 0,
    steps: 0,
    shown: 0,
    drawn: 0,
    blueTravel: 0, // pixels the blue pane has moved across
    screen: null, // how the screen reaches the canvas (web/page/screen.js)
    busyMs: 0,
    clockMs: 0,
    audioMs: null,
    passContextTime: null, // the audio clock at the last pass
    underruns: 0,
    soundChunks: 0,
    mostMixedAtOnce: 0, // the most mixer buffers mixed in one task since the click
    mostMixedFilling: 0, // the same while the queue first fills after the click
    leadMs: null, // the sound queued ahead at the last top-up
    minLeadMs: null, // the least sound queued ahead since the queue first filled
    leadTargetMs: null, // how far ahead the queue is kept now
    maxLeadTargetMs: null,
    soundBlocked: false,
    soundCause: null, // why the show plays silently: "blocked" or "device"
    fullScreenToggles: 0,
    prepared: false, // a program waits for the click
    spinning: false,
    offline: null, // the service worker's copies: "ready", "off", "unsupported"
  };

  // What the host's policy refused names the cause of a failure (start.js).
  page.cause = window.glassBoot.cause;

  page.say = function (text, isNote) {
    page.message.textContent = text;
    page.message.className = isNote ? "note" : "";
  };
  // retry: the button fetches everything again.
  page.fail = function (text, retry) {
    page.report.state = "failed";
    page.say(text);
    page.startButton.disabled = !retry;
    page.startButton.textContent = retry ? "Try again" : "Cannot start";
    document.body.classList.remove("running");
    if (retry) page.startButton.focus();
  };

  // A zero-delay turn of the event loop (setTimeout(0) waits at least 4 ms).
  const channel = new MessageChannel();
  const queue = [];
  channel.port1.onmessage = () => queue.shift()();
  page.yieldNow = function (callback) {
    queue.push(callback);
    channel.port2.postMessage(0);
  };
  return page;
})();
