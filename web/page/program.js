// The program's life: rehearsed once before the first click, prepared up to
// its first note, let go by the click, ended by Escape and prepared again.
"use strict";
(function (page) {
  const report = page.report;
  const body = document.body;
  page.program = null; // the running or prepared program's module object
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
  page.rehearse = function (then) {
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
        WebAssembly.instantiate(page.compiled, imports).then((instance) => receive(instance, page.compiled), finish);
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
        wait: (dueMs, immediate, wakeUp) => page.yieldNow(() => wakeUp(immediate ? 0 : 1)),
        show: () => {},
        show565: () => {},
        takes565: () => window.glassScreen.takes565(),
        frame: () => {},
        pass: (panesMoved, shown, wasDrawn) => {
          if (!wasDrawn) return;
          drawn += 1;
          now += REHEARSAL_STEP_MS;
          if (drawn % 4 === 0) page.pull(module);
          if (drawn === REHEARSAL_PASSES) {
            module._glass_web_key(page.ESCAPE, 1);
            module._glass_web_key(page.ESCAPE, 0);
          }
        },
        musicStart: () => {},
        musicStop: () => {},
        awaitStart: (wakeUp) => page.yieldNow(() => wakeUp(0)),
        ended: () => setTimeout(finish, 0),
      },
    };
    window.createGlassShow(module).catch(finish);
  };

  function fillFiles(m) {
    m.ENV.SDL_VIDEODRIVER = "dummy";
    m.ENV.SDL_AUDIODRIVER = "web";
    for (const path of page.DATA_FILES) {
      const parts = path.split("/");
      for (let k = 1; k < parts.length; k += 1) {
        const folder = "/" + parts.slice(0, k).join("/");
        if (!m.FS.analyzePath(folder).exists) m.FS.mkdir(folder);
      }
      if (page.files[path]) m.FS.writeFile("/" + path, page.files[path]);
    }
  }

  page.prepare = function () {
    release = null;
    let over = false;
    const module = {
      arguments: ["w"], // a window, not full screen: the page does full screen itself
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(page.compiled, imports).then(
          (instance) => receive(instance, page.compiled),
          (error) => page.fail("The show could not start: " + error, true));
        return {};
      },
      print: (line) => report.lines.push(line),
      printErr: (line) => {
        report.lines.push(line);
        page.say(line);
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
        page.fail("The show stopped: " + what, true);
      },
      glass: {
        clockMs: page.clockMs,
        wait: page.wait,
        show: page.show,
        show565: page.show565,
        takes565: () => window.glassScreen.takes565(),
        frame: page.frame,
        pass: page.pass,
        musicStart: page.musicStart,
        musicStop: page.musicStop,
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
    page.program = module;
    window.createGlassShow(module).catch((error) => page.fail("The show could not start: " + error, true));
  };

  function prepared() {
    if (report.state === "loading" || report.state === "preparing") {
      report.state = "ready";
      page.makeAudioContext();
      page.startButton.disabled = false;
      page.startButton.textContent = "Click to start";
      if (page.focusWhenReady) page.startButton.focus();
      if (page.autostart) startWhenPrepared = true;
      page.keepOffline();
    }
    if (startWhenPrepared) {
      startWhenPrepared = false;
      begin();
    }
  }

  page.onStartClick = function () {
    if (report.state === "failed") {
      page.load(true);
      return;
    }
    if (report.state !== "ready" && report.state !== "ended") {
      return;
    }
    page.clickTime = performance.now();
    page.askForSound();
    if (release) begin();
    else startWhenPrepared = true;
  };

  function begin() {
    report.state = "running";
    report.runs += 1;
    report.exitStatus = null;
    report.firstFrameMs = null;
    report.musicDueMs = null;
    report.firstOnScreenMs = null;
    report.tenthFrameAt = null;
    page.shownSinceClick = 0;
    report.firstPassClockMs = null;
    report.passes = report.steps = report.shown = report.drawn = report.blueTravel = report.busyMs = 0;
    report.mostMixedAtOnce = report.mostMixedFilling = 0;
    report.minLeadMs = report.maxLeadTargetMs = null;
    page.blueX = null;
    if (page.autostart) page.clickTime = performance.now();
    report.clickAt = page.clickTime;
    page.wokeAt = 0;
    page.say("");
    if (!report.soundBlocked) page.note.textContent = "";
    body.classList.add("running");
    const go = release;
    release = null;
    report.prepared = false;
    // The program's first pass in a task of its own: a click is handled at
    // the start of the browser's next frame, in the task that also runs its
    // animation frames and hands the frame over, and the first pass there
    // made that one task the longest after the click.
    page.yieldNow(go);
  }

  function ended(module, status) {
    if (module !== page.program) {
      return;
    }
    page.musicStop();
    page.program = null;
    const wasRunning = report.state === "running";
    body.classList.remove("running");
    page.hideControls();
    page.note.textContent = "";
    report.soundBlocked = false;
    report.soundCause = null;
    if (status !== 0 || !wasRunning) {
      // The program has said why in one line (shown by printErr).
      page.fail(page.message.textContent || "The show ended with status " + status, true);
      report.exitStatus = status;
      return;
    }
    report.exitStatus = status;
    report.state = "ended";
    page.startButton.textContent = "Click to start again";
    page.startButton.focus();
    // In a task of its own: called from inside the old program's exit, the
    // new program's start-up would keep the old one's stack, and with it the
    // whole old program, alive (each restart held the one before it).
    setTimeout(() => {
      if (!page.program && report.state === "ended") page.prepare();
    }, 0);
  }
})(window.glassPage);
