#!/usr/bin/env python3
"""The web build in headless chromium, against the native capture.

  web_test.py WEB_BUILD NATIVE_BUILD [--frames N] [--editions en tr]

WEB_BUILD holds site-en/, site-tr/ (the shipped pages) and site-test-en/,
site-test-tr/ (the fixed-clock test build); NATIVE_BUILD holds the capture
programs and res/. Serves WEB_BUILD on a free port of 127.0.0.1 and checks, per
edition:
  - N frames in a row of the test build equal the capture's frames at the
    same tick counts (SHA-1 of each frame's RGB24 bytes on both sides), and
    the sound its mixer gives the page over the first two loops of the music
    equals the capture's --wav of the same span, byte for byte;
  - the shipped page: it loads everything before the click, counting every
    byte it fetches, then says it is preparing until the button is ready;
    the click starts it, frames reach the canvas and sound is queued,
    Escape ends the show, the focus is on the button offering to start again,
    which works;
  - no console errors, uncaught exceptions or failed loads on the way;
  - the files the page loads weigh at most 400 kB as they lie, 300 kB gzip'ed;
and, once: a missing or damaged file gives one line naming it before the
click, and "Try again" fetches again; a browser without WebAssembly, a page
opened as a file, the sound kept blocked and no sound device each say so on
the page; hosts that mark .gz files Content-Encoding gzip, send every file as
application/octet-stream or set a strict Content-Security-Policy, from a
sub-path: the page plays, or names the policy that stops it; after one visit
the page plays with the server gone, a new release replaces the copies kept,
and a host turns that off by deleting sw.js; and, on
a clock the test moves by hand, the panes' speed at several paint rates, a
restart from the show's start, Escape acting on its press, keys with Ctrl,
Alt or Meta left to the browser, no passes in a hidden tab, and the buttons a
tap brings on a touch screen.

The test build runs on the page's WebGL road (?screen=webgl) in an 800 x 600
window: the page's own proof that the GPU widens all 65,536 5-6-5 values as the
capture does must pass, and every 60th frame read back from the canvas must
equal the capture's. Screenshots of the shipped page at 1.8 times on a 1080p
screen and on a phone go to WEB_BUILD/screenshots/.

Also: the WebGL road's scaling and CSS size at whole and fractional scales
and device pixel ratio 2; ten restarts leaving one live program and the
memory flat; the music starting only with its lead queued, outlasting the
thread held at the start; the sound queue fed by the sound itself in a
hidden tab with no repeating timer, every buffer's start time, the samples queued against the
capture's, the queue reaching further after the page fell behind and
shrinking back, and the clock across an underrun; a real background tab
(a second tab in front) beside four busy loops without an underrun; a hidden tab under ?hz; and
Firefox (firefox-esr through WebDriver BiDi, tests/web/bidi.py) against
chromium and the capture at the hand-driven clock's ticks. Console warnings
fail as errors do. --only runs some parts while working on them."""
import base64

import argparse
import functools
import hashlib
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import SOFTWARE_WEBGL_ARGS, Browser, console_problems  # noqa: E402

MIX_RATE = 22050
# The mixer's loop of the music: the module's 76.8 s and 256 samples the mixer
# adds at each restart. The first loop differs from the later ones (these
# begin with the tail of the loop before), so the check covers two and the seam.
LOOP_SAMPLES = 1693696
MIX_CHECK_SAMPLES = 2 * LOOP_SAMPLES
FRAME_BYTES = 800 * 600 * 3
# What a page may weigh, every file it loads: as the files lie (a server that
# compresses nothing), and gzip'ed by the server.
MAX_RAW_BYTES = 260 * 1000
MAX_GZIP_BYTES = 300 * 1000
# The page fetches one of these, as the browser has WebAssembly's vectors or not:
# only the larger counts.
ONE_OF = ("glass_show.wasm.gz", "glass_show_plain.wasm.gz")
# Generous: CI machines may be slow and busy. The test waits by looking.
PATIENCE_S = 600

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    failed_requests = []
    # How the host sends files: extra headers for every answer, and with
    # gzip_encoding the .gz files marked Content-Encoding gzip (as Apache's
    # AddEncoding does), so the browser unpacks them on the way.
    extra_headers = {}
    gzip_encoding = False
    mime = None

    def log_message(self, *args):
        pass

    def send_error(self, code, *args, **kwargs):
        QuietHandler.failed_requests.append((code, self.path))
        super().send_error(code, *args, **kwargs)

    def guess_type(self, path):
        # Any type for the page's files; index.html stays a page.
        return self.mime if self.mime and not path.endswith(".html") and not path.endswith("/") \
            else super().guess_type(path)

    def end_headers(self):
        for name, value in self.extra_headers.items():
            self.send_header(name, value)
        if self.gzip_encoding and self.path.split("?")[0].endswith(".gz"):
            self.send_header("Content-Encoding", "gzip")
        super().end_headers()


