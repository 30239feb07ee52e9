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
  - the shipped page: it loads everything before the click, counting the
    bytes; the click starts it, frames reach the canvas and sound is queued,
    Escape ends the show, the focus is on the button offering to start again,
    which works;
  - no console errors, uncaught exceptions or failed loads on the way;
  - the files the page loads weigh at most 400 kB as they lie, 300 kB gzip'ed;
and, once: a missing or damaged file gives one line naming it before the
click, and "Try again" fetches again; a browser without WebAssembly, a page
opened as a file, and the sound kept blocked each say so on the page; and, on
a clock the test moves by hand, the panes' speed at several paint rates, a
restart from the show's start, Escape acting on its press, keys with Ctrl,
Alt or Meta left to the browser, no passes in a hidden tab, and the buttons a
tap brings on a touch screen.

The test build runs on the page's WebGL road (?screen=webgl) in an 800 x 600
window: the page's own proof that the GPU widens all 65,536 5-6-5 values as the
capture does must pass, and every 60th frame read back from the canvas must
equal the capture's. Screenshots of the shipped page at 1.8 times on a 1080p
screen and on a phone go to WEB_BUILD/screenshots/."""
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
from cdp import Browser, console_errors  # noqa: E402

MIX_RATE = 22050
# The mixer's loop of the music: the module's 76.8 s and 256 samples the mixer
# adds at each restart. The first loop differs from the later ones (these
# begin with the tail of the loop before), so the check covers two and the seam.
LOOP_SAMPLES = 1693696
MIX_CHECK_SAMPLES = 2 * LOOP_SAMPLES
FRAME_BYTES = 800 * 600 * 3
# What a page may weigh, every file it loads: as the files lie (a server that
# compresses nothing), and gzip'ed by the server.
MAX_RAW_BYTES = 400 * 1000
MAX_GZIP_BYTES = 300 * 1000
# Only chats' link previews fetch it, never the page; the licences are read
# only when a visitor follows the page's link to them.
NOT_LOADED = {"screenshot.png", "LICENSES.txt"}
NOT_LOADED_FOLDERS = {"licences"}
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

    def log_message(self, *args):
        pass

    def send_error(self, code, *args, **kwargs):
        QuietHandler.failed_requests.append((code, self.path))
        super().send_error(code, *args, **kwargs)


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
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


def capture_hashes(native, edition, count):
    """SHA-1 of each of the capture's first `count` frames, from its --raw output."""
    duration = "%.3f" % (count / 60)
    # One pass of the scene per frame, as the test build runs it.
    command = [os.path.join(native, "glass_capture_" + edition), "--duration", duration, "--raw",
               "--panes", "per-frame"]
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
    errors = console_errors(browser.events())
    check(not errors, "%s: no console errors in the test build %s" % (edition, errors[:3]))


def test_page(browser, base, edition):
    browser.events()
    QuietHandler.failed_requests.clear()
    browser.navigate(page_url(base, "site-" + edition))
    wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page to load")
    loaded = browser.evaluate("({loaded: glassReport.loadedBytes, total: glassReport.totalBytes,"
                              " prepared: glassReport.prepared, button: document.getElementById('start').textContent})")
    check(loaded["total"] > 0 and loaded["loaded"] == loaded["total"] and loaded["prepared"]
          and loaded["button"] == "Click to start",
          "%s: everything loaded and the program prepared before the click %s" % (edition, loaded))
    for run in (1, 2):
        click_start(browser)
        wait_for(browser, "glassReport.state === 'running' && glassReport.shown >= 30",
                 "30 frames on the canvas (run %d)" % run)
        wait_for(browser, "glassReport.soundChunks > 0 || glassReport.soundBlocked", "sound to be queued")
        report = browser.evaluate("glassReport")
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
                                  " overlay: getComputedStyle(document.getElementById('overlay')).display})")
        check(report["status"] == 0 and report["runs"] == run and report["overlay"] != "none"
              and report["button"] == "Click to start again" and report["focus"] == "start",
              "%s: Escape ends run %d, the overlay offers to start again, the focus on its button %s" % (
                  edition, run, report))
    errors = console_errors(browser.events())
    check(not errors and not QuietHandler.failed_requests,
          "%s: no console errors or failed loads %s %s" % (edition, errors[:3], QuietHandler.failed_requests[:3]))


