#!/usr/bin/env python3
"""Probes how a local server treats slow and oversized requests.

    probe_limits.py --port PORT --target /router/rest?... [--limit SECONDS]

At once, on connections of their own:
  silent   connects and sends nothing;
  trickle  sends the request line and starts a header, then one more byte every 2 s, never
           ending the header;
  line_7k, line_12k         one header line of 7,000 or 12,000 bytes;
  lines_40k, lines_400k     40 or 400 header lines of 1,000 bytes.
Prints one line: for silent and trickle, when the server closed the connection (closed@SECONDS)
or that it was still open after LIMIT seconds (open@LIMIT); for the others, the status line's
code, or "closed" when the server closed the connection without answering.
"""

import argparse
import socket
import threading
import time


def silent(port, limit, results):
    with socket.create_connection(("127.0.0.1", port)) as sock:
        start = time.monotonic()
        sock.settimeout(limit)
        try:
            while sock.recv(65536):
                pass
            results["silent"] = f"closed@{time.monotonic() - start:.0f}s"
        except socket.timeout:
            results["silent"] = f"open@{limit:.0f}s"
        except OSError:
            results["silent"] = f"closed@{time.monotonic() - start:.0f}s"


def trickle(port, target, limit, results):
    with socket.create_connection(("127.0.0.1", port)) as sock:
        start = time.monotonic()
        sock.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ".encode())
        sock.settimeout(2.0)
        while time.monotonic() - start < limit:
            try:
                sock.send(b"a")
                if not sock.recv(1):
                    break
                results["trickle"] = f"answered@{time.monotonic() - start:.0f}s"
                return
            except socket.timeout:
                continue
            except OSError:
                break
        else:
            results["trickle"] = f"open@{limit:.0f}s"
            return
        results["trickle"] = f"closed@{time.monotonic() - start:.0f}s"


def oversized(port, target, name, header, results):
    with socket.create_connection(("127.0.0.1", port)) as sock:
        sock.settimeout(10.0)
        try:
            request = f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n{header}\r\n"
            sock.sendall(request.encode())
            status_line = sock.recv(200).split(b"\r\n")[0].split()
            results[name] = status_line[1].decode() if len(status_line) > 1 else "closed"
        except socket.timeout:
            results[name] = "no-answer"
        except OSError:
            results[name] = "closed"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--limit", type=float, default=65.0)
    arguments = parser.parse_args()

    results = {}
    headers = {
        "line_7k": "X-Pad: " + "a" * 7000 + "\r\n",
        "line_12k": "X-Pad: " + "a" * 12000 + "\r\n",
        "lines_40k": "".join(f"X-Pad{i}: {'a' * 1000}\r\n" for i in range(40)),
        "lines_400k": "".join(f"X-Pad{i}: {'a' * 1000}\r\n" for i in range(400)),
    }
    probes = [
        threading.Thread(target=silent, args=(arguments.port, arguments.limit, results)),
        threading.Thread(
            target=trickle, args=(arguments.port, arguments.target, arguments.limit, results)
        ),
    ]
    probes += [
        threading.Thread(
            target=oversized, args=(arguments.port, arguments.target, name, header, results)
        )
        for name, header in headers.items()
    ]
    for probe in probes:
        probe.start()
    for probe in probes:
        probe.join()
    names = ["silent", "trickle", *headers]
    print(*(f"{name}={results.get(name, 'error')}" for name in names))


if __name__ == "__main__":
    main()