def serve(folder, port=0, **host):
    """Serves folder on 127.0.0.1; host: extra_headers (a dict), gzip_encoding, mime."""
    handler = functools.partial(type("Host", (QuietHandler,), host), directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def wait_for(browser, expression, what, limit=PATIENCE_S):
    deadline = time.time() + limit
    while time.time() < deadline:
        value = browser.evaluate(expression)
        if os.environ.get("GLASS_WEB_DEBUG"):
            print("  ", expression[:60], value, flush=True)
        if value:
            return value
        time.sleep(0.2)
    raise RuntimeError("timed out waiting for " + what + " (" + expression + ")")


def capture_hashes(native, edition, count, fps=60, panes="per-frame"):
    """SHA-1 of each of the capture's first `count` frames, from its --raw output
    (by default one pass of the scene per frame, as the test build runs it)."""
    duration = "%.3f" % (count / fps)
    command = [os.path.join(native, "glass_capture_" + edition), "--duration", duration, "--raw", "--fps", str(fps),
               "--panes", panes]
    process = subprocess.Popen(command, cwd=native, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    hashes = []
    while True:
        frame = process.stdout.read(FRAME_BYTES)
        if len(frame) < FRAME_BYTES:
            break
        hashes.append(hashlib.sha1(frame).hexdigest())
    process.wait()
    return hashes[:count]


def capture_mix_hashes(native, edition, samples):
    """SHA-1 of each second (22050 samples) of the capture's sound over its first `samples` samples."""
    import wave
    folder = tempfile.mkdtemp(prefix="glass-web-wav-")
    try:
        path = os.path.join(folder, "sound.wav")
        seconds = "%.3f" % (samples / MIX_RATE + 0.002)
        subprocess.run([os.path.join(native, "glass_capture_" + edition), "--duration", seconds, "--fps", "1",
                        "--wav", path], cwd=native, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        with wave.open(path, "rb") as sound:
            data = sound.readframes(samples)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    second = MIX_RATE * 4
    return [hashlib.sha1(data[at:at + second]).hexdigest() for at in range(0, len(data), second)]


def page_url(base, site, query=""):
    return base + site + "/index.html" + query


def click_start(browser):
    box = browser.evaluate("(() => { const r = document.getElementById('start').getBoundingClientRect();"
                           " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    browser.click(box[0], box[1])


def escape(browser):
    browser.key("Escape", "Escape", 27)


def window_size(browser, width, height, ratio=1, mobile=False):
    browser.send("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})


def test_frames(browser, base, native, edition, count):
    browser.events()
    window_size(browser, 800, 600)
    browser.navigate(page_url(base, "site-test-" + edition,
                              "?autostart&screen=webgl&mixcheck=%d" % MIX_CHECK_SAMPLES))
    wait_for(browser, "window.glassReport && glassReport.hashes.filter(Boolean).length >= %d" % count,
             "%d frames of the test build" % count)
    page = browser.evaluate("glassReport.hashes.slice(0, %d)" % count)
    canvas = browser.evaluate("glassReport.canvasHashes")
    screen = browser.evaluate("glassReport.screen")
    wait_for(browser, "glassReport.mixHashes", "the mixer's sound in the test build")
    page_mix = browser.evaluate("glassReport.mixHashes")
    escape(browser)
    wait_for(browser, "glassReport.state === 'ended'", "the test build to end on Escape")
    native_hashes = capture_hashes(native, edition, count)
    check(len(native_hashes) == count, "%s: the capture gave %d frames" % (edition, count))
    differing = [k for k in range(min(len(page), len(native_hashes))) if page[k] != native_hashes[k]]
    check(not differing, "%s: %d frames in a row equal the capture's%s" % (
        edition, count, "" if not differing else " (first differing frame %d of %d differing)" % (
            differing[0], len(differing))))
    check(screen["road"] == "webgl" and screen["proof"]["differing"] == 0,
          "%s: the GPU widens all 65,536 5-6-5 values as the capture does, so the page takes WebGL %s" % (
              edition, screen))
    read = sorted(int(k) for k in canvas if int(k) < len(native_hashes))
    wrong = [k for k in read if canvas[str(k)] != native_hashes[k]]
    check(len(read) >= count // 60 and not wrong,
          "%s: %d frames read back from the WebGL canvas equal the capture's%s" % (
              edition, len(read), " (differing: %s)" % wrong[:5] if wrong else ""))
    browser.send("Emulation.clearDeviceMetricsOverride")
    native_mix = capture_mix_hashes(native, edition, MIX_CHECK_SAMPLES)
    differing = [k for k in range(len(native_mix)) if k >= len(page_mix) or page_mix[k] != native_mix[k]]
    check(len(native_mix) == len(page_mix) and not differing,
          "%s: the page's sound over two loops (%d samples) equals the capture's, byte for byte%s" % (
              edition, MIX_CHECK_SAMPLES, "" if not differing else " (first differing second %d, %d of %d differ)"
              % (differing[0], len(differing), len(native_mix))))
    # Reading the WebGL canvas back makes chromium's WebGL say it stalled:
    # the test's every 60th frame here, and the page's own proof of the
    # widening before the click (on the WebGL road only, so never without a
    # GPU). Let through here, by its words, until the proof reads back
    # without stalling.
    errors = [e for e in console_problems(browser.events()) if "GPU stall due to ReadPixels" not in e]
    check(not errors, "%s: no console errors or warnings in the test build %s" % (edition, errors[:3]))


# Every task of the page's thread longer than 50 ms: [start, duration].
LONG_TASKS = ("window.glassLongTasks = []; new PerformanceObserver((list) => { for (const task of list.getEntries())"
              " glassLongTasks.push([task.startTime, task.duration]); }).observe({type: 'longtask'});")


# Every text the start button shows, in turn.
BUTTON_TEXTS = ("window.glassButtonTexts = []; document.addEventListener('DOMContentLoaded', () => {"
                " const b = document.getElementById('start'); const note = () => { const t = b.textContent;"
                " if (glassButtonTexts[glassButtonTexts.length - 1] !== t) glassButtonTexts.push(t); }; note();"
                " new MutationObserver(note).observe(b, {childList: true, characterData: true, subtree: true}); });")


def fetched_bytes(site, plain=False):
    """What the page fetches, as the files lie: index.html, its style, its
    scripts, the program it runs and every data file; plain: where the host
    forbids scripts made by the page, page.js.gz and the unpacked scripts."""
    names = ["index.html", "show.css", "start.js", "page.js.gz", "glass_show.wasm.gz"]
    names += ["page.js", "glass_show.js"] if plain else ["glass_show.js.gz"]
    names += ["res/" + name for name in os.listdir(os.path.join(site, "res")) if name.endswith(".gz")]
    return sum(os.path.getsize(os.path.join(site, name)) for name in names)


def check_progress(browser, site, what, plain=False):
    """The progress counted every byte fetched, then showed a step of its own
    until the button was ready."""
    got = browser.evaluate("({loaded: glassReport.loadedBytes, total: glassReport.totalBytes,"
                           " texts: window.glassButtonTexts || []})")
    wanted = fetched_bytes(site, plain)
    texts = got["texts"]
    loading = [k for k, text in enumerate(texts) if text.startswith("Loading")]
    last = "Loading… %d of %d kB" % (round(wanted / 1000), round(wanted / 1000))
    check(got["total"] == wanted and abs(got["loaded"] - wanted) < 1 and loading and texts[loading[-1]] == last
          and texts[loading[-1] + 1:] == ["Preparing…", "Click to start"],
          "%s: the progress counts all %d bytes the page fetches (counted %.0f of %d), then says it is preparing"
          " until the button is ready %s" % (what, wanted, got["loaded"], got["total"], texts[-4:]))


def test_page(browser, base, web_build, edition):
    browser.events()
    QuietHandler.failed_requests.clear()
    added = browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": LONG_TASKS + BUTTON_TEXTS})
    browser.navigate(page_url(base, "site-" + edition))
    browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
    wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page to load")
    # The page's own words are English in both editions; the canvas says what it shows.
    words = browser.evaluate("({lang: document.documentElement.lang, role: document.getElementById('screen')"
                             ".getAttribute('role'), label: document.getElementById('screen')"
                             ".getAttribute('aria-label')})")
    check(words["lang"] == "en" and words["role"] == "img" and len(words["label"] or "") > 20,
          "%s: the page's words are marked English, the canvas has a text alternative %s" % (edition, words))
    # This chromium has no GPU: WebGL would be drawn by the processor, at three
    # times the cost of the 2D road, so the page takes the 2D road, having
    # seen no sign of a GPU and made no WebGL context (chromium would call its
    # software WebGL deprecated: the console check below).
    screen = browser.evaluate("glassReport.screen")
    check(screen["road"] == "2d" and screen.get("gpuSign") is False and screen["proof"]["differing"] == -1,
          "%s: without a GPU the page takes the 2D road and tries no WebGL %s" % (edition, screen))
    check_progress(browser, os.path.join(web_build, "site-" + edition), edition)
    loaded = browser.evaluate("({prepared: glassReport.prepared, button: document.getElementById('start').textContent})")
    check(loaded["prepared"] and loaded["button"] == "Click to start",
          "%s: the program prepared before the click %s" % (edition, loaded))
    for run in (1, 2):
        click_start(browser)
        wait_for(browser, "glassReport.state === 'running' && glassReport.shown >= 30",
                 "30 frames on the canvas (run %d)" % run)
        wait_for(browser, "glassReport.soundChunks > 0 || glassReport.soundBlocked", "sound to be queued")
        report = browser.evaluate("glassReport")
        # The sound after the click is mixed a buffer at a time between the
        # frames, never seconds of it at once. (How long the page's tasks
        # take is for measure.py: on a busy machine any task may take long;
        # they are shown here, not judged.)
        tasks = browser.evaluate("glassLongTasks.filter(([start, length]) => start + length > glassReport.clickAt"
                                 " && start < glassReport.tenthFrameAt).map(([, length]) => length)")
        check(report["mostMixedFilling"] <= 6 and (report["soundChunks"] > 0 or report["soundBlocked"]),
              "%s: run %d fills its sound queue half a second at most a task (%d mixer buffers; tasks over 50 ms"
              " from the click to the tenth frame: %s)" % (edition, run, report["mostMixedFilling"], tasks or "none"))
        # The panes move between paints, but only the paints draw: every
        # frame drawn but the first (drawn before any paint) is shown.
        check(report["drawn"] - report["shown"] <= 1 and report["passes"] > report["drawn"],
              "%s: run %d draws only frames that are shown (%d drawn, %d shown, %d moves of the panes between)" % (
                  edition, run, report["drawn"], report["shown"], report["passes"] - report["drawn"]))
        check(report["firstFrameMs"] is not None, "%s: run %d shows frames, the first %.0f ms after the click%s" % (
            edition, run, report["firstFrameMs"] or -1, ", sound blocked" if report["soundBlocked"] else
            ", %d buffers of sound queued" % report["soundChunks"]))
        escape(browser)
        wait_for(browser, "glassReport.state === 'ended'", "Escape to end the show")
        report = browser.evaluate("({status: glassReport.exitStatus, runs: glassReport.runs,"
                                  " button: document.getElementById('start').textContent,"
                                  " focus: document.activeElement && document.activeElement.id,"
                                  " ring: document.activeElement.matches(':focus-visible') &&"
                                  " getComputedStyle(document.activeElement).outlineWidth,"
                                  " overlay: getComputedStyle(document.getElementById('overlay')).display})")
        check(report["status"] == 0 and report["runs"] == run and report["overlay"] != "none"
              and report["button"] == "Click to start again" and report["focus"] == "start"
              and report["ring"] == "3px",
              "%s: Escape ends run %d, the overlay offers to start again, the focus on its button, ringed %s" % (
                  edition, run, report))
    errors = console_problems(browser.events())
    check(not errors and not QuietHandler.failed_requests,
          "%s: no console errors, warnings or failed loads %s %s" % (edition, errors[:3], QuietHandler.failed_requests[:3]))


HIDE = ("Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});"
        "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});"
        "document.dispatchEvent(new Event('visibilitychange'));")
SHOW = ("delete document.hidden; delete document.visibilityState;"
        "document.dispatchEvent(new Event('visibilitychange'));")


def run_clock(browser, ms, step_ms=3, hz=60):
    """Moves the page's hand-driven clock on by ms; returns what the page counted then."""
    browser.evaluate("glassTest.run(%d, %d, 1000 / %d)" % (ms, step_ms, hz))
    return browser.evaluate("({passes: glassReport.passes, steps: glassReport.steps, shown: glassReport.shown,"
                            " travel: glassReport.blueTravel,"
                            " clock: glassReport.clockMs, state: glassReport.state,"
                            " spinning: glassReport.spinning})")


def test_by_hand(browser, base):
    """The shipped page on a clock the test moves (?clock=manual): its paints
    come only when the test says, so nothing depends on how fast this machine is."""
    browser.events()
    browser.navigate(page_url(base, "site-en", "?clock=manual&autostart"))
    wait_for(browser, "window.glassReport && glassReport.state === 'running' && glassReport.passes > 0",
             "the show on the hand-driven clock")
    # The panes step once every 11 ms of the show's clock (90.9 a second)
    # whatever the paint rate, and the page runs a pass for each paint and a
    # move for each step, not more.
    for hz, step_ms in ((60, 3), (30, 1), (144, 2)):
        before = run_clock(browser, 0)
        after = run_clock(browser, 1100, step_ms, hz)
        steps, passes = after["steps"] - before["steps"], after["passes"] - before["passes"]
        travel = after["travel"] - before["travel"]
        # Between the last paints before and after: the show's clock as they read it.
        expected = (after["clock"] - before["clock"]) / 11
        # The blue pane's own travel, a pixel a step, and the page's count of steps.
        check(abs(travel - expected) <= 1.5 and abs(steps - expected) <= 1.5 and passes <= steps + hz * 1.1 + 2
              and not after["spinning"],
              "panes at %d paints a second, the clock moved %d ms at a time: the blue pane moved %d px and the page"
              " counted %d steps in %.0f ms of show (expected %.1f), %d passes and moves%s" % (
                  hz, step_ms, travel, steps, after["clock"] - before["clock"], expected, passes,
                                                ", passes without end at one moment" if after["spinning"] else ""))
    # Keys with Ctrl, Alt or Meta are the browser's: the show goes on, and
    # Ctrl+F does not touch full screen.
    toggles = browser.evaluate("glassReport.fullScreenToggles")
    for modifiers, name in ((2, "Ctrl"), (1, "Alt"), (4, "Meta")):
        browser.key_event("keyDown", "Escape", "Escape", 27, modifiers)
        browser.key_event("keyUp", "Escape", "Escape", 27, modifiers)
        browser.key_event("keyDown", "f", "KeyF", 70, modifiers)
        browser.key_event("keyUp", "f", "KeyF", 70, modifiers)
    after = run_clock(browser, 100)
    check(after["state"] == "running" and browser.evaluate("glassReport.fullScreenToggles") == toggles,
          "Ctrl, Alt and Meta with Escape or F go to the browser: the show runs on %s" % after)
    # A hidden tab: no passes at all, the clock going on; shown again, the
    # next pass is where the clock is.
    browser.evaluate(HIDE)
    before = run_clock(browser, 0)
    hidden = run_clock(browser, 2000)
    browser.evaluate(SHOW)
    shown = run_clock(browser, 20)
    check(hidden["passes"] == before["passes"] and shown["passes"] > hidden["passes"]
          and shown["clock"] >= before["clock"] + 2000,
          "hidden for 2 s of show: %d passes, then shown again at %.0f ms (hidden at %.0f ms)" % (
              hidden["passes"] - before["passes"], shown["clock"], before["clock"]))
    # Escape acts when pressed, as natively, not when released.
    browser.key_event("keyUp", "Escape", "Escape", 27)
    released = run_clock(browser, 100)
    browser.key_event("keyDown", "Escape", "Escape", 27)
    pressed = run_clock(browser, 100)
    browser.key_event("keyUp", "Escape", "Escape", 27)
    check(released["state"] == "running" and pressed["state"] == "ended",
          "Escape released alone leaves the show %s; pressed, it ends it (%s)" % (released["state"],
                                                                                  pressed["state"]))
    # A restart begins at the show's start, its clock running from 0.
    wait_for(browser, "glassReport.prepared", "the program to be prepared again")
    click_start(browser)
    wait_for(browser, "glassReport.state === 'running' && glassReport.passes > 0", "the second run")
    first = browser.evaluate("glassReport.firstPassClockMs")
    later = run_clock(browser, 1000)
    check(first == 0 and 990 <= later["clock"] <= 1000,
          "the second run starts at tick %s and reads %.0f ms 1 s of show later" % (first, later["clock"]))
    # On a touch screen a tap brings two buttons: full screen (through the
    # prefixed call where the other is missing) and the end of the show.
    browser.evaluate("Element.prototype.requestFullscreen = undefined; window.prefixedCalls = 0;"
                     "Element.prototype.webkitRequestFullscreen = function () { window.prefixedCalls += 1; };")
    box = browser.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                           " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    browser.click(box[0], box[1])
    buttons = browser.evaluate("['end', 'full'].map((id) => { const r = document.getElementById(id)"
                               ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2,"
                               " getComputedStyle(document.getElementById('controls')).display]; })")
    check(all(b[2] != "none" for b in buttons), "a tap during the show brings its buttons %s" % buttons)
    browser.click(buttons[1][0], buttons[1][1])
    check(browser.evaluate("window.prefixedCalls") == 1, "the full-screen button takes the prefixed call")
    browser.click(buttons[0][0], buttons[0][1])
    ended = run_clock(browser, 100)
    check(ended["state"] == "ended", "the end button ends the show (%s)" % ended["state"])
    errors = console_problems(browser.events())
    check(not errors, "no console errors or warnings on the hand-driven clock %s" % errors[:3])


# Every WebAssembly instance the page makes, held weakly: how many a page
# still holds after a full collection.
COUNT_INSTANCES = """window.glassInstances = [];
(() => {
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (...args) {
    return instantiate.apply(this, args).then((made) => {
      glassInstances.push(new WeakRef(made instanceof WebAssembly.Instance ? made : made.instance));
      return made;
    });
  };
})();"""


def live_instances(browser):
    browser.send("HeapProfiler.collectGarbage")
    return browser.evaluate("glassInstances.filter((held) => held.deref() !== undefined).length")


def renderer_kb(browser):
    """The memory of chromium's page processes (their proportional set size), in kB."""
    children = {}
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/stat" % pid) as file:
                    parent = int(file.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(pid))
            except (OSError, IndexError, ValueError):
                pass
    total, todo = 0, [browser.process.pid]
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as file:
                if b"--type=renderer" not in file.read():
                    continue
            with open("/proc/%d/smaps_rollup" % pid) as file:
                total += sum(int(line.split()[1]) for line in file if line.startswith("Pss:"))
        except OSError:
            pass
    return total


def test_restarts(browser, base, warm_up=4, runs=10):
    """Ten restarts in a row let each finished program go: one live program
    (the one prepared for the next click) and the page's memory as after the
    first of them. (Caught: the next program prepared inside the old one's
    exit, whose stack its start-up kept, and with it every program before:
    about 10 MB a restart.) The first few runs are a warm-up, not counted:
    chromium's processes grow by some 20 MB over them once (the program's
    code optimised as it runs hot, caches filled) and then stay flat."""
    browser.events()
    added = browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_INSTANCES})
    browser.navigate(page_url(base, "site-en"))
    browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
    wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page to load")
    figures = {}
    for run in range(1, warm_up + runs + 1):
        click_start(browser)
        wait_for(browser, "glassReport.state === 'running' && glassReport.runs === %d && glassReport.shown >= 5"
                 % run, "run %d to show frames" % run)
        escape(browser)
        wait_for(browser, "glassReport.state === 'ended' && glassReport.prepared", "run %d to end" % run)
        if run in (warm_up, warm_up + runs):
            figures[run] = (live_instances(browser), renderer_kb(browser))
    first, last = figures[warm_up], figures[warm_up + runs]
    grown = (last[1] - first[1]) / 1000
    check(last[0] == 1 and first[0] == 1 and abs(grown) <= 5,
          "%d restarts after %d runs to warm up: %d live program(s) after them (%d before), the page's processes"
          " %.1f MB, %+.1f MB" % (runs, warm_up, last[0], first[0], last[1] / 1000, grown))
    browser.events()


# Wraps the page's Web Audio queue: every buffer's start time, length and
# samples, as the page hands them to the browser; and no timer repeats, as in
# a hidden tab whose timers a browser holds back for a minute or more.
RECORD_SOUND = """
window.glassQueued = {starts: [], lengths: [], samples: []};
(() => {
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when, ...rest) {
    const queued = window.glassQueued;
    const left = this.buffer.getChannelData(0), right = this.buffer.getChannelData(1);
    const pcm = new Int16Array(left.length * 2);
    for (let i = 0; i < left.length; i += 1) {
      pcm[2 * i] = Math.round(left[i] * 32768);
      pcm[2 * i + 1] = Math.round(right[i] * 32768);
    }
    queued.context = this.context;
    queued.starts.push(when);
    queued.lengths.push(left.length);
    queued.samples.push(pcm);
    return start.call(this, when, ...rest);
  };
  window.setInterval = () => 0;
})();
"""
# The joins between buffers that are not sample-exact, and the per-second
# SHA-1 of the samples queued, from the first, over whole seconds.
QUEUED_JOINS = """(() => { const q = glassQueued; let gaps = 0;
  for (let i = 1; i < q.starts.length; i += 1) {
    if (Math.abs(q.starts[i] - q.starts[i - 1] - q.lengths[i - 1] / 22050) > 1e-6) gaps += 1; }
  const last = q.starts.length - 1;
  return {buffers: q.starts.length, gaps, samples: q.lengths.reduce((a, b) => a + b, 0),
          ahead: last < 0 ? 0 : q.starts[last] + q.lengths[last] / 22050 - q.context.currentTime}; })()"""
QUEUED_HASHES = """(async () => { const q = glassQueued; const total = q.lengths.reduce((a, b) => a + b, 0);
  const all = new Int16Array(total * 2); let at = 0;
  for (const pcm of q.samples) { all.set(pcm, at); at += pcm.length; }
  const second = 22050 * 4, bytes = new Uint8Array(all.buffer), out = [];
  for (let from = 0; from + second <= bytes.length; from += second) {
    const d = await crypto.subtle.digest("SHA-1", bytes.slice(from, from + second));
    out.push(Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, "0")).join("")); }
  return out; })()"""
# Where the music is at the audio clock's moment of the page's last pass, by
# the buffers queued, against where the page's clock put it then.
MUSIC_AT_PASS = """(() => { const q = glassQueued, t = glassReport.passContextTime; let offset = 0;
  for (let i = 0; i < q.starts.length; i += 1) {
    const end = q.starts[i] + q.lengths[i] / 22050;
    if (t !== null && t >= q.starts[i] && t < end)
      return {music: (offset + (t - q.starts[i]) * 22050) / 22.05, clock: glassReport.audioMs,
              underruns: glassReport.underruns};
    offset += q.lengths[i]; }
  return null; })()"""


def test_sound_fed(browser, base, native, hidden_s=20, held_s=3):
    """The sound queue is refilled by the sound itself: in a hidden tab of a
    muted browser with no timer ever repeating, it never runs dry, every buffer
    starts the moment the one before it ends, and the samples queued from the
    first are the capture's --wav. Then the page's thread held longer than
    the queue lasts: the music resumes where it stopped and the show's clock
    with it, by the gap. (20 s hidden stand for any time: with no timer, only
    the buffers' ends keep the queue fed; 10 times the 2 s it holds.)"""
    added = browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_SOUND})
    try:
        browser.events()
        browser.navigate(page_url(base, "site-en"))
        wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page to load")
        click_start(browser)
        wait_for(browser, "glassReport.state === 'running' && glassQueued.starts.length > 5", "sound to be queued")
        browser.evaluate(HIDE)
        before = browser.evaluate("glassReport.passes")
        time.sleep(hidden_s)
        joins = browser.evaluate(QUEUED_JOINS)
        after = browser.evaluate("({passes: glassReport.passes, underruns: glassReport.underruns})")
        check(after["underruns"] == 0 and joins["gaps"] == 0 and joins["samples"] >= hidden_s * MIX_RATE
              and joins["ahead"] >= 1 and after["passes"] - before <= 1,
              "hidden %d s with no timer repeating: %d underruns, %d buffers queued (%.1f s of sound, %.2f s"
              " ahead at the end), every one starting as the one before ends (%d gaps), %d passes while hidden" % (
                  hidden_s, after["underruns"], joins["buffers"], joins["samples"] / MIX_RATE, joins["ahead"],
                  joins["gaps"], after["passes"] - before))
        page_mix = browser.evaluate(QUEUED_HASHES)
        native_mix = capture_mix_hashes(native, "en", len(page_mix) * MIX_RATE)
        check(page_mix and page_mix == native_mix[:len(page_mix)],
              "the %d s of sound queued from the first sample equal the capture's, byte for byte%s" % (
                  len(page_mix), "" if page_mix == native_mix[:len(page_mix)] else " (differing seconds: %s)"
                  % [k for k in range(len(page_mix)) if k >= len(native_mix) or page_mix[k] != native_mix[k]][:5]))
        browser.evaluate(SHOW)
        # Held a little less than the queue lasts: no underrun, and the queue
        # then reaches further, coming back to 2 s once the page keeps up.
        wait_for(browser, "glassReport.leadTargetMs === 2000 && glassReport.leadMs >= 1700",
                 "the queue 2 s ahead in the shown tab")
        browser.evaluate("(() => { const t = performance.now(); while (performance.now() - t < 1200); })()")
        grown = wait_or_fail(browser, "glassReport.leadTargetMs >= 4000 && glassReport.leadTargetMs",
                             "the lead to grow after the page fell behind", limit=60)
        back = wait_or_fail(browser, "glassReport.leadTargetMs === 2000", "the lead to shrink back", limit=120)
        check(bool(grown and back) and browser.evaluate("glassReport.underruns") == 0,
              "the thread held 1.2 s: no underrun, the queue then kept %s ms ahead, back to 2,000 ms once the page"
              " kept up" % grown)
        passes = browser.evaluate("glassReport.passes")
        held_ms = browser.evaluate("glassReport.leadMs") + held_s * 1000
        browser.evaluate("(() => { const t = performance.now(); while (performance.now() - t < %d); })()"
                         % held_ms)
        wait_for(browser, "glassReport.underruns >= 1 && glassReport.passes > %d" % (passes + 10),
                 "the show to go on after the thread was held")
        at = wait_for(browser, MUSIC_AT_PASS, "a pass while a buffer plays")
        joins = browser.evaluate(QUEUED_JOINS)
        check(abs(at["music"] - at["clock"]) <= 25 and joins["gaps"] == at["underruns"],
              "the thread held %d s longer than the queue: %d underrun(s), the music resumes where it stopped (%d gap(s) between"
              " buffers) and the show's clock reads %.0f ms where the music is at %.0f ms" % (
                  held_s, at["underruns"], joins["gaps"], at["clock"], at["music"]))
        escape(browser)
        wait_for(browser, "glassReport.state === 'ended'", "Escape to end the show")
    finally:
        browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
    browser.events()


# Right after the task that queues the first buffer of the show's sound: how
# far ahead the queue then reaches, and the page's thread held for 1.2 s, as
# the first frames hold it on a slow or busy machine (the program's code is
# still cold).
HOLD_AT_START = """
(() => {
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when, ...rest) {
    const context = this.context;
    if (window.glassFirstAhead === undefined) {
      window.glassFirstAhead = null;
      queueMicrotask(() => {
        const q = window.glassQueued, last = q.starts.length - 1;
        window.glassFirstAhead = q.starts[last] + q.lengths[last] / 22050 - context.currentTime;
        const t = performance.now();
        while (performance.now() - t < 1200);
      });
    }
    return start.call(this, when, ...rest);
  };
})();
"""


def test_sound_start(browser, base, held_s=5):
    """The music starts only with the lead it wants queued: the page's thread
    held 1.2 s right after its first buffer is queued, no underrun and no gap.
    (Caught: the first sample due 50 ms after half a second was mixed, which
    a second's hold at the start, as at 6x slowdown, outlasted.)"""
    added = [browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": script})["identifier"]
             for script in (RECORD_SOUND.replace("window.setInterval = () => 0;", ""), HOLD_AT_START)]
    try:
        browser.events()
        browser.navigate(page_url(base, "site-en"))
        wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page to load")
        click_start(browser)
        wait_for(browser, "typeof glassFirstAhead === 'number'", "the first buffer queued")
        wait_for(browser, "glassReport.state === 'running' && glassReport.clockMs > %d" % (held_s * 1000),
                 "%d s of show" % held_s)
        got = browser.evaluate("({ahead: glassFirstAhead, underruns: glassReport.underruns, gaps: (%s).gaps,"
                               " due: glassReport.musicDueMs})" % QUEUED_JOINS)
        check(got["ahead"] >= 1.9 and got["underruns"] == 0 and got["gaps"] == 0,
              "the music starts with %.2f s queued (%.0f ms after the click); the thread held 1.2 s then: %d"
              " underruns, %d gaps between buffers" % (
                  got["ahead"], got.get("due") or -1, got["underruns"], got["gaps"]))
        escape(browser)
        wait_for(browser, "glassReport.state === 'ended'", "Escape to end the show")
    finally:
        for identifier in added:
            browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})
    browser.events()