HIDE = ("Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});"
        "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});"
        "document.dispatchEvent(new Event('visibilitychange'));")
SHOW = ("delete document.hidden; delete document.visibilityState;"
        "document.dispatchEvent(new Event('visibilitychange'));")


def run_clock(browser, ms, step_ms=3, hz=60):
    """Moves the page's hand-driven clock on by ms; returns what the page counted then."""
    browser.evaluate("glassTest.run(%d, %d, 1000 / %d)" % (ms, step_ms, hz))
    return browser.evaluate("({passes: glassReport.passes, steps: glassReport.steps, shown: glassReport.shown,"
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
        # Between the last paints before and after: the show's clock as they read it.
        expected = (after["clock"] - before["clock"]) / 11
        check(abs(steps - expected) <= 1.5 and passes <= steps + hz * 1.1 + 2 and not after["spinning"],
              "panes at %d paints a second, the clock moved %d ms at a time: %d steps in %.0f ms of show"
              " (expected %.1f), %d passes and moves%s" % (hz, step_ms, steps, after["clock"] - before["clock"],
                                                           expected, passes,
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
    errors = console_errors(browser.events())
    check(not errors, "no console errors on the hand-driven clock %s" % errors[:3])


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
        ("glass_show.js", "missing", "Missing or damaged file: glass_show.js"),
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
                click_start(browser)
                wait_for(browser, "['ready', 'failed'].includes(glassReport.state) && glassReport.loadedBytes"
                         " === glassReport.totalBytes", "the page to load again after %s %s" % (damage, name))
                report = browser.evaluate("({state: glassReport.state, text: document.getElementById('message')"
                                          ".textContent})")
                check(report["state"] == "ready" and report["text"] == "",
                      "%s %s put back: \"Try again\" loads the page %s" % (damage, name, report))
            finally:
                server.shutdown()
                server.server_close()
        finally:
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
            report = browser.evaluate("({blocked: glassReport.soundBlocked,"
                                      " note: document.getElementById('note').textContent})")
            check(report["blocked"] and "blocked the sound" in report["note"],
                  "%s: the show plays silently and says so %s" % (name, report))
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


def test_size(web_build, edition):
    """Every file the page loads, as they lie and as a server compressing with gzip sends them."""
    import gzip
    site = os.path.join(web_build, "site-" + edition)
    raw = compressed = 0
    parts = {}
    for folder, folders, names in os.walk(site):
        folders[:] = [name for name in folders if name not in NOT_LOADED_FOLDERS]
        for name in names:
            if name in NOT_LOADED:
                continue
            with open(os.path.join(folder, name), "rb") as file:
                data = file.read()
            raw += len(data)
            compressed += min(len(data), len(gzip.compress(data, 9)))
            parts[name] = len(data)
    check(raw <= MAX_RAW_BYTES and compressed <= MAX_GZIP_BYTES,
          "%s: the page's files come to %.0f kB as they lie (at most %d) and %.0f kB gzip'ed (at most %d): %s" % (
              edition, raw / 1000, MAX_RAW_BYTES // 1000, compressed / 1000, MAX_GZIP_BYTES // 1000,
              ", ".join("%s %.0f kB" % (k, v / 1000) for k, v in sorted(parts.items(), key=lambda kv: -kv[1]))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("web_build")
    parser.add_argument("native_build")
    parser.add_argument("--frames", type=int, default=1800)
    parser.add_argument("--editions", nargs="+", default=["en", "tr"])
    args = parser.parse_args()
    web_build, native = os.path.abspath(args.web_build), os.path.abspath(args.native_build)
    server, base = serve(web_build)
    browser = Browser()
    try:
        browser.open_page()
        for edition in args.editions:
            test_frames(browser, base, native, edition, args.frames)
            test_page(browser, base, edition)
            test_size(web_build, edition)
        test_screenshots(browser, base, web_build)
        test_by_hand(browser, base)
        test_bad_files(browser, web_build)
        test_unwelcoming_browser(browser, base)
        test_file_url(browser, web_build)
    finally:
        browser.close()
        server.shutdown()
        server.server_close()
    if failures:
        print("web: %d check(s) failed" % len(failures))
        return 1
    print("web: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
