// The show's clock and its paints: the clock is the music as heard; a pass
// of the program runs at each paint, and its waits in between (web/present.c)
// end at the paint or at the moment the panes' next step is due.
"use strict";
(function (page) {
  const report = page.report;
  page.lastClockMs = 0;
  // Test clock (?clock=manual): milliseconds moved on by glassTest.run().
  page.manualNow = 0;
  page.manualStart = 0;
  page.manualPaint = null;
  page.manualTimer = null;
  page.programWaiting = null; // glassTest: resolves when the program next waits or ends

  function clockSourceMs() {
    if (!page.musicStarted) return 0;
    if (page.manual) return page.manualNow - page.manualStart;
    if (page.soundState === "on") {
      return page.musicScheduled ? (page.heardContextTime() - page.musicStartContextTime) * 1000 : 0;
    }
    if (page.soundState === "off") return performance.now() - page.silentStart;
    return 0; // until the browser has answered, the show waits at its start
  }
  page.clockMs = function () {
    // Never backwards: until the first sample is heard, the clock waits at 0.
    page.lastClockMs = Math.max(page.lastClockMs, clockSourceMs());
    return page.lastClockMs;
  };

  // requestAnimationFrame, or with ?hz=N a timer keeping N paints a second,
  // or with ?clock=manual glassTest.run()'s paints.
  const emulatedHz = Number(page.params.get("hz")) || 0;
  let paintEpoch = 0;
  let paintCount = 0;
  function requestPaint(callback) {
    if (page.manual) {
      page.manualPaint = callback;
      return () => {
        if (page.manualPaint === callback) page.manualPaint = null;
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

  // Calls back once the show's clock has reached dueMs; returns a cancel.
  function whenClockReaches(dueMs, callback) {
    if (page.manual) {
      const timer = { dueMs, callback };
      page.manualTimer = timer;
      return () => {
        if (page.manualTimer === timer) page.manualTimer = null;
      };
    }
    // A timer to about a millisecond before, then turns of the event loop
    // until it has come: timers come late by a millisecond or more, and every
    // late millisecond would slow the panes down.
    let cancelled = false;
    let timer = 0;
    const check = () => {
      if (cancelled) return;
      const left = dueMs - page.clockMs();
      if (left <= 0) callback();
      else if (left > 1.5) timer = setTimeout(check, left - 1.5);
      else page.yieldNow(check);
    };
    page.yieldNow(check);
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
  page.pendingHash = Promise.resolve();
  // The program's own time on the page's thread: from each wake-up to its next wait.
  page.wokeAt = 0;
  page.wait = function (dueMs, immediate, realWakeUp) {
    if (page.wokeAt) {
      report.busyMs += performance.now() - page.wokeAt;
      page.wokeAt = 0;
    }
    page.pump();
    const wakeUp = (value) => {
      page.wokeAt = performance.now();
      realWakeUp(value);
    };
    if (immediate) {
      page.pendingHash.then(() => page.yieldNow(() => wakeUp(0)));
      return;
    }
    schedule(dueMs, wakeUp);
    if (page.programWaiting) page.programWaiting();
  };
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
        if (page.programWaiting) page.programWaiting();
        return;
      }
      wakeUp(paint ? 1 : 0);
    };
    cancelPaint = requestPaint(() => finish(true));
    cancelTimer = dueMs < 0 ? () => {} : whenClockReaches(dueMs, () => finish(false));
  }

  page.clickTime = 0;
  page.shownSinceClick = 0;
  function shownNow() {
    page.shownSinceClick += 1;
    if (report.firstFrameMs === null) {
      report.firstFrameMs = performance.now() - page.clickTime;
      const run = report.runs;
      requestAnimationFrame(() => {
        if (report.runs === run) report.firstOnScreenMs = performance.now() - page.clickTime;
      });
    }
    if (page.shownSinceClick === 10) report.tenthFrameAt = performance.now();
  }
  page.show = function (rgba, width, height) {
    window.glassScreen.showRgba(rgba, width, height);
    shownNow();
  };
  page.show565 = function (pixels) {
    window.glassScreen.show565(pixels);
    shownNow();
  };

  // Test build: each frame's RGB24 bytes, hashed as the test hashes the
  // capture's; and every 60th frame, what reached the canvas on the WebGL road.
  const hex = (digest) => Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
  report.canvasHashes = {};
  page.frame = function (k, rgb) {
    const copy = rgb.slice();
    const canvasRgb = k % 60 === 0 ? window.glassScreen.readRgb() : null;
    page.pendingHash = crypto.subtle.digest("SHA-1", copy).then((digest) => {
      report.hashes[k] = hex(digest);
      return canvasRgb && crypto.subtle.digest("SHA-1", canvasRgb).then((d) => (report.canvasHashes[k] = hex(d)));
    });
  };

  page.blueX = null;
  page.pass = function (panesMoved, shown, drawn, x) {
    if (page.blueX !== null) {
      report.blueTravel += Math.abs(x - page.blueX);
    }
    page.blueX = x;
    report.clockMs = page.lastClockMs;
    if (report.firstPassClockMs === null) report.firstPassClockMs = page.lastClockMs;
    // For the drift measurement: where the audio clock says the music is.
    const audio = page.audio();
    report.passContextTime = page.soundState === "on" && page.musicScheduled ? audio.currentTime : null;
    report.audioMs = report.passContextTime === null ? null :
      (report.passContextTime - page.musicStartContextTime) * 1000;
    report.passes += 1;
    report.steps += panesMoved;
    report.shown += shown;
    report.drawn += drawn;
  };
})(window.glassPage);