def busy_loops(count=4):
    """Processes that keep a core busy each, beside the browser."""
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]


def stop_all(processes):
    for process in processes:
        process.kill()
        process.wait()


def test_background(browser, base, seconds=30):
    """A real background tab: the show playing, a second tab opened in front
    of it, four busy loops beside the browser and no timer repeating. The
    sound never runs dry and the queue reaches further ahead while hidden
    (nobody sees the picture, and the browser holds back a background tab's
    work); shown again, it comes back to its least."""
    added = browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_SOUND})
    other = None
    loops = []
    try:
        browser.events()
        browser.navigate(page_url(base, "site-en"))
        wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page to load")
        click_start(browser)
        wait_for(browser, "glassReport.state === 'running' && glassQueued.starts.length > 5", "sound to be queued")
        other = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        browser.send("Target.activateTarget", {"targetId": other}, session=False)
        if not wait_or_fail(browser, "document.visibilityState === 'hidden'", "the tab to go to the background",
                            limit=60):
            return
        before = browser.evaluate("[glassReport.underruns, (%s).gaps]" % QUEUED_JOINS)
        loops = busy_loops()
        furthest, started = 0, time.time()
        while time.time() - started < seconds:
            time.sleep(0.5)
            furthest = max(furthest, browser.evaluate(QUEUED_JOINS)["ahead"])
        stop_all(loops)
        loops = []
        got = browser.evaluate("({underruns: glassReport.underruns, least: glassReport.minLeadMs,"
                               " target: glassReport.maxLeadTargetMs})")
        joins = browser.evaluate(QUEUED_JOINS)
        underruns, gaps = got["underruns"] - before[0], joins["gaps"] - before[1]
        check(underruns == 0 and gaps == 0 and furthest >= 4,
              "a background tab %d s beside four busy loops: %d underruns, %d gaps, the queue up to %.1f s ahead"
              " (kept for %s ms)" % (seconds, underruns, gaps, furthest, got["target"]))
        browser.send("Target.closeTarget", {"targetId": other}, session=False)
        other = None
        wait_for(browser, "document.visibilityState === 'visible'", "the tab in front again", limit=60)
        back = wait_or_fail(browser, "glassReport.leadTargetMs === 2000 && (%s).ahead < 3 && (%s).ahead" % (
            QUEUED_JOINS, QUEUED_JOINS), "the queue to come back to its least lead", limit=120)
        check(bool(back), "shown again, the queue comes back to 2 s ahead (%s s)" % back)
        escape(browser)
        wait_for(browser, "glassReport.state === 'ended'", "Escape to end the show")
    finally:
        stop_all(loops)
        if other:
            browser.send("Target.closeTarget", {"targetId": other}, session=False)
        browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
    browser.events()


