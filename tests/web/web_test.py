#!/usr/bin/env python3
"""The web build in headless chromium, against the native capture.

  web_test.py WEB_BUILD NATIVE_BUILD [--frames N] [--editions en tr]

WEB_BUILD holds site-en/, site-tr/ (the shipped pages) and site-test-en/,
site-test-tr/ (the fixed-clock test build); NATIVE_BUILD holds the capture
programs and res/. Serves WEB_BUILD on a free port of 127.0.0.1 and checks, per
edition:
  - N frames in a row of the test build equal the capture's frames at the
    same tick counts (SHA-1 of each frame's RGB24 bytes on both sides);
  - the shipped page: the click starts it, frames reach the canvas, the
    music decodes to one loop of the mixer (1,693,696 samples at 22050 Hz),
    Escape ends the show and the page offers to start again, which works;
  - no console errors, uncaught exceptions or failed loads on the way;
and, once, that a missing or damaged file gives one line naming it, and that a
browser without WebAssembly or with the sound kept blocked says so on the page.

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

LOOP_SECONDS = 1693696 / 22050
FRAME_BYTES = 800 * 600 * 3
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
    browser.navigate(page_url(base, "site-test-" + edition, "?autostart&screen=webgl"))
    wait_for(browser, "window.glassReport && glassReport.hashes.filter(Boolean).length >= %d" % count,
             "%d frames of the test build" % count)
    page = browser.evaluate("glassReport.hashes.slice(0, %d)" % count)
    canvas = browser.evaluate("glassReport.canvasHashes")
    screen = browser.evaluate("glassReport.screen")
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
    errors = console_errors(browser.events())
    check(not errors, "%s: no console errors in the test build %s" % (edition, errors[:3]))


def test_page(browser, base, edition):
    browser.events()
    QuietHandler.failed_requests.clear()
    browser.navigate(page_url(base, "site-" + edition))
    wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page to load")
    seconds = browser.evaluate("glassReport.musicSeconds")
    check(seconds is not None and abs(seconds - LOOP_SECONDS) < 1.5 / 48000,
          "%s: the music decodes to one loop, %s s (expected %.6f s)" % (edition, seconds, LOOP_SECONDS))
    for run in (1, 2):
        click_start(browser)
        wait_for(browser, "glassReport.state === 'running' && glassReport.shown >= 30",
                 "30 frames on the canvas (run %d)" % run)
        report = browser.evaluate("glassReport")
        # The panes move between paints, but only the paints draw: every
        # frame drawn but the first (drawn before any paint) is shown.
        check(report["drawn"] - report["shown"] <= 1 and report["passes"] > report["drawn"],
              "%s: run %d draws only frames that are shown (%d drawn, %d shown, %d moves of the panes between)" % (
                  edition, run, report["drawn"], report["shown"], report["passes"] - report["drawn"]))
        check(report["firstFrameMs"] is not None, "%s: run %d shows frames, the first %.0f ms after the click%s" % (
            edition, run, report["firstFrameMs"] or -1, ", sound blocked" if report["soundBlocked"] else ""))
        escape(browser)
        wait_for(browser, "glassReport.state === 'ended'", "Escape to end the show")
        report = browser.evaluate("({status: glassReport.exitStatus, runs: glassReport.runs,"
                                  " button: document.getElementById('start').textContent,"
                                  " overlay: getComputedStyle(document.getElementById('overlay')).display})")
        check(report["status"] == 0 and report["runs"] == run and report["overlay"] != "none"
              and report["button"] == "Click to start again",
              "%s: Escape ends run %d, the overlay offers to start again %s" % (edition, run, report))
    errors = console_errors(browser.events())
    check(not errors and not QuietHandler.failed_requests,
          "%s: no console errors or failed loads %s %s" % (edition, errors[:3], QuietHandler.failed_requests[:3]))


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
    """A file taken away or damaged: one line on the page naming it, and the page stays usable."""
    cases = [
        ("res/glass2.dat", "missing", "Image load error!  File: res/glass2.dat"),
        ("res/glass.dat", "corrupt", "Image load error!  File: res/glass.dat"),
        ("res/texts.dat", "corrupt", "Text load error! File: res/texts.dat"),
        ("res/texts.dat", "missing", "Text load error! File: res/texts.dat"),
        ("res/music.opus", "corrupt", "Music load error! File: res/music.opus"),
        ("glass_show.wasm", "missing", "Missing or damaged file: glass_show.wasm"),
        ("glass_show.js", "missing", "Missing file: glass_show.js"),
    ]
    for name, damage, expected in cases:
        folder = tempfile.mkdtemp(prefix="glass-web-bad-")
        try:
            shutil.copytree(os.path.join(web_build, "site-en"), os.path.join(folder, "site"))
            path = os.path.join(folder, "site", name)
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
                if browser.evaluate("glassReport.state") == "ready":
                    click_start(browser)
                    wait_for(browser, "['ended', 'failed'].includes(glassReport.state)",
                             "the show to stop on %s %s" % (damage, name))
                text = browser.evaluate("document.getElementById('message').textContent")
                check(text == expected, "%s %s: the page says %r" % (damage, name, text))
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
            if name == "without WebAssembly":
                text = browser.evaluate("document.getElementById('message').textContent")
                check(browser.evaluate("glassReport.state") == "failed" and "WebAssembly" in text,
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


def test_size(web_build, edition):
    """Everything the page loads, as a server compressing with gzip sends it."""
    import gzip
    site = os.path.join(web_build, "site-" + edition)
    total = 0
    for folder, _, names in os.walk(site):
        for name in names:
            with open(os.path.join(folder, name), "rb") as file:
                data = file.read()
            total += min(len(data), len(gzip.compress(data, 9)))
    check(total <= 1500 * 1000, "%s: the page's files come to %.0f kB compressed (at most 1500)" % (
        edition, total / 1000))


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
        test_bad_files(browser, web_build)
        test_unwelcoming_browser(browser, base)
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
