#!/usr/bin/env python3
"""Speed and processor figures of the shipped page in headless chromium (a
measurement, not a test: it prints figures and passes or fails nothing).

  measure.py WEB_BUILD [--edition en] [--seconds 20] [--rates raf 30 60 144 240]
             [--throttle 1 4 6] [--screen 2d]
  measure.py WEB_BUILD --first-frame 10
  measure.py WEB_BUILD --restarts 10
  measure.py WEB_BUILD --hidden 180
  measure.py WEB_BUILD --background 180 [--unmuted] [--busy 4]

For each processor slow-down (chromium's Emulation.setCPUThrottlingRate, the
usual stand-in for a mid-range phone at 4 and a low-end one at 6) and each
paint rate (raf: the browser's own; a number: ?hz=N, paints timed by the
page at that rate), starts the show with a click, waits until the three
panes are in view (10 s), then over --seconds of show counts passes (frames
drawn, and moves of the panes between paints that draw nothing), frames
shown, the blue pane's travel and pane steps (the page's glassReport), the
program's own time on the page's thread, and the processor time of all
chromium processes (/proc). --screen 2d or webgl forces the page's road to
the canvas (web/page/screen.js), which it otherwise chooses itself. The sound: buffers that came too late to
play on time (underruns) and the least sound queued ahead of the ear.

--floor: before the show, the same figures of chromium's processor time for
a page that does nothing but put a new 800 x 600 picture on a canvas of the
show's size at every paint (one row changed, then the whole picture put): what
headless chromium costs without any show, so that the part the show itself
adds is plain.

--first-frame N: N fresh browsers, one after the other, each opening the
page, waiting for it to be ready, then (as a visitor reads the page first)
two seconds more, and clicking: the time from the click to the first frame
on the canvas and to the animation frame after it (the frame on the
screen), to the music's first sample, and the longest task of the page's thread from the click to the
tenth frame; each and their medians. Beside each long task, the processor
time the page's thread itself spent in it (from a trace of chromium's own
task events): on a busy machine a task lasts long mostly while its thread
waits for a core.

--restarts N: starts and ends the show N times in one page, and after each
run counts the program instances still alive after a full collection and
the memory of chromium's page processes.

--hidden S: starts the show, then hides the page (as the tests do) and keeps
every repeating timer from ever firing (harsher than a hidden, muted tab's
once a minute) for S seconds, chromium muted as always here: the sound's
underruns and the least sound queued ahead over that time.

--background S: starts the show, then opens a second tab in front of it for
S seconds, the browser's own timers left as they are: the underruns, the
least sound queued ahead and the furthest the page reached.

--busy N: N busy loops beside the browser the whole time (a loaded machine);
--unmuted: chromium not muted (a tab that plays sound is held back less)."""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_test  # noqa: E402
from cdp import Browser  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def tree_cpu_seconds(root):
    children, cpu = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as file:
                fields = file.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        pid = int(entry)
        children.setdefault(int(fields[1]), []).append(pid)
        cpu[pid] = (int(fields[11]) + int(fields[12])) / TICKS
    total, stack = 0.0, [root]
    while stack:
        pid = stack.pop()
        total += cpu.get(pid, 0.0)
        stack.extend(children.get(pid, []))
    return total


def snapshot(browser):
    report = browser.evaluate("({passes: glassReport.passes, shown: glassReport.shown, steps: glassReport.steps,"
                              " drawn: glassReport.drawn, blue: glassReport.blueTravel,"
                              " busy: glassReport.busyMs, clock: glassReport.clockMs, blocked: glassReport.soundBlocked,"
                              " underruns: glassReport.underruns, lead: glassReport.minLeadMs})")
    report["wall"] = time.time()
    report["cpu"] = tree_cpu_seconds(browser.process.pid)
    return report


