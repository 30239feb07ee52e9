#!/usr/bin/env python3
"""Serves a folder of the web build on 127.0.0.1 and prints its address.

  serve.py FOLDER [PORT]     PORT 0 or taken: a free one is chosen"""
import functools
import http.server
import sys


def main():
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8014
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print("Open http://127.0.0.1:%d/ in a browser (Ctrl-C stops the server)." % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    server.server_close()


if __name__ == "__main__":
    main()
