"""Headless Firefox driven through WebDriver BiDi, the browsers' common
protocol, over the websocket Firefox opens with --remote-debugging-port: no
driver program between, and nothing beyond Python's standard library (the
few lines of websocket below)."""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time


class WebSocket:
    """A client websocket: text messages out (masked) and in."""

    def __init__(self, host, port, path):
        self.sock = socket.create_connection((host, port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, host, port, key))
                          .encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise RuntimeError("the websocket closed during its handshake")
            head += chunk
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise RuntimeError("no websocket: " + head.decode(errors="replace"))
        self.sock.settimeout(None)

    def _exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def send(self, text):
        payload = text.encode()
        head = bytes([0x81])
        if len(payload) < 126:
            head += bytes([0x80 | len(payload)])
        elif len(payload) < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        mask = os.urandom(4)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def receive(self):
        """The next whole text message; EOFError once closed."""
        message = b""
        while True:
            first, second = self._exactly(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._exactly(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._exactly(8))[0]
            payload = self._exactly(length)
            opcode = first & 0x0F
            if opcode == 8:
                raise EOFError
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Firefox:
    def __init__(self, program="firefox-esr", width=1024, height=768):
        self.profile = tempfile.mkdtemp(prefix="glass-web-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            # A quiet test profile: no first-run pages, updates or reports.
            for name, value in (("browser.shell.checkDefaultBrowser", "false"),
                                ("browser.startup.homepage_override.mstone", '"ignore"'),
                                ("datareporting.policy.dataSubmissionEnabled", "false"),
                                ("app.update.disabledForTesting", "true")):
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), value))
        port = free_port()
        self.log = open(os.path.join(self.profile, "stderr.log"), "wb")
        env = dict(os.environ, MOZ_HEADLESS="1", MOZ_HEADLESS_WIDTH=str(width), MOZ_HEADLESS_HEIGHT=str(height))
        self.process = subprocess.Popen([program, "--headless", "--no-remote", "--profile", self.profile,
                                         "--remote-debugging-port=%d" % port, "about:blank"],
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, env=env)
        deadline = time.time() + 120
        while True:
            try:
                self.socket = WebSocket("127.0.0.1", port, "/session")
                break
            except (OSError, RuntimeError):
                if time.time() > deadline or self.process.poll() is not None:
                    raise RuntimeError("Firefox did not open its WebDriver BiDi port")
                time.sleep(0.3)
        self._next_id = 0
        self._cond = threading.Condition()
        self._replies = {}
        self._events = []
        threading.Thread(target=self._read, daemon=True).start()
        session = self.send("session.new", {"capabilities": {}})
        self.version = session.get("capabilities", {}).get("browserVersion", "?")
        self.send("session.subscribe", {"events": ["log.entryAdded"]})
        self.context = self.send("browsingContext.getTree", {})["contexts"][0]["context"]

    def _read(self):
        while True:
            try:
                message = json.loads(self.socket.receive())
            except (EOFError, OSError, ValueError):
                with self._cond:
                    self._replies[None] = True
                    self._cond.notify_all()
                return
            with self._cond:
                if "id" in message:
                    self._replies[message["id"]] = message
                else:
                    self._events.append(message)
                self._cond.notify_all()

    def send(self, method, params, timeout=120):
        with self._cond:
            self._next_id += 1
            ident = self._next_id
        self.socket.send(json.dumps({"id": ident, "method": method, "params": params}))
        deadline = time.time() + timeout
        with self._cond:
            while ident not in self._replies:
                left = deadline - time.time()
                if left <= 0 or None in self._replies:
                    raise RuntimeError("Firefox did not answer " + method)
                self._cond.wait(left)
            reply = self._replies.pop(ident)
        if reply.get("type") == "error" or "error" in reply:
            raise RuntimeError("%s: %s %s" % (method, reply.get("error"), reply.get("message")))
        return reply.get("result", {})

    def events(self):
        with self._cond:
            taken, self._events = self._events, []
        return taken

    def navigate(self, url):
        self.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def evaluate(self, expression):
        """The expression's value (awaited), through JSON."""
        result = self.send("script.evaluate", {"expression": "(async () => JSON.stringify(await (%s)))()" % expression,
                                               "target": {"context": self.context}, "awaitPromise": True,
                                               "resultOwnership": "none"})
        if result.get("type") == "exception":
            raise RuntimeError("page: " + json.dumps(result.get("exceptionDetails"))[:500])
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def click(self, x, y):
        self.send("input.performActions", {"context": self.context, "actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)}, {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}]})

    def close(self):
        try:
            self.send("browser.close", {}, timeout=10)
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.socket.close()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def console_problems(events):
    """Console errors and warnings and uncaught exceptions among BiDi's log events."""
    found = []
    for event in events:
        if event.get("method") == "log.entryAdded":
            entry = event.get("params", {})
            if entry.get("level") in ("error", "warn"):
                found.append("%s %s: %s" % (entry.get("type"), entry.get("level"), entry.get("text")))
    return found