def test_hidden_shown(browser, base):
    """Paints from the page's own timer (?hz, as measure.py runs it): hidden,
    the show makes no passes; shown again, it goes on. (Caught: the return to
    a shown tab ignored, the show frozen.)"""
    browser.events()
    browser.navigate(page_url(base, "site-en", "?hz=60&autostart"))
    wait_for(browser, "window.glassReport && glassReport.state === 'running' && glassReport.passes > 10",
             "the show at 60 paints a second")
    browser.evaluate(HIDE)
    time.sleep(0.5)
    hidden = browser.evaluate("glassReport.passes")
    time.sleep(1)
    still = browser.evaluate("glassReport.passes")
    browser.evaluate(SHOW)
    wait_for(browser, "glassReport.passes > %d" % (still + 10), "passes after the tab is shown again", limit=120)
    check(still == hidden, "under ?hz a hidden tab makes no passes (%d in 1 s) and the show goes on when shown"
          % (still - hidden))
    escape(browser)
    wait_for(browser, "glassReport.state === 'ended'", "Escape to end the show")
    browser.events()


# A 5-6-5 picture with an edge between every two pixels: red on blue and
# every other mixture, from a fixed pseudo-random sequence.
SCALED_PATTERN = """(() => {
  const W = 800, H = 600, pattern = new Uint16Array(W * H);
  let seed = 12345;
  for (let i = 0; i < pattern.length; i += 1) { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    pattern[i] = seed >>> 16; }
  glassScreen.show565(pattern);
  const rgb = glassScreen.readRgb(), canvas = document.getElementById("screen");
  const w = canvas.width, h = canvas.height, sx = w / W, sy = h / H;
  const widen = (v, max) => Math.floor((v * 255 + Math.floor(max / 2)) / max);
  const channel = (p, k) => (k === 0 ? widen(p >> 11, 31) : k === 1 ? widen((p >> 5) & 63, 63) : widen(p & 31, 31));
  // Each canvas pixel: the screen pixels under it, weighted by how much of it each covers.
  const cover = (x, s, n) => { const a = x / s, b = (x + 1) / s, j = Math.min(Math.floor(a), n - 1);
    const k = Math.min(Math.ceil(b) - 1, n - 1);
    return j === k ? [[j, 1]] : [[j, (j + 1 - a) * s], [k, (b - k) * s]]; };
  const columns = [], rows = [];
  for (let x = 0; x < w; x += 1) columns.push(cover(x, sx, W));
  for (let y = 0; y < h; y += 1) rows.push(cover(y, sy, H));
  let worst = 0, where = null;
  for (let y = 0; y < h; y += 1) for (let x = 0; x < w; x += 1) for (let c = 0; c < 3; c += 1) {
    let want = 0;
    for (const [j, wy] of rows[y]) for (const [i, wx] of columns[x]) want += wx * wy * channel(pattern[j * W + i], c);
    const off = Math.abs(rgb[(y * w + x) * 3 + c] - want);
    if (off > worst) { worst = off; where = [x, y, c, rgb[(y * w + x) * 3 + c], want]; } }
  const box = canvas.getBoundingClientRect();
  return {canvas: [w, h], css: [box.width, box.height], worst, where};
})()"""