# The floor page: the show's canvas and its CSS, and a new picture every paint.
FLOOR_PAGE = """<!DOCTYPE html><html><head><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
canvas { position: absolute; inset: 0; margin: auto; width: min(100vw, calc(100vh * 4 / 3));
         height: min(100vh, calc(100vw * 3 / 4)); image-rendering: pixelated; background: #000; }
</style></head><body><canvas width="800" height="600"></canvas><script>
const context = document.querySelector("canvas").getContext("2d");
const picture = context.createImageData(800, 600);
const pixels = new Uint32Array(picture.data.buffer);
pixels.fill(0xff202020);
window.floorFrames = 0;
function paint() {
  const row = window.floorFrames % 600;
  pixels.fill(0xff000000 | (window.floorFrames * 2654435761) >>> 8, row * 800, row * 800 + 800);
  context.putImageData(picture, 0, 0);
  window.floorFrames++;
  requestAnimationFrame(paint);
}
requestAnimationFrame(paint);
</script></body></html>"""


def floor(browser, base, args):
    with open(os.path.join(os.path.abspath(args.web_build), "floor.html"), "w") as file:
        file.write(FLOOR_PAGE)
    print("the floor page (a new picture each paint, nothing else):")
    print("slowed  frames/s  chromium cpu%  chromium ms/frame")
    for throttle in args.throttle:
        browser.navigate(base + "floor.html")
        web_test.wait_for(browser, "window.floorFrames > 10", "the floor page's frames")
        browser.send("Emulation.setCPUThrottlingRate", {"rate": throttle})
        time.sleep(args.settle / 2)
        frames, wall, cpu = browser.evaluate("window.floorFrames"), time.time(), tree_cpu_seconds(browser.process.pid)
        time.sleep(args.seconds)
        frames = browser.evaluate("window.floorFrames") - frames
        wall, cpu = time.time() - wall, tree_cpu_seconds(browser.process.pid) - cpu
        browser.send("Emulation.setCPUThrottlingRate", {"rate": 1})
        print("%5.0fx  %8.1f  %13.0f  %17.2f" % (throttle, frames / wall, 100 * cpu / wall, 1000 * cpu / max(frames, 1)),
              flush=True)
    os.remove(os.path.join(os.path.abspath(args.web_build), "floor.html"))


