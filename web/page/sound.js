// Sound: the mixer's own samples, queued for Web Audio ahead of the ear.
// The queue is topped up as each buffer ends, from the audio side, so no
// timer policy of a hidden or muted tab can starve it; how far ahead it
// reaches follows how long the page's thread has lately been kept away.
"use strict";
(function (page) {
  const report = page.report;
  const MIX_RATE = 22050; // the mixer's, as natively (toolkit/media.cpp)
  page.MIX_RATE = MIX_RATE;
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  // How long the page waits for the browser to let sound play after the click
  // (a browser that refuses says so at once; this is for one that never answers).
  const SOUND_WAIT_MS = 1000;
  // A device that plays moves the audio clock on; one that is missing
  // leaves it standing, the context "running" all the same.
  const DEVICE_WAIT_MS = 1500;
  // The music starts once the wanted lead is mixed (the show waits at its
  // start meanwhile): right after the click the program's code is cold and
  // the first frames may hold the page's thread for a second and more on a
  // slow or busy machine, which a queue of half a second did not outlast.
  // Its first sample is then due this much later.
  const SOUND_FIRST_DELAY_S = 0.05;
  // The queue reaches LEAD_FACTOR times the longest recent wait between two
  // top-ups, never less than LEAD_MIN_S nor more than LEAD_MAX_S; a wait
  // counts half as much every LEAD_HALF_LIFE_S, so the lead shrinks back
  // once the page keeps up again (slowly: a machine busy enough to keep the
  // page away for a second does so again within 10 s, and ran dry at 10). A hidden tab, whose timers and tasks the
  // browser holds back and whose picture nobody sees, keeps LEAD_HIDDEN_S,
  // topped up at once, not a slice a task: no frame waits there.
  const LEAD_MIN_S = 2;
  const LEAD_MAX_S = 16;
  const LEAD_HIDDEN_S = 8;
  const LEAD_FACTOR = 4;
  const LEAD_HALF_LIFE_S = 30;
  // Mixer buffers (93 ms each) in one Web Audio buffer: a slice.
  const MIXER_SAMPLES = 2048;
  const PULLS_A_SLICE = 2;
  const SLICE_S = (PULLS_A_SLICE * MIXER_SAMPLES) / MIX_RATE;
  // Up to this lead the queue is filled in one task (right after the click,
  // too: a queue of one slice ran dry on a busy machine); beyond it a task
  // mixes for TASK_MS at most, between the frames: mixing the first seconds
  // at once after the click held the page's thread for up to 850 ms on a
  // busy machine.
  const SHORT_S = 0.5;
  const TASK_MS = 4;
  // Yet every top-up mixes at least what has played since the one before,
  // and a slice more: the queue grows whenever the page's thread comes round,
  // however seldom. (A slice a task, however long the tasks between, let a
  // loaded machine's queue shrink to its last half second, and run dry.)
  // A buffer due to start sooner than LATE_S from the audio clock's moment
  // may reach the audio thread after its start: the music resumes later.
  const LATE_S = 0.01;
  // Only a fallback for a browser that would not report a buffer's end.
  const PUMP_MS = 1000;

  let audio = null; // AudioContext, made when the page is ready
  page.soundState = "off"; // "pending" (asked for), "on", "off" (silent show)
  page.musicStarted = false;
  page.musicStartContextTime = 0; // when the music's first sample plays, in the audio clock's seconds
  page.musicScheduled = false; // that moment is set (the first buffers are queued)
  page.silentStart = 0;
  let nextChunkTime = null;
  let queued = [];
  let leadTarget = LEAD_MIN_S;
  let longestWait = 0;
  let lastPumpAt = null;
  let leadAfter = 0; // the lead at the end of the last top-up
  let held = []; // mixed before the music's start is set: [buffer, frames]
  let heldFrames = 0;

  page.audio = () => audio;

  // Made before the click, suspended: a browser's first AudioContext can take
  // hundreds of milliseconds to make (its audio service starts), which the
  // click would otherwise wait for. The click only resumes it.
  page.makeAudioContext = function () {
    if (audio || page.autostart || !AudioContextClass) return;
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
  };

  // The show plays on silently, its clock from the page's own; the note says why.
  function silence(cause) {
    page.soundState = "off";
    page.silentStart = performance.now() - page.lastClockMs;
    page.stopSound();
    report.soundBlocked = true;
    report.soundCause = cause;
    page.note.textContent = cause === "device" ?
      "No sound device answers: the show plays silently." :
      "The browser blocked the sound: the show plays silently.";
  }

  // On the click (the browser lets a page start sound only inside one).
  page.askForSound = function () {
    page.makeAudioContext();
    if (!audio) {
      page.soundState = "off";
      return;
    }
    page.soundState = "pending";
    const decide = (allowed) => {
      if (page.soundState !== "pending") return;
      if (!allowed) {
        // A browser that says it allows sound here after the click and still
        // keeps the context suspended has no device to play it on (Firefox).
        const allowedHere = typeof navigator.getAutoplayPolicy === "function" &&
          navigator.getAutoplayPolicy("audiocontext") === "allowed";
        silence(allowedHere ? "device" : "blocked");
        return;
      }
      page.soundState = "on";
      page.pump();
      const from = audio.currentTime;
      setTimeout(() => {
        if (page.soundState === "on" && page.musicStarted && audio.currentTime === from) silence("device");
      }, DEVICE_WAIT_MS);
    };
    audio.resume().then(() => decide(audio.state === "running"), () => decide(false));
    setTimeout(() => decide(audio.state === "running"), SOUND_WAIT_MS);
  };

  // The moment of the music being heard now, in the audio clock's seconds.
  page.heardContextTime = function () {
    if (typeof audio.getOutputTimestamp === "function") {
      const stamp = audio.getOutputTimestamp();
      if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
        return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      }
    }
    return audio.currentTime - (audio.outputLatency || audio.baseLatency || 0);
  };

  page.stopSound = function () {
    for (const source of queued) {
      source.onended = null;
      source.stop();
      source.disconnect();
    }
    queued = [];
    nextChunkTime = null;
    page.musicScheduled = false;
    leadAfter = 0;
    held = [];
    heldFrames = 0;
  };
  page.musicStart = function () {
    page.lastClockMs = 0;
    page.musicStarted = true;
    page.silentStart = performance.now();
    page.manualStart = page.manualNow;
    nextChunkTime = null;
    leadTarget = LEAD_MIN_S;
    longestWait = 0;
    lastPumpAt = null;
    page.musicScheduled = false;
    leadAfter = 0;
    held = [];
    heldFrames = 0;
    page.pump();
  };
  page.musicStop = function () {
    page.musicStarted = false;
    page.stopSound();
  };

  // One pull: the mixer's next buffer (16-bit stereo), or null when the program has no sound open.
  page.pull = function (program) {
    const bytes = program._glass_web_mix_bytes();
    const at = bytes ? program._glass_web_mix() : 0;
    return at ? new Int16Array(program.HEAPU8.buffer, at, bytes / 2) : null;
  };

  // The lead wanted now, from the longest recent wait between two top-ups.
  function wantedLead(now) {
    if (lastPumpAt !== null) {
      const waited = now - lastPumpAt;
      longestWait = Math.max(waited, longestWait * Math.pow(0.5, waited / LEAD_HALF_LIFE_S));
    }
    lastPumpAt = now;
    leadTarget = Math.min(LEAD_MAX_S, Math.max(LEAD_MIN_S, LEAD_FACTOR * longestWait));
    if (document.hidden) leadTarget = Math.max(leadTarget, LEAD_HIDDEN_S);
    report.leadTargetMs = leadTarget * 1000;
    report.maxLeadTargetMs = Math.max(report.maxLeadTargetMs || 0, report.leadTargetMs);
    return leadTarget;
  }

  // The queue ran dry, or its next buffer would start before it reaches
  // the audio thread: the music resumes where it stopped, the clock with it.
  function resumeIfLate(now) {
    if (nextChunkTime >= now + LATE_S) return;
    report.underruns += 1;
    const gap = now + SOUND_FIRST_DELAY_S - nextChunkTime;
    page.musicStartContextTime += gap;
    nextChunkTime += gap;
  }

  // Keeps the wanted lead of the mixer's sound queued, each buffer at the
  // exact moment the one before it ends: at the mixer's own rate there is no
  // resampling in the page and no seam between buffers. Up to SHORT_S (and
  // what has played since the last top-up, and a slice) at once, the rest
  // TASK_MS a task, between the frames; all at once when hidden. Before the
  // music starts, SHORT_S a task.
  let pumpFollows = false;
  page.pump = function () {
    if (pumpFollows) return; // the next slice is on its way, in a task of its own
    const program = page.program;
    if (!page.musicStarted || !program || page.mixCheck) {
      if (page.mixCheck && page.musicStarted) checkMix();
      return;
    }
    if (page.soundState !== "on") return;
    const began = performance.now();
    const now = audio.currentTime;
    if (nextChunkTime !== null) {
      resumeIfLate(now);
      const lead = nextChunkTime - now;
      report.leadMs = lead * 1000;
      if (report.minLeadMs === null || lead * 1000 < report.minLeadMs) report.minLeadMs = lead * 1000;
    }
    const wanted = wantedLead(now);
    const filling = nextChunkTime === null;
    const atOnce = filling ? SHORT_S : Math.min(wanted, Math.max(SHORT_S, leadAfter + SLICE_S));
    const ahead = () => (filling ? heldFrames / MIX_RATE : nextChunkTime - now);
    let pulls = 0;
    let more = true;
    while (ahead() < wanted) {
      if (pulls && !document.hidden && (filling ? pulls * MIXER_SAMPLES >= SHORT_S * MIX_RATE :
        ahead() >= atOnce && performance.now() - began >= TASK_MS)) {
        pumpFollows = true;
        page.yieldNow(() => {
          pumpFollows = false;
          page.pump();
        });
        break;
      }
      const parts = [];
      let frames = 0;
      for (let k = 0; k < PULLS_A_SLICE; k += 1) {
        const samples = page.pull(program);
        if (!samples) break;
        parts.push(samples.slice());
        frames += samples.length / 2;
      }
      if (!frames) {
        more = false;
        break;
      }
      pulls += parts.length;
      const buffer = bufferOf(parts, frames);
      if (filling) {
        held.push([buffer, frames]);
        heldFrames += frames;
      } else {
        resumeIfLate(audio.currentTime);
        queue(buffer, frames);
      }
    }
    if (filling && held.length && (ahead() >= wanted || !more)) {
      nextChunkTime = audio.currentTime + SOUND_FIRST_DELAY_S;
      page.musicStartContextTime = nextChunkTime;
      page.musicScheduled = true;
      report.musicDueMs = performance.now() - page.clickTime + SOUND_FIRST_DELAY_S * 1000;
      for (const [buffer, frames] of held) queue(buffer, frames);
      held = [];
      heldFrames = 0;
    }
    if (nextChunkTime !== null) leadAfter = nextChunkTime - now;
    report.mostMixedAtOnce = Math.max(report.mostMixedAtOnce, pulls);
    if (filling) report.mostMixedFilling = Math.max(report.mostMixedFilling, pulls);
  };

  function bufferOf(parts, frames) {
    const buffer = audio.createBuffer(2, frames, MIX_RATE);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    let i = 0;
    for (const samples of parts) {
      for (let j = 0; j < samples.length; j += 2, i += 1) {
        left[i] = samples[j] / 32768;
        right[i] = samples[j + 1] / 32768;
      }
    }
    return buffer;
  }

  function queue(buffer, frames) {
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.onended = () => {
      queued = queued.filter((s) => s !== source);
      page.pump();
    };
    source.start(nextChunkTime);
    queued.push(source);
    nextChunkTime += frames / MIX_RATE;
    report.soundChunks += 1;
  }
  setInterval(() => page.pump(), PUMP_MS);
  // Hidden: the further lead at once, before the browser holds the tab back.
  document.addEventListener("visibilitychange", () => page.pump());

  // ?mixcheck=N: the first N samples the mixer gives the page, hashed a second at a time.
  let mixBytes = null;
  let mixFilled = 0;
  let mixDone = false;
  function checkMix() {
    if (mixDone) return;
    if (!mixBytes) mixBytes = new Uint8Array(page.mixCheck * 4);
    for (let pulls = 0; pulls < 64 && mixFilled < mixBytes.length; pulls += 1) {
      const samples = page.pull(page.program);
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
})(window.glassPage);
