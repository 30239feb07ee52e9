// The page around the show: loads the files and prepares the program before
// the click (browsers allow sound only after one), starts it on the click,
// plays the mixer's sound and gives the program its clock, its paints and its
// keys (the C side is web/glue.h).
//
// Query parameters, for tests and measurements only:
//   ?autostart      start without waiting for a click (and without sound)
//   ?hz=N           paint N times a second from a timer instead of the display's
//                   refresh (measuring the speed at other refresh rates)
//   ?clock=manual   the clock, the paints and the panes' timer stand still until
//                   glassTest.run() moves them (tests that need no real time)
//   ?mixcheck=N     instead of playing it, pull the first N samples of the
//                   music from the mixer and hash each second of them
"use strict";
(function () {
  const MIX_RATE = 22050; // the mixer's, as natively (toolkit/media.cpp)
  const ESCAPE = 27; // SDLK_ESCAPE
  const PROGRAM = "glass_show.js";
  const WASM = "glass_show.wasm.gz";
  // Fetched gz'ed, unpacked into the program's files under their own names.
  const DATA_FILES = ["res/glass.dat", "res/glass2.dat", "res/glass3.dat", "res/zak.dat", "res/texts.dat"];
  // How long the page waits for the browser to let sound play after the click
  // (a browser that refuses says so at once; this is for one that never answers).
  const SOUND_WAIT_MS = 1000;
  // Sound queued ahead of the ear. A hidden tab's timers may come only once a
  // second, and a busy machine may hold the page's thread for a while.
  const SOUND_LEAD_S = 2;
  const SOUND_FIRST_DELAY_S = 0.05;
  const PUMP_MS = 100;
  const CONTROLS_MS = 3000;

  const params = new URLSearchParams(location.search);
  const edition = window.glassEdition || { code: "?", name: "", files: {} };
  const body = document.body;
  const canvas = document.getElementById("screen");
  const startButton = document.getElementById("start");
  const message = document.getElementById("message");
  const note = document.getElementById("note");
  const controls = document.getElementById("controls");
  document.getElementById("edition").textContent = edition.version ? `${edition.name}, version ${edition.version}` : edition.name;
  document.documentElement.lang = edition.code;

  // What tests and measurements read (through the DevTools protocol).
  const report = (window.glassReport = {
    state: "loading", // loading, ready, running, ended, failed
    runs: 0,
    exitStatus: null,
    lines: [],
    loadedBytes: 0,
    totalBytes: 0,
    firstFrameMs: null,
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
    underruns: 0,
    soundChunks: 0,
    minLeadMs: null,
    soundBlocked: false,
    fullScreenToggles: 0,
    prepared: false, // a program waits for the click
    spinning: false,
  });

  function say(text, isNote) {
    message.textContent = text;
    message.className = isNote ? "note" : "";
  }
  // retry: the button fetches everything again.
  function fail(text, retry) {
    report.state = "failed";
    say(text);
    startButton.disabled = !retry;
    startButton.textContent = retry ? "Try again" : "Cannot start";
    body.classList.remove("running");
    if (retry) startButton.focus();
  }

  if (location.protocol === "file:") {
    fail("The page must be served, not opened as a file: run  python3 -m http.server  in its folder" +
         " and open http://localhost:8000/");
    return;
  }
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fail("This browser cannot run WebAssembly, which the show needs: try a current Firefox, Chrome, Edge or Safari.");
    return;
  }
  if (typeof DecompressionStream !== "function") {
    fail("This browser cannot unpack the show's files (no DecompressionStream): try a current Firefox, Chrome," +
         " Edge or Safari.");
    return;
  }
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  report.screen = window.glassScreen.attach(canvas);

  // --- Loading, before the click --------------------------------------------
  function progress(bytes) {
    report.loadedBytes += bytes;
    if (report.state === "loading") {
      startButton.textContent = "Loading… " + Math.round(report.loadedBytes / 1000) + " of " +
        Math.round(report.totalBytes / 1000) + " kB";
    }
  }
  // The file's bytes, null when it is missing; counted as they arrive.
  function fetchBytes(path, again) {
    return fetch(path, again ? { cache: "reload" } : {}).then((response) => {
      if (!response.ok || !response.body) return null;
      const reader = response.body.getReader();
      const parts = [];
      let length = 0;
      const next = () => reader.read().then(({ done, value }) => {
        if (done) {
          const bytes = new Uint8Array(length);
          let at = 0;
          for (const part of parts) {
            bytes.set(part, at);
            at += part.length;
          }
          return bytes;
        }
        parts.push(value);
        length += value.length;
        progress(value.length);
        return next();
      });
      return next();
    }, () => null);
  }
  // A damaged file does not unpack: null, as for a missing one.
  function unpack(bytes) {
    if (!bytes) return Promise.resolve(null);
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Response(stream).arrayBuffer().then((buffer) => new Uint8Array(buffer), () => null);
  }
  function loadScript(bytes) {
    return new Promise((resolve) => {
      if (!bytes) {
        resolve(false);
        return;
      }
      const url = URL.createObjectURL(new Blob([bytes], { type: "text/javascript" }));
      const script = document.createElement("script");
      script.src = url;
      script.onload = () => resolve(typeof window.createGlassShow === "function");
      script.onerror = () => resolve(false);
      document.head.appendChild(script);
    });
  }

  const files = {}; // path in the program's file system -> bytes; a missing or damaged one is left out
  let compiled = null; // WebAssembly.Module

  // Fetches and checks everything, compiles the program and prepares it.
  // A data file missing or damaged is left out: the program then reports it
  // in its own words, as natively ("Image load error!  File: res/glass2.dat").
  function load(again) {
    report.state = "loading";
    report.loadedBytes = 0;
    report.totalBytes = Object.values(edition.files || {}).reduce((sum, size) => sum + size, 0);
    say("");
    startButton.disabled = true;
    progress(0);
    window.createGlassShow = undefined;
    const program = fetchBytes(PROGRAM, again).then(loadScript);
    const wasm = fetchBytes(WASM, again).then(unpack).then((bytes) =>
      bytes && WebAssembly.validate(bytes) ? WebAssembly.compile(bytes).catch(() => null) : null);
    const data = DATA_FILES.map((path) =>
      fetchBytes(path + ".gz", again).then(unpack).then((bytes) => {
        if (bytes) files[path] = bytes;
        else delete files[path];
      }));
    Promise.all([program, wasm, ...data]).then(([programLoaded, module]) => {
      if (!programLoaded) {
        fail("Missing or damaged file: " + PROGRAM, true);
      } else if (!module) {
        fail("Missing or damaged file: " + WASM, true);
      } else {
        compiled = module;
        prepare();
      }
    });
  }

  // --- Sound: the mixer's own samples, queued for Web Audio ----------------------
  let audio = null; // AudioContext, made at the first click
  let soundState = "off"; // "pending" (asked for), "on", "off" (silent show)
  let musicStarted = false;
  let musicStartContextTime = 0; // when the music's first sample plays, in the audio clock's seconds
  let nextChunkTime = null;
  let queued = [];
  let silentStart = 0;
  let lastClockMs = 0;

  // Made before the click, suspended: a browser's first AudioContext can take
  // hundreds of milliseconds to make (its audio service starts), which the
  // click would otherwise wait for. The click only resumes it.
  function makeAudioContext() {
    if (audio || params.has("autostart") || !AudioContextClass) return;
    try {
      try {
        audio = new AudioContextClass({ sampleRate: MIX_RATE, latencyHint: "playback" });
      } catch (error) {
        audio = new AudioContextClass();
      }
      if (audio.state === "running") audio.suspend().catch(() => {});
    } catch (error) {
      audio = null;
    }
  }

  // On the click (the browser lets a page start sound only inside one).
  function askForSound() {
    makeAudioContext();
    if (!audio) {
      soundState = "off";
      return;
    }
    soundState = "pending";
    const decide = (allowed) => {
      if (soundState !== "pending") return;
      if (allowed) {
        soundState = "on";
        pump();
        return;
      }
      soundState = "off";
      silentStart = performance.now();
      stopSound();
      report.soundBlocked = true;
      note.textContent = "The browser blocked the sound: the show plays silently.";
    };
    audio.resume().then(() => decide(audio.state === "running"), () => decide(false));
    setTimeout(() => decide(audio.state === "running"), SOUND_WAIT_MS);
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

  // Test clock (?clock=manual): milliseconds moved on by glassTest.run().
  const manual = params.get("clock") === "manual";
  let manualNow = 0;
  let manualStart = 0;

  function clockSourceMs() {
    if (!musicStarted) return 0;
    if (manual) return manualNow - manualStart;
    if (soundState === "on") return (heardContextTime() - musicStartContextTime) * 1000;
    if (soundState === "off") return performance.now() - silentStart;
    return 0; // until the browser has answered, the show waits at its start
  }
  function clockMs() {
    // Never backwards: until the first sample is heard, the clock waits at 0.
    lastClockMs = Math.max(lastClockMs, clockSourceMs());
    return lastClockMs;
  }

  function musicStart() {
    lastClockMs = 0;
    musicStarted = true;
    silentStart = performance.now();
    manualStart = manualNow;
    nextChunkTime = null;
    pump();
  }
  function stopSound() {
    for (const source of queued) {
      source.onended = null;
      source.stop();
      source.disconnect();
    }
    queued = [];
    nextChunkTime = null;
  }
  function musicStop() {
    musicStarted = false;
    stopSound();
  }

  // One pull: the mixer's next buffer (16-bit stereo), or null when the program has no sound open.
  function pull(program) {
    const bytes = program._glass_web_mix_bytes();
    const at = bytes ? program._glass_web_mix() : 0;
    return at ? new Int16Array(program.HEAPU8.buffer, at, bytes / 2) : null;
  }

  // Keeps SOUND_LEAD_S of the mixer's sound queued, each buffer at the exact
  // moment the one before it ends: at the mixer's own rate there is no
  // resampling in the page and no seam between buffers.
  function pump() {
    if (!musicStarted || !program || mixCheck) {
      if (mixCheck && musicStarted) checkMix();
      return;
    }
    if (soundState !== "on") return;
    const now = audio.currentTime;
    if (nextChunkTime === null) {
      nextChunkTime = now + SOUND_FIRST_DELAY_S;
      musicStartContextTime = nextChunkTime;
    } else if (nextChunkTime < now) {
      // The queue ran dry: the music resumes where it stopped, the clock with it.
      report.underruns += 1;
      const gap = now + SOUND_FIRST_DELAY_S - nextChunkTime;
      musicStartContextTime += gap;
      nextChunkTime += gap;
    }
    const lead = (nextChunkTime - now) * 1000;
    if (report.soundChunks > 0 && (report.minLeadMs === null || lead < report.minLeadMs)) report.minLeadMs = lead;
    while (nextChunkTime < now + SOUND_LEAD_S) {
      const samples = pull(program);
      if (!samples) return;
      const frames = samples.length / 2;
      const buffer = audio.createBuffer(2, frames, MIX_RATE);
      const left = buffer.getChannelData(0);
      const right = buffer.getChannelData(1);
      for (let i = 0; i < frames; i += 1) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
      }
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.onended = () => {
        queued = queued.filter((s) => s !== source);
      };
      source.start(nextChunkTime);
      queued.push(source);
      nextChunkTime += frames / MIX_RATE;
      report.soundChunks += 1;
    }
  }
  setInterval(pump, PUMP_MS);

  // ?mixcheck=N: the first N samples the mixer gives the page, hashed a second at a time.
  const mixCheck = Number(params.get("mixcheck")) || 0;
  let mixBytes = null;
  let mixFilled = 0;
  let mixDone = false;
  function checkMix() {
    if (mixDone) return;
    if (!mixBytes) mixBytes = new Uint8Array(mixCheck * 4);
    for (let pulls = 0; pulls < 64 && mixFilled < mixBytes.length; pulls += 1) {
      const samples = pull(program);
      if (!samples) return;
      const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
      const take = Math.min(bytes.length, mixBytes.length - mixFilled);
      mixBytes.set(bytes.subarray(0, take), mixFilled);
      mixFilled += take;
    }
    if (mixFilled < mixBytes.length) {
      setTimeout(checkMix, 0);
      return;
    }
    mixDone = true;
    const second = MIX_RATE * 4;
    const digests = [];
    for (let at = 0; at < mixBytes.length; at += second) {
      digests.push(crypto.subtle.digest("SHA-1", mixBytes.slice(at, at + second)));
    }
    Promise.all(digests).then((all) => {
      report.mixHashes = all.map((d) => Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, "0")).join(""));
    });
  }

  // --- Paints ------------------------------------------------------------------
  // requestAnimationFrame, or with ?hz=N a timer keeping N paints a second,
  // or with ?clock=manual glassTest.run()'s paints.
  const emulatedHz = Number(params.get("hz")) || 0;
  let paintEpoch = 0;
  let paintCount = 0;
  let manualPaint = null;
  function requestPaint(callback) {
    if (manual) {
      manualPaint = callback;
      return () => {
        if (manualPaint === callback) manualPaint = null;
      };
    }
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

  // Calls back once the show's clock has reached dueMs; returns a cancel.
  let manualTimer = null;
  function whenClockReaches(dueMs, callback) {
    if (manual) {
      const timer = { dueMs, callback };
      manualTimer = timer;
      return () => {
        if (manualTimer === timer) manualTimer = null;
      };
    }
    // A timer to about a millisecond before, then turns of the event loop
    // until it has come: timers come late by a millisecond or more, and every
    // late millisecond would slow the panes down.
    let cancelled = false;
    let timer = 0;
    const check = () => {
      if (cancelled) return;
      const left = dueMs - clockMs();
      if (left <= 0) callback();
      else if (left > 1.5) timer = setTimeout(check, left - 1.5);
      else yieldNow(check);
    };
    yieldNow(check);
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }

  // A hidden tab gets no passes: the program waits until the page is shown
  // again, and its next pass reads the clock, which has gone on with the music.
  const hiddenWaits = [];
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) return;
    for (const resume of hiddenWaits.splice(0)) resume();
  });

  // The program waits here between passes (web/present.c).
  let pendingHash = Promise.resolve();
  // The program's own time on the page's thread: from each wake-up to its next wait.
  let wokeAt = 0;
  let programWaiting = null; // glassTest: resolves when the program next waits or ends
  function wait(dueMs, immediate, realWakeUp) {
    if (wokeAt) {
      report.busyMs += performance.now() - wokeAt;
      wokeAt = 0;
    }
    pump();
    const wakeUp = (value) => {
      wokeAt = performance.now();
      realWakeUp(value);
    };
    if (immediate) {
      pendingHash.then(() => yieldNow(() => wakeUp(0)));
      return;
    }
    schedule(dueMs, wakeUp);
    if (programWaiting) programWaiting();
  }
  function schedule(dueMs, wakeUp) {
    if (document.hidden) {
      hiddenWaits.push(() => schedule(dueMs, wakeUp));
      return;
    }
    let done = false;
    let cancelPaint = null;
    let cancelTimer = null;
    const finish = (paint) => {
      if (done) return;
      done = true;
      cancelPaint();
      cancelTimer();
      if (document.hidden) {
        hiddenWaits.push(() => schedule(dueMs, wakeUp));
        if (programWaiting) programWaiting();
        return;
      }
      wakeUp(paint ? 1 : 0);
    };
    cancelPaint = requestPaint(() => finish(true));
    cancelTimer = dueMs < 0 ? () => {} : whenClockReaches(dueMs, () => finish(false));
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
    if (report.firstPassClockMs === null) report.firstPassClockMs = lastClockMs;
    // For the drift measurement: where the audio clock says the music is.
    report.audioMs = soundState === "on" && musicStarted ? (audio.currentTime - musicStartContextTime) * 1000 : null;
    report.passes += 1;
    report.steps += panesMoved;
    report.shown += shown;
    report.drawn += drawn;
  }

  // --- The program: prepared before the click, started by it ---------------------
  let program = null; // the running or prepared program's module object
  let release = null; // lets the prepared program start
  let startWhenPrepared = false;

  function prepare() {
    release = null;
    let over = false;
    const module = {
      arguments: ["w"], // a window, not full screen: the page does full screen itself
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then(
          (instance) => receive(instance, compiled),
          (error) => fail("The show could not start: " + error, true));
        return {};
      },
      print: (line) => report.lines.push(line),
      printErr: (line) => {
        report.lines.push(line);
        say(line);
      },
      preRun: [
        (m) => {
          m.ENV.SDL_VIDEODRIVER = "dummy";
          m.ENV.SDL_AUDIODRIVER = "web";
          m.FS.mkdir("/res");
          for (const path of DATA_FILES) {
            if (files[path]) m.FS.writeFile("/" + path, files[path]);
          }
        },
      ],
      onExit: (status) => {
        if (!over) {
          over = true;
          ended(module, status);
        }
      },
      onAbort: (what) => {
        over = true;
        fail("The show stopped: " + what, true);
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
        awaitStart: (wakeUp) => {
          release = wakeUp;
          report.prepared = true;
          prepared();
        },
        // SDL_Quit: main returns right after it, with status 0.
        ended: () => setTimeout(() => {
          if (!over) {
            over = true;
            ended(module, 0);
          }
        }, 0),
      },
    };
    program = module;
    window.createGlassShow(module).catch((error) => fail("The show could not start: " + error, true));
  }

  function prepared() {
    if (report.state === "loading") {
      report.state = "ready";
      makeAudioContext();
      startButton.disabled = false;
      startButton.textContent = "Click to start";
      if (params.has("autostart")) {
        startWhenPrepared = true;
      }
    }
    if (startWhenPrepared) {
      startWhenPrepared = false;
      begin();
    }
  }

  function onStartClick() {
    if (report.state === "failed") {
      load(true);
      return;
    }
    if (report.state !== "ready" && report.state !== "ended") {
      return;
    }
    clickTime = performance.now();
    askForSound();
    if (release) begin();
    else startWhenPrepared = true;
  }

  function begin() {
    report.state = "running";
    report.runs += 1;
    report.exitStatus = null;
    report.firstFrameMs = null;
    report.firstPassClockMs = null;
    report.passes = report.steps = report.shown = report.drawn = report.blueTravel = report.busyMs = 0;
    blueX = null;
    if (params.has("autostart")) clickTime = performance.now();
    wokeAt = 0;
    say("");
    if (!report.soundBlocked) note.textContent = "";
    body.classList.add("running");
    const go = release;
    release = null;
    report.prepared = false;
    go();
  }

  function ended(module, status) {
    if (module !== program) {
      return;
    }
    musicStop();
    program = null;
    const wasRunning = report.state === "running";
    body.classList.remove("running");
    hideControls();
    note.textContent = "";
    report.soundBlocked = false;
    if (status !== 0 || !wasRunning) {
      // The program has said why in one line (shown by printErr).
      fail(message.textContent || "The show ended with status " + status, true);
      report.exitStatus = status;
      return;
    }
    report.exitStatus = status;
    report.state = "ended";
    startButton.textContent = "Click to start again";
    startButton.focus();
    prepare();
  }

  startButton.addEventListener("click", onStartClick);

  // --- Keys, full screen, the buttons for touch screens ---------------------------
  function sendKey(sym, pressed) {
    if (program && report.state === "running" && program._glass_web_key) program._glass_web_key(sym, pressed);
  }
  function endShow() {
    sendKey(ESCAPE, 1);
    sendKey(ESCAPE, 0);
  }

  const root = document.documentElement;
  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }
  function toggleFullScreen() {
    report.fullScreenToggles += 1;
    let result = null;
    if (fullScreenElement()) {
      if (document.exitFullscreen) result = document.exitFullscreen();
      else if (document.webkitExitFullscreen) result = document.webkitExitFullscreen();
    } else if (root.requestFullscreen) {
      result = root.requestFullscreen();
    } else if (root.webkitRequestFullscreen) {
      result = root.webkitRequestFullscreen();
    }
    Promise.resolve(result).catch(() => {});
  }
  canvas.addEventListener("dblclick", toggleFullScreen);
  document.addEventListener("keydown", (event) => {
    // Ctrl+F, Alt+Left, Cmd+W and the like are the browser's.
    if (event.ctrlKey || event.altKey || event.metaKey) {
      return;
    }
    if (event.key === "f" || event.key === "F") {
      toggleFullScreen();
      return;
    }
    if (event.key === "Escape" && program && report.state === "running") {
      event.preventDefault();
      sendKey(ESCAPE, 1);
    }
  });
  document.addEventListener("keyup", (event) => {
    if (event.key === "Escape") {
      sendKey(ESCAPE, 0);
    }
  });

  // A tap during the show brings two buttons for a few seconds: without a
  // keyboard nothing else ends the show or leaves full screen.
  let controlsTimer = 0;
  function hideControls() {
    clearTimeout(controlsTimer);
    controls.classList.remove("shown");
  }
  canvas.addEventListener("pointerdown", () => {
    if (report.state !== "running") return;
    controls.classList.add("shown");
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(hideControls, CONTROLS_MS);
  });
  document.getElementById("end").addEventListener("click", () => {
    hideControls();
    endShow();
  });
  document.getElementById("full").addEventListener("click", () => {
    toggleFullScreen();
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(hideControls, CONTROLS_MS);
  });

  // --- Tests: the clock, paints and the panes' timer moved by hand ---------------
  if (manual) {
    let nextPaintMs = 0;
    const programWaits = () => new Promise((resolve) => {
      const over = setInterval(() => {
        if (!program || report.state !== "running") done();
      }, 20);
      const done = () => {
        clearInterval(over);
        programWaiting = null;
        resolve();
      };
      programWaiting = done;
    });
    // Moves the clock on by ms, stepMs at a time (the panes' timer is noticed
    // only at those steps, as a late timer would be), painting every paintMs
    // while the page is shown. Resolves when the program waits again.
    const run = async (ms, stepMs, paintMs) => {
      const end = manualNow + ms;
      while (manualNow < end && report.state === "running") {
        manualNow = Math.min(end, manualNow + stepMs);
        let paint = false;
        if (manualNow >= nextPaintMs) {
          paint = true;
          while (nextPaintMs <= manualNow) nextPaintMs += paintMs;
        }
        // Everything due now, until the program waits for a later moment.
        for (let rounds = 0; ; rounds += 1) {
          let fire = null;
          if (paint && manualPaint && !document.hidden) {
            fire = manualPaint;
            paint = false;
          } else if (manualTimer && manualTimer.dueMs <= clockMs()) {
            fire = manualTimer.callback;
          } else {
            break;
          }
          if (rounds > 100) {
            report.spinning = true;
            return;
          }
          const waited = programWaits();
          fire();
          await waited;
        }
      }
    };
    window.glassTest = { run };
  }

  load(false);
})();
