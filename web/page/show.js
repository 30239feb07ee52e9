// The page around the show: loads the files, starts the program on a click
// (browsers allow sound only after one), plays the music and gives the
// program its clock, its paints and its keys (the C side is web/glue.h).
//
// Query parameters, for tests and measurements only:
//   ?autostart   start without waiting for a click
//   ?hz=N        paint N times a second from a timer instead of the display's
//                refresh (measuring the speed at other refresh rates)
"use strict";
(function () {
  // The mixer's loop, in samples at its 22050 Hz (web/make_music_asset.cmake).
  const LOOP_SECONDS = 1693696 / 22050;
  const ESCAPE = 27; // SDLK_ESCAPE
  const DATA_FILES = ["res/glass.dat", "res/glass2.dat", "res/glass3.dat", "res/texts.dat"];
  const MUSIC_FILE = "res/music.opus";
  const PROGRAM = "glass_show.js";
  // How long the page waits for the browser to let sound play after the click.
  const SOUND_WAIT_MS = 400;

  const params = new URLSearchParams(location.search);
  const edition = window.glassEdition || { code: "?", name: "" };
  const body = document.body;
  const canvas = document.getElementById("screen");
  const startButton = document.getElementById("start");
  const message = document.getElementById("message");
  const note = document.getElementById("note");
  document.getElementById("edition").textContent = edition.name;
  document.documentElement.lang = edition.code;

  // What tests and measurements read (through the DevTools protocol).
  const report = (window.glassReport = {
    state: "loading", // loading, ready, running, ended, failed
    runs: 0,
    exitStatus: null,
    lines: [],
    firstFrameMs: null,
    hashes: [],
    passes: 0,
    steps: 0,
    shown: 0,
    drawn: 0,
    blueTravel: 0, // pixels the blue pane has moved across
    screen: null, // how the screen reaches the canvas (web/page/screen.js)
    busyMs: 0,
    musicSeconds: null,
    soundBlocked: false,
  });

  function say(text, isNote) {
    message.textContent = text;
    message.className = isNote ? "note" : "";
  }
  function fail(text) {
    report.state = "failed";
    say(text);
    startButton.disabled = true;
    startButton.textContent = "Cannot start";
    body.classList.remove("running");
  }

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fail("This browser cannot run WebAssembly, which the show needs: try a current Firefox, Chrome, Edge or Safari.");
    return;
  }
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  report.screen = window.glassScreen.attach(canvas);

  // --- Loading ---------------------------------------------------------------
  // A file that is missing is left out: the program then reports it in its
  // own words, as natively ("Image load error!  File: res/glass2.dat").
  function fetchBytes(path) {
    return fetch(path).then(
      (response) => (response.ok ? response.arrayBuffer().then((b) => new Uint8Array(b)) : null),
      () => null
    );
  }
  function loadScript(path) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = path;
      script.onload = resolve;
      script.onerror = () => reject(new Error("Missing file: " + path));
      document.head.appendChild(script);
    });
  }
  // Decoded once, before the click, at the rate of the usual sound device.
  function decodeMusic(bytes) {
    if (!bytes || !AudioContextClass || typeof OfflineAudioContext !== "function") {
      return Promise.resolve(null);
    }
    const decoder = new OfflineAudioContext(2, 1, 48000);
    // A damaged file may still decode in part: only a whole loop will do.
    const whole = (buffer) => (buffer && Math.abs(buffer.duration - LOOP_SECONDS) < 0.01 ? buffer : null);
    return new Promise((resolve) => {
      decoder.decodeAudioData(bytes.buffer.slice(0), resolve, () => resolve(null));
    }).then(whole, () => null);
  }

  const files = {};
  let music = null; // AudioBuffer, or null when missing or corrupt
  let wasmBinary = null;
  const loaded = Promise.all([
    loadScript(PROGRAM),
    fetchBytes(PROGRAM.replace(/\.js$/, ".wasm")).then((bytes) => (wasmBinary = bytes)),
    fetchBytes(MUSIC_FILE).then(decodeMusic).then((buffer) => (music = buffer)),
    ...DATA_FILES.map((path) => fetchBytes(path).then((bytes) => (files[path] = bytes))),
  ]);
  loaded.then(
    () => {
      if (!wasmBinary || !WebAssembly.validate(wasmBinary)) {
        fail("Missing or damaged file: glass_show.wasm");
        return;
      }
      report.musicSeconds = music ? music.duration : null;
      report.state = "ready";
      startButton.disabled = false;
      startButton.textContent = "Click to start";
      if (params.has("autostart")) {
        start();
      }
    },
    (error) => fail(error.message)
  );

  // --- Sound and the show's clock -------------------------------------------
  let audio = null; // AudioContext, made at the first click
  let source = null;
  let soundOn = false;
  let musicStartContextTime = 0;
  let silentStart = 0;
  let lastClockMs = 0;

  // Asks for sound on the click; resolves true when the browser lets it play.
  function unlockSound() {
    if (!AudioContextClass || !music) {
      return Promise.resolve(false);
    }
    try {
      if (!audio) {
        audio = new AudioContextClass();
      }
    } catch (error) {
      return Promise.resolve(false);
    }
    if (audio.state === "running") {
      return Promise.resolve(true);
    }
    const resumed = audio.resume().then(
      () => audio.state === "running",
      () => false
    );
    const timeout = new Promise((resolve) => setTimeout(() => resolve(false), SOUND_WAIT_MS));
    return Promise.race([resumed, timeout]);
  }

  // The moment of the music being heard now, in the audio clock's seconds.
  function heardContextTime() {
    if (typeof audio.getOutputTimestamp === "function") {
      const stamp = audio.getOutputTimestamp();
      if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
        return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      }
    }
    return audio.currentTime - (audio.outputLatency || audio.baseLatency || 0);
  }

  function clockMs() {
    let ms;
    if (soundOn) {
      ms = (heardContextTime() - musicStartContextTime) * 1000;
    } else {
      ms = performance.now() - silentStart;
    }
    // Never backwards: until the first sample is heard, the clock waits at 0.
    lastClockMs = Math.max(lastClockMs, ms);
    return lastClockMs;
  }

  function musicStart() {
    lastClockMs = 0;
    silentStart = performance.now();
    if (!soundOn) {
      return;
    }
    source = audio.createBufferSource();
    source.buffer = music;
    source.loop = true;
    source.loopStart = 0;
    source.loopEnd = LOOP_SECONDS;
    source.connect(audio.destination);
    musicStartContextTime = audio.currentTime;
    source.start(musicStartContextTime);
  }
  function musicStop() {
    if (source) {
      source.stop();
      source.disconnect();
      source = null;
    }
  }

  // --- Paints -----------------------------------------------------------------
  // requestAnimationFrame, or with ?hz=N a timer keeping N paints a second.
  const emulatedHz = Number(params.get("hz")) || 0;
  let paintEpoch = 0;
  let paintCount = 0;
  function requestPaint(callback) {
    if (!emulatedHz) {
      const id = requestAnimationFrame(callback);
      return () => cancelAnimationFrame(id);
    }
    const now = performance.now();
    if (!paintEpoch) {
      paintEpoch = now;
    }
    let next = paintEpoch + (paintCount + 1) * (1000 / emulatedHz);
    while (next < now) {
      paintCount += 1;
      next = paintEpoch + (paintCount + 1) * (1000 / emulatedHz);
    }
    const id = setTimeout(() => {
      paintCount += 1;
      callback();
    }, next - now);
    return () => clearTimeout(id);
  }

  // A zero-delay turn of the event loop (setTimeout(0) waits at least 4 ms).
  const yieldChannel = new MessageChannel();
  const yieldQueue = [];
  yieldChannel.port1.onmessage = () => yieldQueue.shift()();
  function yieldNow(callback) {
    yieldQueue.push(callback);
    yieldChannel.port2.postMessage(0);
  }

  // The program waits here between passes (web/present.c).
  let pendingHash = Promise.resolve();
  // The program's own time on the page's thread: from each wake-up to its next wait.
  let wokeAt = 0;
  function awake(wakeUp, value) {
    wokeAt = performance.now();
    wakeUp(value);
  }
  function wait(dueMs, immediate, realWakeUp) {
    if (wokeAt) {
      report.busyMs += performance.now() - wokeAt;
    }
    const wakeUp = (value) => awake(realWakeUp, value);
    if (immediate) {
      pendingHash.then(() => yieldNow(() => wakeUp(0)));
      return;
    }
    let done = false;
    let cancelPaint = null;
    let timer = 0;
    const finish = (paint) => {
      if (done) return;
      done = true;
      if (paint) clearTimeout(timer);
      else cancelPaint();
      wakeUp(paint ? 1 : 0);
    };
    cancelPaint = requestPaint(() => finish(true));
    if (dueMs < 0) {
      return;
    }
    // A timer to about a millisecond before the gate opens, then turns of the
    // event loop until it has: timers come late by a millisecond or more, and
    // every late millisecond would slow the panes down.
    const check = () => {
      if (done) return;
      const left = dueMs - clockMs();
      if (left <= 0) finish(false);
      else if (left > 1.5) timer = setTimeout(check, left - 1.5);
      else yieldNow(check);
    };
    yieldNow(check);
  }

  let clickTime = 0;
  function shownNow() {
    if (report.firstFrameMs === null) {
      report.firstFrameMs = performance.now() - clickTime;
    }
  }
  function show(rgba, width, height) {
    window.glassScreen.showRgba(rgba, width, height);
    shownNow();
  }
  function show565(pixels) {
    window.glassScreen.show565(pixels);
    shownNow();
  }

  // Test build: each frame's RGB24 bytes, hashed as the test hashes the
  // capture's; and every 60th frame, what reached the canvas on the WebGL road.
  const hex = (digest) => Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
  report.canvasHashes = {};
  function frame(k, rgb) {
    const copy = rgb.slice();
    const canvasRgb = k % 60 === 0 ? window.glassScreen.readRgb() : null;
    pendingHash = crypto.subtle.digest("SHA-1", copy).then((digest) => {
      report.hashes[k] = hex(digest);
      return canvasRgb && crypto.subtle.digest("SHA-1", canvasRgb).then((d) => (report.canvasHashes[k] = hex(d)));
    });
  }

  let blueX = null;
  function pass(panesMoved, shown, drawn, x) {
    if (blueX !== null) {
      report.blueTravel += Math.abs(x - blueX);
    }
    blueX = x;
    report.clockMs = lastClockMs;
    // For the drift measurement: where the audio clock says the music is.
    report.audioMs = soundOn ? (audio.currentTime - musicStartContextTime) * 1000 : null;
    report.passes += 1;
    report.steps += panesMoved;
    report.shown += shown;
    report.drawn += drawn;
  }

  // --- Starting, keys, the end ----------------------------------------------------
  let program = null;
  function start() {
    if (report.state !== "ready" && report.state !== "ended") {
      return;
    }
    report.state = "running";
    report.runs += 1;
    report.exitStatus = null;
    report.firstFrameMs = null;
    report.passes = report.steps = report.shown = report.drawn = report.blueTravel = report.busyMs = 0;
    blueX = null;
    wokeAt = 0;
    clickTime = performance.now();
    say("");
    note.textContent = "";
    body.classList.add("running");
    // Started without a click (tests), the page does not ask for sound.
    const sound = params.has("autostart") ? Promise.resolve(false) : unlockSound();
    sound.then((allowed) => {
      soundOn = allowed;
      report.soundBlocked = Boolean(music) && !allowed && !params.has("autostart");
      if (report.soundBlocked) {
        note.textContent = "The browser blocked the sound: the show plays silently.";
      }
      run();
    });
  }

  function run() {
    window
      .createGlassShow({
        arguments: ["w"], // a window, not full screen: the page does full screen itself
        wasmBinary: wasmBinary,
        print: (line) => report.lines.push(line),
        printErr: (line) => {
          report.lines.push(line);
          say(line);
        },
        preRun: [
          (module) => {
            module.ENV.SDL_VIDEODRIVER = "dummy";
            module.ENV.SDL_AUDIODRIVER = "dummy";
            module.FS.mkdir("/res");
            for (const path of DATA_FILES) {
              if (files[path]) module.FS.writeFile("/" + path, files[path]);
            }
          },
        ],
        onExit: ended,
        onAbort: (what) => {
          fail("The show stopped: " + what);
        },
        glass: {
          clockMs,
          wait,
          show,
          show565,
          takes565: () => window.glassScreen.takes565(),
          frame,
          pass,
          musicStart,
          musicStop,
          musicReady: () => Boolean(music),
          // SDL_Quit: main returns right after it, with status 0.
          ended: () => setTimeout(() => ended(0), 0),
        },
      })
      .then((instance) => {
        program = instance;
      })
      .catch((error) => fail("The show could not start: " + error));
  }

  function ended(status) {
    if (report.state !== "running") {
      return;
    }
    musicStop();
    program = null;
    report.exitStatus = status;
    body.classList.remove("running");
    note.textContent = "";
    if (status === 0) {
      report.state = "ended";
      startButton.textContent = "Click to start again";
    } else {
      // The program has said why in one line (shown by printErr).
      report.state = "ended";
      startButton.textContent = "Try again";
      if (!message.textContent) say("The show ended with status " + status);
    }
  }

  startButton.addEventListener("click", start);

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  canvas.addEventListener("dblclick", toggleFullScreen);
  document.addEventListener("keydown", (event) => {
    if (event.key === "f" || event.key === "F") {
      toggleFullScreen();
      return;
    }
    if (event.key === "Escape" && program) {
      event.preventDefault();
      program._glass_web_key(ESCAPE, 1);
    }
  });
  document.addEventListener("keyup", (event) => {
    if (event.key === "Escape" && program) {
      program._glass_web_key(ESCAPE, 0);
    }
  });
})();
