#!/usr/bin/env python3
"""Opens many connections to a local server at once, sends one request on each and holds them.

    hold_connections.py --port PORT --pid PID --count N --target /router/rest?... \
        [--deadline SECONDS] [--hold SECONDS]

All N connection attempts start together; each connection that opens sends one GET of TARGET.
Until every connection has its answer or has failed, or DEADLINE passes, the answers are read.
Then the connections stay open and idle for HOLD seconds, the server's resident memory (VmRSS of
PID and of the processes under it) is read, the connections that are still open are counted, and
all are closed; the memory is read once more a second later.

Prints one line of key=value figures:
  attempted, refused (connection refused or reset while connecting), answered (a complete 200),
  other_status (a complete answer that was not 200), closed_unanswered (the server closed or reset
  the connection before a complete answer), pending_connect / pending_answer (neither by the
  deadline), open_after_hold (answered connections still open after the hold),
  settle_seconds (until all were settled, or the deadline), rss_held_kib, rss_after_close_kib,
  server_alive (1 when PID still runs at the end).
"""

import argparse
import errno
import os
import selectors
import socket
import time

CONNECTING, SENDING, READING, DONE = range(4)


def tree_pids(pid):
    pids = [pid]
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children", encoding="ascii") as children:
            for child in children.read().split():
                pids.extend(tree_pids(int(child)))
    return pids


def tree_rss_kib(pid):
    total = 0
    for member in tree_pids(pid):
        try:
            with open(f"/proc/{member}/status", encoding="ascii") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a worker that ended between the listing and the reading
    return total


class Connection:
    def __init__(self, request):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setblocking(False)
        self.state = CONNECTING
        self.unsent = request
        self.header = b""
        self.body_left = None
        self.status = None
        self.outcome = None

    def take(self, data):
        """Reads DATA of the answer; returns True once the answer is complete."""
        if self.body_left is None:
            self.header += data
            end = self.header.find(b"\r\n\r\n")
            if end < 0:
                return False
            lines = self.header[:end].split(b"\r\n")
            self.status = int(lines[0].split()[1])
            length = 0
            for line in lines[1:]:
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value.strip())
            self.body_left = length - (len(self.header) - end - 4)
            self.header = b""
        else:
            self.body_left -= len(data)
        return self.body_left <= 0


def settle(connections, selector, figures, deadline):
    """Drives every connection until it is answered or failed, or the deadline passes."""
    unsettled = len(connections)
    while unsettled and time.monotonic() < deadline:
        for key, _ in selector.select(timeout=max(0.0, min(0.2, deadline - time.monotonic()))):
            connection = key.data
            outcome = step(connection, selector)
            if outcome:
                figures[outcome] += 1
                connection.state = DONE
                connection.outcome = outcome
                unsettled -= 1
                try:
                    selector.unregister(connection.sock)
                except (KeyError, ValueError):
                    pass  # already unregistered as the socket failed
    return unsettled


def step(connection, selector):
    """Moves one ready connection on; returns the name of its outcome once it has one."""
    if connection.state == CONNECTING:
        error = connection.sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
        if error:
            return "refused"
        connection.state = SENDING
    try:
        if connection.state == SENDING:
            sent = connection.sock.send(connection.unsent)
            connection.unsent = connection.unsent[sent:]
            if not connection.unsent:
                connection.state = READING
                selector.modify(connection.sock, selectors.EVENT_READ, connection)
            return None
        data = connection.sock.recv(65536)
    except BlockingIOError:
        return None
    except (ConnectionResetError, BrokenPipeError):
        return "closed_unanswered"
    if not data:
        return "closed_unanswered"
    if connection.take(data):
        return "answered" if connection.status == 200 else "other_status"
    return None


def still_open(connection):
    try:
        return connection.sock.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--count", type=int, required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--deadline", type=float, default=20.0)
    parser.add_argument("--hold", type=float, default=2.0)
    arguments = parser.parse_args()

    request = f"GET {arguments.target} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode()
    figures = dict.fromkeys(
        ["refused", "answered", "other_status", "closed_unanswered"], 0
    )
    selector = selectors.DefaultSelector()
    connections = []
    start = time.monotonic()
    for _ in range(arguments.count):
        connection = Connection(request)
        result = connection.sock.connect_ex(("127.0.0.1", arguments.port))
        if result not in (0, errno.EINPROGRESS):
            figures["refused"] += 1
            connection.sock.close()
            continue
        selector.register(connection.sock, selectors.EVENT_WRITE, connection)
        connections.append(connection)

    settle(connections, selector, figures, start + arguments.deadline)
    settle_seconds = time.monotonic() - start
    pending = [c for c in connections if c.state != DONE]
    figures["pending_connect"] = sum(c.state == CONNECTING for c in pending)
    figures["pending_answer"] = len(pending) - figures["pending_connect"]

    time.sleep(arguments.hold)
    alive = os.path.exists(f"/proc/{arguments.pid}")
    rss_held = tree_rss_kib(arguments.pid) if alive else 0
    answered = [c for c in connections if c.outcome == "answered"]
    open_after_hold = sum(still_open(c) for c in answered)
    selector.close()
    for connection in connections:
        connection.sock.close()
    time.sleep(1.0)
    alive = os.path.exists(f"/proc/{arguments.pid}")
    rss_after = tree_rss_kib(arguments.pid) if alive else 0

    print(
        f"attempted={arguments.count}",
        *(f"{name}={value}" for name, value in figures.items()),
        f"open_after_hold={open_after_hold}",
        f"settle_seconds={settle_seconds:.1f}",
        f"rss_held_kib={rss_held}",
        f"rss_after_close_kib={rss_after}",
        f"server_alive={int(alive)}",
    )


if __name__ == "__main__":
    main()