def test_webgl_scaling(browser, base):
    """The WebGL road's picture at a whole and a fractional scale, at device
    pixel ratios 1 and 2: the canvas has the device pixels it covers and is
    laid out at that size in CSS pixels; at a whole scale every canvas pixel
    is exactly its screen pixel, at any other each is the screen pixels under
    it weighted by how much of it each covers (one blended pixel where two
    meet). (Caught: the two filters swapped; the CSS size ignoring the ratio.)"""
    cases = [
        # name, window, ratio, the canvas's device pixels, the largest error allowed
        ("scale 2 at ratio 2", 800, 600, 2, [1600, 1200], 0),
        ("scale 3 at ratio 1", 2400, 1800, 1, [2400, 1800], 0),
        ("scale 1.8 at ratio 1", 1920, 1080, 1, [1440, 1080], 2),
        ("scale 1.25 at ratio 2", 500, 375, 2, [1000, 750], 2),
    ]
    for name, width, height, ratio, canvas_size, tolerance in cases:
        window_size(browser, width, height, ratio)
        try:
            browser.navigate(page_url(base, "site-en", "?screen=webgl"))
            wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page at " + name)
            got = browser.evaluate(SCALED_PATTERN)
            check(got["canvas"] == canvas_size and got["css"] == [canvas_size[0] / ratio, canvas_size[1] / ratio]
                  and got["worst"] <= tolerance,
                  "WebGL %s: canvas %s device pixels laid out at %s CSS pixels, each pixel at most %.2f from the"
                  " screen pixels it covers (allowed %d)%s" % (
                      name, got["canvas"], got["css"], got["worst"], tolerance,
                      "" if got["worst"] <= tolerance else " (x, y, channel, got, wanted: %s)" % got["where"]))
        finally:
            browser.send("Emulation.clearDeviceMetricsOverride")
    browser.events()


# A browser that says it decodes video on a GPU.
GPU_SIGN = ("navigator.mediaCapabilities.decodingInfo = () =>"
            " Promise.resolve({supported: true, smooth: true, powerEfficient: true});")


def test_false_gpu_sign(browser, base):
    """A browser that shows a sign of a GPU but draws WebGL on the processor
    all the same: the page tries WebGL, finds the processor drawing it, and
    takes the 2D road. (Caught: software WebGL taken.)"""
    browser.events()
    added = browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": GPU_SIGN})
    try:
        browser.navigate(page_url(base, "site-en"))
        wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page with a sign of a GPU")
    finally:
        browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
    screen = browser.evaluate("glassReport.screen")
    problems = console_problems(browser.events())
    check(screen.get("gpuSign") is True and screen["road"] == "2d" and not problems,
          "with a sign of a GPU but WebGL drawn by the processor, the page takes the 2D road %s %s" % (
              screen, problems[:3]))


