// The controls: keys, full screen, the buttons a tap brings on a touch
// screen, the start button; the clock moved by hand for tests. Last of the
// page's modules, so it also starts the loading.
"use strict";
(function (page) {
  const CONTROLS_MS = 3000;
  const controls = document.getElementById("controls");

  page.startButton.addEventListener("click", () => page.onStartClick());

  function sendKey(sym, pressed) {
    const program = page.program;
    if (program && page.report.state === "running" && program._glass_web_key) program._glass_web_key(sym, pressed);
  }
  function endShow() {
    sendKey(page.ESCAPE, 1);
    sendKey(page.ESCAPE, 0);
  }

  const root = document.documentElement;
  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }
  function toggleFullScreen() {
    page.report.fullScreenToggles += 1;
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
  page.canvas.addEventListener("dblclick", toggleFullScreen);
  document.addEventListener("keydown", (event) => {
    // Ctrl+F, Alt+Left, Cmd+W and the like are the browser's.
    if (event.ctrlKey || event.altKey || event.metaKey) {
      return;
    }
    if (event.key === "f" || event.key === "F") {
      toggleFullScreen();
      return;
    }
    if (event.key === "Escape" && page.program && page.report.state === "running") {
      event.preventDefault();
      sendKey(page.ESCAPE, 1);
    }
  });
  document.addEventListener("keyup", (event) => {
    if (event.key === "Escape") {
      sendKey(page.ESCAPE, 0);
    }
  });

  // A tap during the show brings two buttons for a few seconds: without a
  // keyboard nothing else ends the show or leaves full screen.
  let controlsTimer = 0;
  page.hideControls = function () {
    clearTimeout(controlsTimer);
    controls.classList.remove("shown");
  };
  page.canvas.addEventListener("pointerdown", () => {
    if (page.report.state !== "running") return;
    controls.classList.add("shown");
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(page.hideControls, CONTROLS_MS);
  });
  document.getElementById("end").addEventListener("click", () => {
    page.hideControls();
    endShow();
  });
  document.getElementById("full").addEventListener("click", () => {
    toggleFullScreen();
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(page.hideControls, CONTROLS_MS);
  });

  // --- Tests: the clock, paints and the panes' timer moved by hand ---------------
  if (page.manual) {
    let nextPaintMs = 0;
    const programWaits = () => new Promise((resolve) => {
      const over = setInterval(() => {
        if (!page.program || page.report.state !== "running") done();
      }, 20);
      const done = () => {
        clearInterval(over);
        page.programWaiting = null;
        resolve();
      };
      page.programWaiting = done;
    });
    // Moves the clock on by ms, stepMs at a time (the panes' timer is noticed
    // only at those steps, as a late timer would be), painting every paintMs
    // while the page is shown. Resolves when the program waits again.
    const run = async (ms, stepMs, paintMs) => {
      const end = page.manualNow + ms;
      while (page.manualNow < end && page.report.state === "running") {
        page.manualNow = Math.min(end, page.manualNow + stepMs);
        let paint = false;
        if (page.manualNow >= nextPaintMs) {
          paint = true;
          while (nextPaintMs <= page.manualNow) nextPaintMs += paintMs;
        }
        // Everything due now, until the program waits for a later moment.
        for (let rounds = 0; ; rounds += 1) {
          let fire = null;
          if (paint && page.manualPaint && !document.hidden) {
            fire = page.manualPaint;
            paint = false;
          } else if (page.manualTimer && page.manualTimer.dueMs <= page.clockMs()) {
            fire = page.manualTimer.callback;
          } else {
            break;
          }
          if (rounds > 100) {
            page.report.spinning = true;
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

  // The page's words are English in every edition (only the show's texts
  // differ), so the document keeps lang="en".
  document.getElementById("edition").textContent = page.edition.version ?
    `${page.edition.name}, version ${page.edition.version}` : page.edition.name;
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    page.fail("This browser cannot run WebAssembly, which the show needs: try a current Firefox, Chrome, Edge or" +
      " Safari.");
    return;
  }
  // After "Try again" on a page that could not load its scripts (start.js's own).
  let again = false;
  try {
    again = sessionStorage.getItem("glassAgain") === "1";
    sessionStorage.removeItem("glassAgain");
  } catch (error) {
    again = false;
  }
  page.load(again);
})(window.glassPage);
