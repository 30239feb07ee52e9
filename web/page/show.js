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
//   ?simd=0         the program without vector instructions, as a browser
//                   without WebAssembly's vectors gets it
"use strict";
(function () {
  const MIX_RATE = 22050; // the mixer's, as natively (toolkit/media.cpp)
  const ESCAPE = 27; // SDLK_ESCAPE
  const PROGRAM = "glass_show.js.gz";
  // Two builds of one program: with WebAssembly's 128-bit vectors (the panes'
  // blend, eight pixels at a time) and without, for browsers that lack them,
  // where a vector instruction anywhere would stop the whole program compiling.
  // A module of one vector instruction tells which this browser takes.
  const VECTOR_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0,
    253, 15, 253, 98, 11]);
  // A browser without WebAssembly at all is told so below, in its own line.
  const VECTORS = new URLSearchParams(location.search).get("simd") !== "0" && typeof WebAssembly === "object" &&
    WebAssembly.validate(VECTOR_PROBE);
  const WASM = VECTORS ? "glass_show.wasm.gz" : "glass_show_plain.wasm.gz";
  const OTHER_WASM = VECTORS ? "glass_show_plain.wasm.gz" : "glass_show.wasm.gz";
  // Fetched gz'ed, unpacked into the program's files under their own names.
  const DATA_FILES = ["res/glass.dat", "res/glass2.dat", "res/glass3.dat", "res/zak.dat", "res/texts.dat"];
  // How long the page waits for the browser to let sound play after the click
  // (a browser that refuses says so at once; this is for one that never answers).
  const SOUND_WAIT_MS = 1000;
  // Sound queued ahead of the ear: a busy machine may hold the page's thread
  // for a while. The queue is topped up as each buffer ends, from the audio
  // side, so no timer policy of a hidden or muted tab can starve it.
  const SOUND_LEAD_S = 2;
  const SOUND_FIRST_DELAY_S = 0.05;
  // Buffers mixed in one task: 2 s of sound mixed at once held the page's
  // thread for up to 850 ms on a busy machine right after the click.
  const MIX_SLICE = 1;
  // Only a fallback for a browser that would not report a buffer's end.
  const PUMP_MS = 1000;
  const CONTROLS_MS = 3000;

  const params = new URLSearchParams(location.search);
  const edition = window.glassEdition;
  const body = document.body;
  const canvas = document.getElementById("screen");
  const startButton = document.getElementById("start");
  const message = document.getElementById("message");
  const note = document.getElementById("note");
  const controls = document.getElementById("controls");

  // What tests and measurements read (through the DevTools protocol).
  const report = (window.glassReport = {
    state: "loading", // loading, ready, running, ended, failed
    runs: 0,
    exitStatus: null,
    lines: [],
    loadedBytes: 0,
    totalBytes: 0,
    vectors: VECTORS, // the program with WebAssembly's vectors is the one fetched
    firstFrameMs: null, // from the click to the first frame put on the canvas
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
    mostMixedAtOnce: 0, // the most sound buffers mixed in one go (one callback of the page) since the click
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

  // index.html carries its edition; a page without one has lost part of itself.
  if (!edition || !edition.files) {
    fail("Missing or damaged file: index.html (it names no edition)");
    return;
  }
  // The page's words are English in every edition (only the show's texts
  // differ), so the document keeps lang="en".
  document.getElementById("edition").textContent = edition.version ? `${edition.name}, version ${edition.version}` : edition.name;
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fail("This browser cannot run WebAssembly, which the show needs: try a current Firefox, Chrome, Edge or Safari.");
    return;
  }
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;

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
  const COMPILE_ALL = "//# allFunctionsCalledOnLoad\n";
  function loadScript(bytes) {
    return new Promise((resolve) => {
      if (!bytes) {
        resolve(false);
        return;
      }
      // Every function compiled as the script loads (chromium's compile
      // hints), not lazily at its first call, which for many is after the click.
      const url = URL.createObjectURL(new Blob([COMPILE_ALL, bytes], { type: "text/javascript" }));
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
  let focusWhenReady = false;
  function load(again) {
    // "Try again" is disabled while loading, which takes the focus from it:
    // it goes back to the button once the page is ready.
    focusWhenReady = again;
    report.state = "loading";
    report.loadedBytes = 0;
    report.totalBytes = Object.entries(edition.files || {})
      .reduce((sum, [name, size]) => sum + (name === OTHER_WASM ? 0 : size), 0);
    say("");
    startButton.disabled = true;
    progress(0);
    window.createGlassShow = undefined;
    const program = fetchBytes(PROGRAM, again).then(unpack).then(loadScript);
    const wasm = fetchBytes(WASM, again).then(unpack).then((bytes) =>
      bytes && WebAssembly.validate(bytes) ? WebAssembly.compile(bytes).catch(() => null) : null);
    const data = DATA_FILES.map((path) =>
      fetchBytes(path + ".gz", again).then(unpack).then((bytes) => {
        if (bytes) files[path] = bytes;
        else delete files[path];
      }));
    // The road to the canvas is chosen while the files load.
    const road = window.glassScreen.attach(canvas).then((chosen) => {
      report.screen = chosen;
    });
    Promise.all([program, wasm, road, ...data]).then(([programLoaded, module]) => {
      if (!programLoaded) {
        fail("Missing or damaged file: " + PROGRAM, true);
      } else if (!module) {
        fail("Missing or damaged file: " + WASM, true);
      } else {
        compiled = module;
        if (mixCheck) prepare();
        else rehearse(prepare);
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
  // resampling in the page and no seam between buffers. At most MIX_SLICE
  // buffers a task: the rest follow in turns of the event loop of their own,
  // between the frames.
  let mixedAtOnce = 0;
  function countMixed() {
    if (mixedAtOnce === 0) {
      queueMicrotask(() => {
        report.mostMixedAtOnce = Math.max(report.mostMixedAtOnce, mixedAtOnce);
        mixedAtOnce = 0;
      });
    }
    mixedAtOnce += 1;
  }
  let pumpFollows = false;
  function pump() {
    if (pumpFollows) return; // the next slice is on its way, in a task of its own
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
    for (let mixed = 0; nextChunkTime < now + SOUND_LEAD_S; mixed += 1) {
      if (mixed === MIX_SLICE) {
        pumpFollows = true;
        yieldNow(() => {
          pumpFollows = false;
          pump();
        });
        return;
      }
      const samples = pull(program);
      if (!samples) return;
      countMixed();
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
        pump();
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
  let shownSinceClick = 0;
  function shownNow() {
    shownSinceClick += 1;
    if (report.firstFrameMs === null) {
      report.firstFrameMs = performance.now() - clickTime;
      const run = report.runs;
      requestAnimationFrame(() => {
        if (report.runs === run) report.firstOnScreenMs = performance.now() - clickTime;
      });
    }
    if (shownSinceClick === 10) report.tenthFrameAt = performance.now();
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
    report.passContextTime = soundState === "on" && musicStarted ? audio.currentTime : null;
    report.audioMs = report.passContextTime === null ? null : (report.passContextTime - musicStartContextTime) * 1000;
    report.passes += 1;
    report.steps += panesMoved;
    report.shown += shown;
    report.drawn += drawn;
  }

  // --- The program: prepared before the click, started by it ---------------------
  let program = null; // the running or prepared program's module object
  let release = null; // lets the prepared program start
  let startWhenPrepared = false;

  // Before the first click, a rehearsal: a program of its own plays the
  // show's first REHEARSAL_PASSES frames on a clock of its own, drawing into
  // nothing and mixing sound nobody hears, then ends. The browser compiles a
  // WebAssembly program's functions when they first run and optimises them
  // once they run hot, for every instance of the module at once: run cold
  // after the click, the first frames took tasks of 55 to 430 ms on a busy
  // machine, where a second run had none over 50 ms.
  const REHEARSAL_PASSES = 60;
  const REHEARSAL_STEP_MS = 200; // 12 s of show: all three panes are in view from 10 s
  function rehearse(then) {
    let drawn = 0;
    let now = 0;
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      setTimeout(then, 0);
    };
    const module = {
      arguments: ["w"],
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled), finish);
        return {};
      },
      // A bad file is for the real program to report.
      print: () => {},
      printErr: () => {},
      preRun: [(m) => fillFiles(m)],
      onExit: finish,
      onAbort: finish,
      glass: {
        clockMs: () => now,
        wait: (dueMs, immediate, wakeUp) => yieldNow(() => wakeUp(immediate ? 0 : 1)),
        show: () => {},
        show565: () => {},
        takes565: () => window.glassScreen.takes565(),
        frame: () => {},
        pass: (panesMoved, shown, wasDrawn) => {
          if (!wasDrawn) return;
          drawn += 1;
          now += REHEARSAL_STEP_MS;
          if (drawn % 4 === 0) pull(module);
          if (drawn === REHEARSAL_PASSES) {
            module._glass_web_key(ESCAPE, 1);
            module._glass_web_key(ESCAPE, 0);
          }
        },
        musicStart: () => {},
        musicStop: () => {},
        awaitStart: (wakeUp) => yieldNow(() => wakeUp(0)),
        ended: () => setTimeout(finish, 0),
      },
    };
    window.createGlassShow(module).catch(finish);
  }

  function fillFiles(m) {
    m.ENV.SDL_VIDEODRIVER = "dummy";
    m.ENV.SDL_AUDIODRIVER = "web";
    m.FS.mkdir("/res");
    for (const path of DATA_FILES) {
      if (files[path]) m.FS.writeFile("/" + path, files[path]);
    }
  }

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
      preRun: [(m) => fillFiles(m)],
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
      if (focusWhenReady) startButton.focus();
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
    report.firstOnScreenMs = null;
    report.tenthFrameAt = null;
    shownSinceClick = 0;
    report.firstPassClockMs = null;
    report.passes = report.steps = report.shown = report.drawn = report.blueTravel = report.busyMs = 0;
    report.mostMixedAtOnce = 0;
    blueX = null;
    if (params.has("autostart")) clickTime = performance.now();
    report.clickAt = clickTime;
    wokeAt = 0;
    say("");
    if (!report.soundBlocked) note.textContent = "";
    body.classList.add("running");
    const go = release;
    release = null;
    report.prepared = false;
    // The program's first pass in a task of its own: a click is handled at
    // the start of the browser's next frame, in the task that also runs its
    // animation frames and hands the frame over, and the first pass there
    // made that one task the longest after the click.
    yieldNow(go);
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
    // In a task of its own: called from inside the old program's exit, the
    // new program's start-up would keep the old one's stack, and with it the
    // whole old program, alive (each restart held the one before it).
    setTimeout(() => {
      if (!program && report.state === "ended") prepare();
    }, 0);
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

  // After "Try again" on a page that could not load its scripts (index.html's own).
  let again = false;
  try {
    again = sessionStorage.getItem("glassAgain") === "1";
    sessionStorage.removeItem("glassAgain");
  } catch (error) {
    again = false;
  }
  load(again);
})();