def test_turn_hint(browser, base):
    """The hint to turn the device shows on a phone held upright, not in a
    narrow desktop window with a mouse."""
    cases = [("a 600 x 900 desktop window", 600, 900, False, "none"),
             ("a phone held upright", 390, 844, True, "block")]
    for name, width, height, touch, display in cases:
        window_size(browser, width, height, 3 if touch else 1, touch)
        browser.send("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5 if touch else 1})
        try:
            browser.navigate(page_url(base, "site-en"))
            wait_for(browser, "window.glassReport", "the page in " + name)
            got = browser.evaluate("getComputedStyle(document.getElementById('turn')).display")
            check(got == display, "in %s the hint to turn the device is %s (%s)" % (
                name, "shown" if display != "none" else "hidden", got))
        finally:
            browser.send("Emulation.setTouchEmulationEnabled", {"enabled": False})
            browser.send("Emulation.clearDeviceMetricsOverride")
    browser.events()


def test_licences(browser, base, web_build):
    """The page's "Licences" link opens the list of what the page compiles in
    and under which licences, a file of the page's own folder."""
    browser.navigate(page_url(base, "site-en"))
    wait_for(browser, "window.glassReport", "the page")
    link = browser.evaluate("(() => { const a = document.getElementById('licences');"
                            " return a && [a.textContent, a.href]; })()")
    check(link and link[0] == "Licences" and link[1] == page_url(base, "site-en").replace("index.html", "LICENSES.txt"),
          "the page has a \"Licences\" link to LICENSES.txt beside it %s" % link)
    path = os.path.join(web_build, "site-en", "LICENSES.txt")
    if os.path.exists(path):
        got = browser.evaluate("fetch(document.getElementById('licences').href).then((r) => r.ok && r.text())")
        check(bool(got) and "licen" in got.lower(), "the link opens the list of licences (%d characters)"
              % len(got or ""))
    else:
        print("      (no LICENSES.txt in the page's folder yet: the link's target not checked)", flush=True)
    browser.events()


# The canvas (the 2D road's, 800 x 600) as RGB24, hashed, and the show's clock at its last pass.
CANVAS_HASH = """(async () => { const c = document.getElementById("screen"), copy = document.createElement("canvas");
  copy.width = c.width;
  copy.height = c.height;
  const context = copy.getContext("2d", {willReadFrequently: true});
  context.imageSmoothingEnabled = false;
  context.drawImage(c, 0, 0);
  const rgba = context.getImageData(0, 0, c.width, c.height).data;
  const rgb = new Uint8Array(c.width * c.height * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) { rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2]; }
  const d = await crypto.subtle.digest("SHA-1", rgb);
  return {clock: glassReport.clockMs, hash: Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, "0"))
    .join("")}; })()"""


def canvas_each_second(driver, base, seconds):
    """The English page on the hand-driven clock, started by a click: its canvas after each of the first seconds."""
    driver.navigate(page_url(base, "site-en", "?clock=manual&screen=2d"))
    wait_for(driver, "window.glassReport && glassReport.state === 'ready'", "the page to load")
    click_start(driver)
    wait_for(driver, "glassReport.state === 'running' && glassReport.passes > 0", "the click to start the show")
    got = []
    for _ in range(seconds):
        driver.evaluate("glassTest.run(1000, 1, 1000)")
        got.append(driver.evaluate(CANVAS_HASH))
    return got


def test_firefox(browser, base, native, seconds=3):
    """Firefox (Debian's firefox-esr, headless, through WebDriver BiDi): the
    English page loads, a click starts it, nothing is logged as an error or a
    warning, and at the hand-driven clock's ticks its canvas is chromium's and
    the capture's frame at the same tick."""
    from bidi import Firefox, console_problems as firefox_problems
    native_hashes = capture_hashes(native, "en", seconds + 1, fps=1, panes="live")
    wanted = [{"clock": 1000 * k, "hash": native_hashes[k]} for k in range(1, seconds + 1)]
    browser.events()
    chromium = canvas_each_second(browser, base, seconds)
    escape(browser)
    problems = console_problems(browser.events())
    check(chromium == wanted and not problems, "chromium: the canvas each second of the hand-driven clock is the"
          " capture's frame at that tick%s %s" % ("" if chromium == wanted else " (%s)" % chromium, problems[:3]))
    started = time.time()
    try:
        firefox = Firefox()
    except (OSError, RuntimeError) as error:
        check(False, "Firefox starts headless with WebDriver BiDi (%s)" % error)
        return
    try:
        version = firefox.version
        got = canvas_each_second(firefox, base, seconds)
        problems = firefox_problems(firefox.events())
        # Its sound: played where the machine has a device, and where it has
        # none (as here, most likely) said so, never blamed on the browser.
        firefox.navigate(page_url(base, "site-en"))
        wait_for(firefox, "window.glassReport && glassReport.state === 'ready'", "the page in Firefox")
        click_start(firefox)
        sound = wait_or_fail(firefox, "glassReport.clockMs >= 2000 && ({cause: glassReport.soundCause, chunks:"
                             " glassReport.soundChunks, note: document.getElementById('note').textContent})",
                             "the show to play in Firefox", limit=120)
    finally:
        firefox.close()
    check(bool(sound) and (sound["cause"] == "device" or sound["cause"] is None and sound["chunks"] > 0),
          "Firefox %s: the show plays its sound, or says no sound device answers %s" % (version, sound))
    check(got == wanted and not problems,
          "Firefox %s: the page loads, a click starts it, no console errors or warnings, and its canvas each second"
          " of the hand-driven clock is the capture's frame at that tick and chromium's%s %s (%.0f s)" % (
              version, "" if got == wanted else " (%s)" % got, problems[:3], time.time() - started))


def test_screenshots(browser, base, web_build):
    """The shipped page on the WebGL road at sizes that are not whole multiples:
    the canvas has the device pixels it covers (the browser scales nothing),
    and a screenshot of each, 12 s into the show, goes to WEB_BUILD/screenshots/."""
    folder = os.path.join(web_build, "screenshots")
    os.makedirs(folder, exist_ok=True)
    sizes = [
        ("1080p", 1920, 1080, 1, False, [1440, 1080]),  # 1.8 times
        ("phone", 844, 390, 3, True, [1560, 1170]),  # a phone held sideways, 1.95 times
    ]
    for name, width, height, ratio, mobile, canvas_size in sizes:
        window_size(browser, width, height, ratio, mobile)
        try:
            browser.navigate(page_url(base, "site-en", "?screen=webgl"))
            wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page at " + name)
            click_start(browser)
            wait_for(browser, "glassReport.state === 'running' && glassReport.clockMs >= 12000",
                     "12 s of show at " + name)
            got = browser.evaluate("(() => { const c = document.getElementById('screen');"
                                   " return [c.width, c.height, glassReport.screen.road]; })()")
            check(got == canvas_size + ["webgl"], "%s: the canvas has the %d x %d device pixels it covers, %s" % (
                name, canvas_size[0], canvas_size[1], got))
            shot = browser.send("Page.captureScreenshot", {"format": "png"})
            path = os.path.join(folder, "page-%s.png" % name)
            with open(path, "wb") as file:
                file.write(base64.b64decode(shot["data"]))
            print("      screenshot: " + path, flush=True)
            escape(browser)
            wait_for(browser, "glassReport.state === 'ended'", "Escape at " + name)
        finally:
            browser.send("Emulation.clearDeviceMetricsOverride")
    browser.events()


def test_bad_files(browser, web_build):
    """A file taken away or damaged: one line on the page naming it, before the
    click, and "Try again" fetches everything again."""
    cases = [
        ("res/glass2.dat.gz", "missing", "Image load error!  File: res/glass2.dat"),
        ("res/glass.dat.gz", "corrupt", "Image load error!  File: res/glass.dat"),
        ("res/texts.dat.gz", "corrupt", "Text load error! File: res/texts.dat"),
        ("res/texts.dat.gz", "missing", "Text load error! File: res/texts.dat"),
        ("res/zak.dat.gz", "corrupt", "Music load error! File: res/zak.dat"),
        ("res/zak.dat.gz", "missing", "Music load error! File: res/zak.dat"),
        ("glass_show.wasm.gz", "missing", "Missing or damaged file: glass_show.wasm.gz"),
        ("glass_show.wasm.gz", "corrupt", "Missing or damaged file: glass_show.wasm.gz"),
        ("glass_show.js.gz", "missing", "Missing or damaged file: glass_show.js.gz"),
        ("glass_show.js.gz", "corrupt", "Missing or damaged file: glass_show.js.gz"),
        ("page.js.gz", "missing", "Missing or damaged file: page.js.gz"),
        ("page.js.gz", "corrupt", "Missing or damaged file: page.js.gz"),
    ]
    for name, damage, expected in cases:
        folder = tempfile.mkdtemp(prefix="glass-web-bad-")
        try:
            site = os.path.join(folder, "site")
            shutil.copytree(os.path.join(web_build, "site-en"), site)
            path = os.path.join(site, name)
            kept = path + ".kept"
            shutil.copyfile(path, kept)
            if damage == "missing":
                os.remove(path)
            else:
                with open(path, "r+b") as file:
                    size = os.path.getsize(path)
                    file.truncate(size // 2)
            server, base = serve(folder)
            try:
                browser.navigate(page_url(base, "site"))
                wait_for(browser, "window.glassReport && ['ready', 'failed'].includes(glassReport.state)",
                         "the page with %s %s" % (damage, name))
                report = browser.evaluate("({state: glassReport.state, runs: glassReport.runs,"
                                          " text: document.getElementById('message').textContent,"
                                          " button: document.getElementById('start').textContent})")
                check(report["state"] == "failed" and report["runs"] == 0 and report["text"] == expected
                      and report["button"] == "Try again",
                      "%s %s: before the click the page says %r and offers to try again %s" % (
                          damage, name, report["text"], report))
                os.replace(kept, path)
                # Without its own scripts the page can only load itself again: until
                # the old document is gone, its report would pass for the new one's.
                browser.evaluate("window.glassOldPage = true")
                click_start(browser)
                if name == "page.js.gz":
                    wait_for(browser, "!window.glassOldPage", "the page to reload after %s %s" % (damage, name))
                wait_for(browser, "window.glassReport && ['ready', 'failed'].includes(glassReport.state) &&"
                         " glassReport.loadedBytes === glassReport.totalBytes",
                         "the page to load again after %s %s" % (damage, name))
                report = browser.evaluate("({state: glassReport.state, text: document.getElementById('message')"
                                          ".textContent, focus: document.activeElement.id})")
                check(report["state"] == "ready" and report["text"] == "" and report["focus"] == "start",
                      "%s %s put back: \"Try again\" loads the page, the focus back on its button %s" % (
                          damage, name, report))
            finally:
                server.shutdown()
                server.server_close()
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    browser.events()


STRICT_CSP = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"


def wait_or_fail(browser, expression, what, limit):
    """wait_for, but a page that never gets there is a failed check, not the end of the round."""
    try:
        return wait_for(browser, expression, what, limit)
    except RuntimeError as error:
        check(False, str(error))
        return None


def test_hosts(browser, web_build):
    """Ordinary hosts, each serving the page from a sub-path: one that marks
    the .gz files Content-Encoding gzip (the browser unpacks them on the way)
    and sends every file as application/octet-stream; one with a strict
    Content-Security-Policy (no inline script or style, no blob:, no eval).
    The page plays on both, its progress counting every byte. Where the
    policy forbids what the page needs, its line names the policy and what to
    allow, never a missing or damaged file."""
    cases = [
        # name, how the host serves, None where the page plays or the line it says
        ("Content-Encoding gzip on .gz files, every other file application/octet-stream",
         dict(gzip_encoding=True, mime="application/octet-stream"), None),
        ("a strict Content-Security-Policy", dict(extra_headers={"Content-Security-Policy": STRICT_CSP}), None),
        ("a policy without 'wasm-unsafe-eval'", dict(extra_headers={"Content-Security-Policy": "default-src 'self'"}),
         "The host's Content-Security-Policy forbids WebAssembly: add 'wasm-unsafe-eval' to script-src"),
        ("a policy that refuses the page's fetches",
         dict(extra_headers={"Content-Security-Policy": STRICT_CSP + "; connect-src 'none'"}),
         "The host's Content-Security-Policy (connect-src) refused page.js.gz"),
    ]
    for name, host, expected in cases:
        folder = tempfile.mkdtemp(prefix="glass-web-host-")
        site = os.path.join(web_build, "site-en")
        os.makedirs(os.path.join(folder, "games", "party"))
        os.symlink(site, os.path.join(folder, "games", "party", "zorv"))
        server, base = serve(folder, **host)
        browser.events()
        added = browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": BUTTON_TEXTS})
        try:
            browser.navigate(base + "games/party/zorv/")
            state = wait_or_fail(browser, "window.glassReport && ['ready', 'failed'].includes(glassReport.state)"
                                 " && glassReport.state", "the page on a host with " + name, limit=180)
            if not state:
                continue
            text = browser.evaluate("document.getElementById('message').textContent")
            if expected:
                check(state == "failed" and text.startswith(expected), "a host with %s: the page says %r" % (name, text))
                continue
            check(state == "ready" and not text and browser.evaluate(
                "getComputedStyle(document.getElementById('overlay')).position") == "absolute",
                  "a host with %s: the page is ready, styled, with no line (%s, %r)" % (name, state, text))
            check_progress(browser, site, "a host with " + name, plain="Security" in name)
            click_start(browser)
            played = wait_or_fail(browser, "glassReport.state === 'running' && glassReport.shown >= 30 &&"
                                  " glassReport.soundChunks > 0", "the show on a host with " + name, limit=120)
            check(bool(played), "a host with %s: the click starts the show, its frames and its sound" % name)
            escape(browser)
            wait_for(browser, "glassReport.state === 'ended'", "Escape on a host with " + name)
        finally:
            browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
            server.shutdown()
            server.server_close()
            shutil.rmtree(folder, ignore_errors=True)
    browser.events()


OFFLINE_COPIES = "caches.keys().then((keys) => keys.filter((key) => key.includes('/copy/')))"


def test_offline(browser, web_build):
    """After one visit the page plays with the server gone; a new release
    replaces the copies kept; a host that deletes sw.js turns it off."""
    folder = tempfile.mkdtemp(prefix="glass-web-offline-")
    site = os.path.join(folder, "copy")
    shutil.copytree(os.path.join(web_build, "site-en"), site)
    server, base = serve(folder)
    port = server.server_address[1]
    url = base + "copy/"
    browser.events()
    try:
        browser.navigate(url)
        wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page's first visit")
        kept = wait_or_fail(browser, "glassReport.offline === 'ready'", "the page's files kept", limit=120)
        server.shutdown()
        server.server_close()
        server = None
        browser.navigate(url)
        ready = wait_or_fail(browser, "window.glassReport && glassReport.state === 'ready'",
                             "the page with the server gone", limit=120)
        played = False
        if ready:
            click_start(browser)
            played = wait_or_fail(browser, "glassReport.state === 'running' && glassReport.shown >= 30",
                                  "the show with the server gone", limit=120)
            escape(browser)
            wait_for(browser, "glassReport.state === 'ended'", "Escape with the server gone")
        check(bool(kept and ready and played), "with the server gone, the page opened once loads and plays"
              " (files kept: %s, ready: %s, played: %s)" % (kept, ready, played))
        if not kept:
            return
        # A new release: another version in the page's edition and its worker.
        with open(os.path.join(site, "start.js"), encoding="utf-8") as file:
            start = file.read()
        start = start.replace('version: "', 'version: "next-', 1)
        with open(os.path.join(site, "start.js"), "w", encoding="utf-8") as file:
            file.write(start)
        with open(os.path.join(site, "sw.js"), encoding="utf-8") as file:
            worker = file.read()
        with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as file:
            file.write(worker.replace('const RELEASE = "', 'const RELEASE = "next-', 1))
        server, _ = serve(folder, port=port)
        browser.navigate(url)
        wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page after a new release")
        copies = wait_or_fail(browser, "(%s).then((keys) => keys.length === 1 && keys[0].includes(' next-') && keys)"
                              % OFFLINE_COPIES, "the new release's copies to replace the old", limit=120)
        browser.navigate(url)
        wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page of the new release")
        edition = browser.evaluate("document.getElementById('edition').textContent")
        check(bool(copies) and "version next-" in edition,
              "a new release replaces the files kept (%s) and the page shows it (%r)" % (copies, edition))
        # Turned off by the host: sw.js deleted.
        os.remove(os.path.join(site, "sw.js"))
        browser.navigate(url)
        wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page without sw.js")
        off = wait_or_fail(browser, "glassReport.offline === 'off' && navigator.serviceWorker.getRegistrations()"
                           ".then((all) => all.length === 0)", "the worker to go", limit=60)
        left = browser.evaluate(OFFLINE_COPIES)
        check(bool(off) and left == [], "with sw.js deleted by the host the page lets its worker and copies go %s"
              % left)
    finally:
        if server:
            server.shutdown()
            server.server_close()
        shutil.rmtree(folder, ignore_errors=True)
    browser.events()


def test_unwelcoming_browser(browser, base):
    """A browser without WebAssembly, and one that keeps the sound blocked after
    the click: a clear line on the page either way, never a blank canvas."""
    cases = [
        ("without WebAssembly", "delete window.WebAssembly;"),
        ("without DecompressionStream", "delete window.DecompressionStream;"),
        ("with the sound blocked",
         "Object.defineProperty(AudioContext.prototype, 'state', {get() { return 'suspended'; }});"
         "AudioContext.prototype.resume = function () {"
         " return Promise.reject(new DOMException('blocked', 'NotAllowedError')); };"),
        # Its time limit: a start that waited for an answer would hang.
        ("with a browser that never answers about sound",
         "Object.defineProperty(AudioContext.prototype, 'state', {get() { return 'suspended'; }});"
         "AudioContext.prototype.resume = function () { return new Promise(() => {}); };"),
        # No sound device, as two browsers show it: the context running but
        # its clock standing still; or a policy that allows sound here and a
        # context that stays suspended all the same (Firefox).
        ("with no sound device, the audio clock standing",
         "Object.defineProperty(BaseAudioContext.prototype, 'currentTime', {get() { return 0; }});"
         "AudioContext.prototype.getOutputTimestamp = () => ({contextTime: 0, performanceTime: 0});"),
        ("with no sound device, sound allowed but never resumed",
         "navigator.getAutoplayPolicy = () => 'allowed';"
         "Object.defineProperty(AudioContext.prototype, 'state', {get() { return 'suspended'; }});"
         "AudioContext.prototype.resume = function () { return new Promise(() => {}); };"),
    ]
    for name, script in cases:
        added = browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": script})
        try:
            browser.navigate(page_url(base, "site-en"))
            wait_for(browser, "window.glassReport && ['ready', 'failed'].includes(glassReport.state)",
                     "the page %s" % name)
            if name.startswith("without "):
                text = browser.evaluate("document.getElementById('message').textContent")
                check(browser.evaluate("glassReport.state") == "failed" and name[len("without "):] in text,
                      "%s: the page says %r" % (name, text))
                continue
            click_start(browser)
            wait_for(browser, "glassReport.state === 'running' && glassReport.shown >= 30",
                     "30 frames on the canvas %s" % name)
            device = "sound device" in name
            wait_for(browser, "glassReport.soundCause !== null", "the page to say why the show is silent %s" % name,
                     limit=60)
            # The show's clock must go on within the page's limit of waiting for an answer.
            deadline = time.time() + 60
            while time.time() < deadline and not browser.evaluate("glassReport.clockMs >= 1000"):
                time.sleep(0.2)
            report = browser.evaluate("({blocked: glassReport.soundBlocked, cause: glassReport.soundCause,"
                                      " clock: glassReport.clockMs, note: document.getElementById('note').textContent})")
            said = "No sound device" if device else "blocked the sound"
            check(report["blocked"] and said in report["note"] and report["cause"] == ("device" if device else "blocked")
                  and report["clock"] >= 1000,
                  "%s: the show plays silently and says why %s" % (name, report))
            escape(browser)
            wait_for(browser, "glassReport.state === 'ended'", "Escape to end the show %s" % name)
        finally:
            browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
    browser.events()


def test_file_url(browser, web_build):
    """Opened from the disk instead of a server: one line saying how to serve it."""
    browser.navigate("file://" + os.path.join(web_build, "site-en", "index.html"))
    wait_for(browser, "window.glassReport && glassReport.state === 'failed'", "the page opened as a file")
    text = browser.evaluate("document.getElementById('message').textContent")
    check("must be served" in text and "python3 -m http.server" in text, "opened as a file, the page says %r" % text)
    browser.events()


def loaded_files(site):
    """The files the page loads: every file its edition names (start.js, which
    its progress counts), of the two programs the larger; nothing else in the
    folder (the preview picture for chats, the licences, the unpacked copies
    for a host that forbids scripts made by the page) is fetched by the page."""
    import re
    with open(os.path.join(site, "start.js"), encoding="utf-8") as file:
        start = file.read()
    named = re.findall(r'"([^"]+)": \[\d+, \d+\]', start[:start.index("};")])
    # A browser fetches one of the two programs, with or without vectors: the larger counts.
    programs = [name for name in named if name in ONE_OF]
    if len(programs) == 2:
        named.remove(min(programs, key=lambda name: os.path.getsize(os.path.join(site, name))))
    return named


def test_size(web_build, edition):
    """Every file the page loads, as they lie and as a server compressing with
    gzip sends them; and all but index.html, its style and its first script
    gzip'ed, so a host that compresses nothing sends them as small."""
    import gzip
    site = os.path.join(web_build, "site-" + edition)
    raw = compressed = 0
    parts = {}
    names = loaded_files(site)
    sizes = {name: os.path.getsize(os.path.join(site, name)) for name in ONE_OF if name in names}
    if sizes:
        smaller = min(sizes, key=sizes.get)
        names = [name for name in names if not (len(sizes) > 1 and name == smaller)]
    for name in names:
        with open(os.path.join(site, name), "rb") as file:
            data = file.read()
        raw += len(data)
        compressed += min(len(data), len(gzip.compress(data, 9)))
        parts[name] = len(data)
    unpacked = [name for name in parts if name not in ("index.html", "show.css", "start.js") and not name.endswith(".gz")]
    check(not unpacked, "%s: every file the page loads but index.html, its style and start.js comes gzip'ed %s" % (
        edition, unpacked))
    check(raw <= MAX_RAW_BYTES and compressed <= MAX_GZIP_BYTES,
          "%s: the page's files come to %.0f kB as they lie (at most %d) and %.0f kB gzip'ed (at most %d): %s" % (
              edition, raw / 1000, MAX_RAW_BYTES // 1000, compressed / 1000, MAX_GZIP_BYTES // 1000,
              ", ".join("%s %.0f kB" % (k, v / 1000) for k, v in sorted(parts.items(), key=lambda kv: -kv[1]))))


PARTS = ["frames", "page", "screenshots", "scaling", "by-hand", "hidden", "restarts", "sound", "background", "turn",
         "licences", "bad-files", "hosts", "offline", "unwelcoming", "file-url", "firefox"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("web_build")
    parser.add_argument("native_build")
    parser.add_argument("--frames", type=int, default=1800)
    parser.add_argument("--editions", nargs="+", default=["en", "tr"])
    parser.add_argument("--only", nargs="+", default=[],
                        help="run only these parts (while working on one): " + ", ".join(PARTS))
    args = parser.parse_args()
    web_build, native = os.path.abspath(args.web_build), os.path.abspath(args.native_build)
    server, base = serve(web_build)
    browser = Browser()
    # The pages forced onto WebGL, which this machine draws on the processor,
    # in a browser of their own that opts in to that.
    software_webgl = []

    def webgl_browser():
        if not software_webgl:
            software_webgl.append(Browser(extra_args=SOFTWARE_WEBGL_ARGS))
            software_webgl[0].open_page()
        return software_webgl[0]

    wanted = set(args.only or PARTS)
    try:
        browser.open_page()
        for edition in args.editions:
            if "frames" in wanted:
                test_frames(webgl_browser(), base, native, edition, args.frames)
            if "page" in wanted:
                test_page(browser, base, web_build, edition)
                test_size(web_build, edition)
        for name, run in (("screenshots", lambda: test_screenshots(webgl_browser(), base, web_build)),
                          ("scaling", lambda: (test_webgl_scaling(webgl_browser(), base),
                                               test_false_gpu_sign(webgl_browser(), base))),
                          ("by-hand", lambda: test_by_hand(browser, base)),
                          ("hidden", lambda: test_hidden_shown(browser, base)),
                          ("restarts", lambda: test_restarts(browser, base)),
                          ("sound", lambda: (test_sound_fed(browser, base, native),
                                             test_sound_start(browser, base))),
                          ("turn", lambda: test_turn_hint(browser, base)),
                          ("licences", lambda: test_licences(browser, base, web_build)),
                          ("background", lambda: test_background(browser, base)),
                          ("bad-files", lambda: test_bad_files(browser, web_build)),
                          ("hosts", lambda: test_hosts(browser, web_build)),
                          ("offline", lambda: test_offline(browser, web_build)),
                          ("unwelcoming", lambda: test_unwelcoming_browser(browser, base)),
                          ("file-url", lambda: test_file_url(browser, web_build)),
                          ("firefox", lambda: test_firefox(browser, base, native))):
            if name in wanted:
                run()
    finally:
        browser.close()
        for other in software_webgl:
            other.close()
        server.shutdown()
        server.server_close()
    if failures:
        print("web: %d check(s) failed" % len(failures))
        return 1
    print("web: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