def drift(browser, base, args):
    browser.navigate(web_test.page_url(base, "site-" + args.edition))
    web_test.wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page")
    web_test.click_start(browser)
    web_test.wait_for(browser, "glassReport.state === 'running' && glassReport.audioMs > 1000", "the music")
    differences = []
    end = time.time() + args.drift
    while time.time() < end:
        sample = browser.evaluate("[glassReport.clockMs, glassReport.audioMs]")
        differences.append(sample[0] - sample[1])
        time.sleep(1)
    last = browser.evaluate("glassReport.clockMs")
    web_test.escape(browser)
    ordered = sorted(differences)
    head, tail = differences[:30], differences[-30:]
    print("%d samples over %.0f s of show: show clock minus the audio clock's position of the music:" % (
        len(differences), last / 1000))
    print("  median %.1f ms, 5th to 95th percentile %.1f to %.1f ms, extremes %.1f to %.1f ms" % (
        ordered[len(ordered) // 2], ordered[len(ordered) // 20], ordered[-len(ordered) // 20 - 1], ordered[0],
        ordered[-1]))
    print("  drift: mean of the first 30 s %.1f ms, of the last 30 s %.1f ms, change %.1f ms" % (
        sum(head) / len(head), sum(tail) / len(tail), sum(tail) / len(tail) - sum(head) / len(head)))
    return 0


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def traced_tasks(browser, click_at, until):
    """Ends the trace begun before the click: each task of the page's main
    thread from the click to until (performance.now() times) that took over
    50 ms, as [wall ms, the thread's own processor ms]."""
    browser.send("Tracing.end", session=False)
    events, deadline = [], time.time() + 120
    while time.time() < deadline:
        taken = browser.events()
        events += [e for m in taken if m.get("method") == "Tracing.dataCollected" for e in m["params"]["value"]]
        if any(m.get("method") == "Tracing.tracingComplete" for m in taken):
            break
        time.sleep(0.1)
    clicks = [e for e in events if e.get("name") == "EventDispatch" and e.get("args", {}).get("data", {}).get("type")
              == "click"]
    if not clicks:
        return []
    thread = (clicks[0]["pid"], clicks[0]["tid"])
    offset = clicks[0]["ts"] / 1000 - click_at  # the trace's clock against performance.now()
    return [[e["dur"] / 1000, e.get("tdur", 0) / 1000] for e in events
            if (e["pid"], e["tid"]) == thread and e.get("name") == "ThreadControllerImpl::RunTask"
            and e.get("ph") == "X" and e["dur"] > 50000
            and e["ts"] / 1000 + e["dur"] / 1000 > offset + click_at and e["ts"] / 1000 < offset + until]


def first_frames(base, args):
    canvas, screen, tasks, traced, music = [], [], [], [], []
    for _ in range(args.first_frame):
        browser = Browser()
        try:
            browser.open_page()
            added = browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": web_test.LONG_TASKS})
            browser.navigate(web_test.page_url(base, "site-" + args.edition))
            browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
            web_test.wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page")
            time.sleep(2)
            browser.send("Tracing.start", {"categories": "toplevel,devtools.timeline", "transferMode": "ReportEvents"},
                         session=False)
            web_test.click_start(browser)
            web_test.wait_for(browser, "glassReport.firstOnScreenMs !== null && glassReport.tenthFrameAt !== null",
                              "ten frames")
            got = browser.evaluate("({canvas: glassReport.firstFrameMs, screen: glassReport.firstOnScreenMs,"
                                   " longest: Math.max(0, ...glassLongTasks.filter(([start, length]) => start + length"
                                   " > glassReport.clickAt && start < glassReport.tenthFrameAt).map(([, l]) => l))})")
            canvas.append(got["canvas"])
            screen.append(got["screen"])
            tasks.append(got["longest"])
            traced.append(traced_tasks(browser, *browser.evaluate("[glassReport.clickAt, glassReport.tenthFrameAt]")))
            music.append(web_test.wait_for(browser, "glassReport.musicDueMs", "the music's start"))
        finally:
            browser.close()
    print("click to first frame on the canvas, %d fresh browsers: %s ms; median %.1f ms" % (
        len(canvas), ", ".join("%.1f" % t for t in canvas), median(canvas)))
    print("click to the animation frame after it (the frame on the screen): %s ms; median %.1f ms" % (
        ", ".join("%.1f" % t for t in screen), median(screen)))
    print("longest task from the click to the tenth frame (0: none over 50 ms): %s ms" % (
        ", ".join("%.0f" % t for t in tasks)))
    print("those tasks, as long (the page's thread's own processor time in them), browser by browser: %s" % (
        "; ".join(", ".join("%.0f (%.1f)" % (wall, cpu) for wall, cpu in each) or "none" for each in traced)))
    print("click to the music's first sample (the show waits at its first frame until then): %s ms; median %.0f ms"
          % (", ".join("%.0f" % t for t in music), median(music)))
    own = [cpu for each in traced for _, cpu in each]
    print("the most processor time the page's thread spent in one of them: %s" % (
        "%.1f ms" % max(own) if own else "no task over 50 ms"))
    return 0


def restarts(browser, base, args):
    added = browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": web_test.COUNT_INSTANCES})
    browser.navigate(web_test.page_url(base, "site-" + args.edition))
    browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
    web_test.wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page")
    print("run  live instances  chromium's page processes (PSS)")
    for run in range(1, args.restarts + 1):
        web_test.click_start(browser)
        web_test.wait_for(browser, "glassReport.state === 'running' && glassReport.runs === %d &&"
                          " glassReport.shown >= 5" % run, "run %d" % run)
        web_test.escape(browser)
        web_test.wait_for(browser, "glassReport.state === 'ended' && glassReport.prepared", "run %d to end" % run)
        print("%3d  %14d  %.1f MB" % (run, web_test.live_instances(browser), web_test.renderer_kb(browser) / 1000),
              flush=True)
    return 0


def hidden(browser, base, args):
    added = browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": web_test.RECORD_SOUND})
    browser.navigate(web_test.page_url(base, "site-" + args.edition))
    browser.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
    web_test.wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page")
    web_test.click_start(browser)
    web_test.wait_for(browser, "glassReport.state === 'running' && glassQueued.starts.length > 5", "sound")
    browser.evaluate(web_test.HIDE)
    least = None
    started = time.time()
    while time.time() - started < args.hidden:
        time.sleep(1)
        ahead = browser.evaluate(web_test.QUEUED_JOINS)["ahead"]
        least = ahead if least is None else min(least, ahead)
    joins = browser.evaluate(web_test.QUEUED_JOINS)
    report = browser.evaluate("({underruns: glassReport.underruns, passes: glassReport.passes})")
    print("hidden %.0f s, no repeating timer, muted: %d underruns, %d gaps between buffers, %.1f s of sound queued,"
          " the least ahead of the ear (read once a second) %.2f s" % (
              args.hidden, report["underruns"], joins["gaps"], joins["samples"] / web_test.MIX_RATE, least))
    return 0


def background(browser, base, args):
    browser.send("Page.addScriptToEvaluateOnNewDocument",
                 {"source": web_test.RECORD_SOUND.replace("window.setInterval = () => 0;", "")})
    browser.navigate(web_test.page_url(base, "site-" + args.edition))
    web_test.wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page")
    web_test.click_start(browser)
    web_test.wait_for(browser, "glassReport.state === 'running' && glassQueued.starts.length > 5", "sound")
    other = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
    browser.send("Target.activateTarget", {"targetId": other}, session=False)
    web_test.wait_for(browser, "document.visibilityState === 'hidden'", "the tab in the background", limit=60)
    before = browser.evaluate("[glassReport.underruns, glassReport.minLeadMs]")
    least, furthest, started = None, 0, time.time()
    while time.time() - started < args.background:
        time.sleep(1)
        ahead = browser.evaluate(web_test.QUEUED_JOINS)["ahead"]
        least = ahead if least is None else min(least, ahead)
        furthest = max(furthest, ahead)
    report = browser.evaluate("({underruns: glassReport.underruns, lead: glassReport.minLeadMs,"
                              " target: glassReport.maxLeadTargetMs})")
    print("(in the shown tab before: %d underruns, the least sound ahead %s ms)" % (before[0], before[1]))
    print("background tab %.0f s, %s, %d busy loops, load %s: %d underruns, the least sound ahead %.0f ms (read"
          " once a second %.2f s), the furthest %.2f s, kept for at most %s ms" % (
              args.background, "unmuted" if args.unmuted else "muted", args.busy,
              "%.1f" % os.getloadavg()[0], report["underruns"], report["lead"] or -1, least, furthest,
              report["target"]))
    browser.send("Target.closeTarget", {"targetId": other}, session=False)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("web_build")
    parser.add_argument("--edition", default="en")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--settle", type=float, default=10)
    parser.add_argument("--drift", type=float, default=0,
                        help="instead: play this many seconds and print how far the show's clock and the"
                             " audio clock's position of the music drift apart")
    parser.add_argument("--rates", nargs="+", default=["raf"])
    parser.add_argument("--throttle", nargs="+", type=float, default=[1, 4, 6])
    parser.add_argument("--screen", choices=["auto", "webgl", "2d"], default="auto")
    parser.add_argument("--floor", action="store_true",
                        help="first: chromium's processor time for a page that only paints a new picture each frame")
    parser.add_argument("--simd", choices=["auto", "0"], default="auto",
                        help="0: the program without WebAssembly's vectors")
    parser.add_argument("--first-frame", type=int, default=0,
                        help="instead: the time from the click to the first frame in this many fresh browsers")
    parser.add_argument("--restarts", type=int, default=0,
                        help="instead: live instances and memory after each of this many runs")
    parser.add_argument("--hidden", type=float, default=0,
                        help="instead: this many seconds hidden with no repeating timer; the sound's underruns")
    parser.add_argument("--background", type=float, default=0,
                        help="instead: this many seconds in a background tab (a second tab in front)")
    parser.add_argument("--busy", type=int, default=0, help="busy loops beside the browser")
    parser.add_argument("--unmuted", action="store_true", help="chromium not muted")
    args = parser.parse_args()
    loops = web_test.busy_loops(args.busy) if args.busy else []
    try:
        return measure(args)
    finally:
        web_test.stop_all(loops)


def measure(args):
    server, base = web_test.serve(os.path.abspath(args.web_build))
    if args.first_frame:
        try:
            return first_frames(base, args)
        finally:
            server.shutdown()
    browser = Browser(muted=not args.unmuted)
    try:
        browser.open_page()
        if args.background:
            return background(browser, base, args)
        if args.drift:
            return drift(browser, base, args)
        if args.floor:
            floor(browser, base, args)
        if args.restarts:
            return restarts(browser, base, args)
        if args.hidden:
            return hidden(browser, base, args)
        # The blue pane's speed per second of the show's clock, which follows
        # the music as heard (and may run a little behind the wall clock when
        # the sound stutters), and per second of wall time.
        print("the show, %s:" % ("with WebAssembly's vectors" if browser.evaluate("WebAssembly.validate(new Uint8Array(["
              "0,97,115,109,1,0,0,0,1,5,1,96,0,1,123,3,2,1,0,10,10,1,8,0,65,0,253,15,253,98,11]))") and args.simd == "auto"
              else "without vectors"))
        print("rate  slowed  passes/s  drawn/s  frames/s  blue px/show s  blue px/s  steps/s  program ms/frame  "
              "chromium cpu%  chromium ms/frame  clock s/s  road  underruns  least sound ahead")
        for throttle in args.throttle:
            for rate in args.rates:
                query = [] if rate == "raf" else ["hz=" + rate]
                if args.screen != "auto":
                    query.append("screen=" + args.screen)
                if args.simd != "auto":
                    query.append("simd=" + args.simd)
                browser.navigate(web_test.page_url(base, "site-" + args.edition, "?" + "&".join(query) if query else ""))
                web_test.wait_for(browser, "window.glassReport && glassReport.state === 'ready'", "the page")
                browser.send("Emulation.setCPUThrottlingRate", {"rate": throttle})
                web_test.click_start(browser)
                web_test.wait_for(browser, "glassReport.state === 'running' && glassReport.shown > 0", "frames")
                time.sleep(args.settle)
                a = snapshot(browser)
                time.sleep(args.seconds)
                b = snapshot(browser)
                road = browser.evaluate("glassReport.screen.road")
                browser.send("Emulation.setCPUThrottlingRate", {"rate": 1})
                web_test.escape(browser)
                web_test.wait_for(browser, "glassReport.state === 'ended'", "the end")
                wall = b["wall"] - a["wall"]
                passes, shown, steps = b["passes"] - a["passes"], b["shown"] - a["shown"], b["steps"] - a["steps"]
                drawn, blue = b["drawn"] - a["drawn"], b["blue"] - a["blue"]
                busy, cpu = b["busy"] - a["busy"], b["cpu"] - a["cpu"]
                clock = (b["clock"] - a["clock"]) / 1000
                print("%-5s %5.0fx  %8.1f  %7.1f  %8.1f  %14.1f  %9.1f  %7.1f  %16.2f  %13.0f  %17.2f  %9.3f  %s  %9d  %s%s" % (
                    rate, throttle, passes / wall, drawn / wall, shown / wall, blue / max(clock, 1e-9), blue / wall,
                    steps / wall,
                    busy / max(shown, 1), 100 * cpu / wall, 1000 * cpu / max(shown, 1), clock / wall, road,
                    b["underruns"], "-" if b["lead"] is None else "%.0f ms" % b["lead"],
                    "  (sound blocked)" if b["blocked"] else ""), flush=True)
    finally:
        browser.close()
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
