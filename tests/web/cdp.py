"""Headless chromium driven through the DevTools protocol over a pipe
(--remote-debugging-pipe: commands on descriptor 3, replies on 4), so the
tests need nothing beyond Python's standard library."""
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class Browser:
    def __init__(self, chromium="chromium", extra_args=(), muted=True):
        self.profile = tempfile.mkdtemp(prefix="glass-web-chromium-")
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()

        def wire():
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)

        args = [chromium, "--headless=new", "--no-sandbox", "--disable-gpu",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--no-default-browser-check", *(["--mute-audio"] if muted else []),
                "--user-data-dir=" + self.profile, "--remote-debugging-pipe", "--window-size=1024,768",
                *extra_args, "about:blank"]
        self.log = open(os.path.join(self.profile, "stderr.log"), "wb")
        self.process = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=wire, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log)
        os.close(to_child_r)
        os.close(from_child_w)
        self._next_id = 0
        self._lock = threading.Lock()
        self._replies = {}
        self._events = []
        self._cond = threading.Condition(self._lock)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.session = None

    def _read(self):
        buffer = b""
        while True:
            chunk = os.read(self._from_child, 1 << 20)
            if not chunk:
                with self._cond:
                    self._cond.notify_all()
                return
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                with self._cond:
                    if "id" in message:
                        self._replies[message["id"]] = message
                    else:
                        self._events.append(message)
                    self._cond.notify_all()

    def send(self, method, params=None, session=True, timeout=120):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self._to_child, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        with self._cond:
            while ident not in self._replies:
                left = deadline - time.time()
                if left <= 0 or self.process.poll() is not None:
                    raise RuntimeError("chromium did not answer " + method)
                self._cond.wait(left)
            reply = self._replies.pop(ident)
        if "error" in reply:
            raise RuntimeError("%s: %s" % (method, reply["error"]))
        return reply.get("result", {})

    def events(self):
        """Takes the events received so far."""
        with self._lock:
            taken, self._events = self._events, []
        return taken

    def open_page(self):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                             session=False)
        self.session = attached["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.send(domain + ".enable")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise RuntimeError("page: " + json.dumps(result["exceptionDetails"])[:500])
        return result["result"].get("value")

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def key(self, key, code, keycode):
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": keycode})

    def key_event(self, kind, key, code, keycode, modifiers=0):
        """One key event: kind keyDown or keyUp; modifiers Alt 1, Ctrl 2, Meta 4, Shift 8."""
        self.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                             "windowsVirtualKeyCode": keycode, "modifiers": modifiers})

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                   "clickCount": 1})

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=10)
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_child)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


# What a browser without a GPU needs to draw WebGL on the processor without
# calling it deprecated: the tests that force the page onto the WebGL road
# (?screen=webgl) opt in as a visitor never does. Every other page runs
# without it, where any warning fails.
SOFTWARE_WEBGL_ARGS = ("--enable-unsafe-swiftshader",)


def console_problems(events):
    """Console errors and warnings, uncaught exceptions and browser-logged
    errors and warnings (failed loads, deprecations) among events: a page
    that warns has something to mend."""
    found = []
    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert", "warning"):
            found.append("console.%s: " % params["type"] + " ".join(str(a.get("value", a.get("description")))
                                                                   for a in params.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            found.append("exception: " + str(details.get("exception", {}).get("description", details.get("text"))))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") in ("error", "warning"):
            entry = params["entry"]
            found.append("log %s: %s %s" % (entry.get("level"), entry.get("text"), entry.get("url", "")))
    return found
