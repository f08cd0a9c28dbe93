#!/usr/bin/env python3
"""The clients of bench/relay.sh: the requests it sends and the connections it opens.

    relay_clients.py paths DOCUMENT COUNT UNSIGNED SIGNED
        Writes COUNT item searches, the same search for COUNT affiliate nicks, one request path a
        line: to UNSIGNED as the program sends them to a relay (no signature), to SIGNED as the
        gateway takes them, signed with DOCUMENT's secret the way the clients sign (MD5 over
        secret + every name and value in name order + secret, upper-case hex).
    relay_clients.py hold --port PORT --pid PID --count N --path PATH [--deadline S] [--hold S]
        Opens N connections, sends one GET of PATH on each and reads its answer, keeping the
        connection; holds them all for HOLD seconds, then prints key=value figures: answered (a
        complete 200), open (answered and still open after the hold) and rss_kib (PID's VmRSS
        then).
    relay_clients.py burst --port PORT --count N --path PATH [--deadline S]
        Opens N connections, and once all are open sends one GET of PATH on each, all at once;
        prints answered=M, the answers that are a complete 200 holding an item search's answer.
"""

import argparse
import hashlib
import selectors
import socket
import sys
import time
import urllib.parse
import xml.etree.ElementTree as ElementTree

ITEM_ANSWER = b"<taobaoke_items_get_response"
ERROR_ANSWER = b"<error_response"


def item_search(nick):
    """An item search of 2010 as the program sends it, with all of its parameters."""
    return {
        "method": "taobao.taobaoke.items.get",
        "v": "2.0",
        "format": "xml",
        "sign_method": "md5",
        "timestamp": "2010-01-26 12:29:01",
        "fields": "iid,nick,title,price,pic_url,click_url,commission,commission_num,"
        "commission_rate,commission_volume",
        "keyword": "连衣裙",
        "nick": nick,
        "page_no": "1",
        "page_size": "40",
    }


def write_paths(arguments):
    document = ElementTree.parse(arguments[0]).getroot()
    key = document.findtext("api/app_key")
    secret = document.findtext("api/app_sec")
    count = int(arguments[1])
    with open(arguments[2], "w", encoding="ascii") as unsigned, open(
        arguments[3], "w", encoding="ascii"
    ) as signed:
        for n in range(count):
            params = item_search(f"velmorapub{n}")
            params["app_key"] = key
            query = "&".join(
                f"{name}={urllib.parse.quote(value, safe='')}"
                for name, value in sorted(params.items())
            )
            text = secret + "".join(name + value for name, value in sorted(params.items()))
            sign = hashlib.md5((text + secret).encode()).hexdigest().upper()
            unsigned.write(f"/router/rest?{query}\n")
            signed.write(f"/router/rest?{query}&sign={sign}\n")


class Exchange:
    """One connection and the one answer read on it."""

    def __init__(self, port, selector):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setblocking(False)
        self.sock.connect_ex(("127.0.0.1", port))
        self.connected = False
        self.unsent = b""
        self.received = b""
        self.outcome = None  # "answered", "wrong" or "closed" once settled
        selector.register(self.sock, selectors.EVENT_WRITE, self)

    def complete(self):
        """Whether the answer read so far is whole: its header and Content-Length's bytes."""
        end = self.received.find(b"\r\n\r\n")
        if end < 0:
            return False
        length = 0
        for line in self.received[:end].split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value)
        return len(self.received) - end - 4 >= length

    def judge(self):
        good = self.received.startswith(b"HTTP/1.1 200") and ITEM_ANSWER in self.received
        return "answered" if good and ERROR_ANSWER not in self.received else "wrong"


def drive(exchanges, selector, deadline, until):
    """Moves the connections on until UNTIL(exchanges) holds or the deadline passes."""
    while not until(exchanges) and time.monotonic() < deadline:
        for key, _ in selector.select(timeout=0.2):
            exchange = key.data
            try:
                if not exchange.connected:
                    if exchange.sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR):
                        exchange.outcome = "closed"
                        selector.unregister(exchange.sock)
                        continue
                    exchange.connected = True
                    selector.modify(exchange.sock, selectors.EVENT_READ, exchange)
                if exchange.unsent:
                    exchange.unsent = exchange.unsent[exchange.sock.send(exchange.unsent) :]
                    if not exchange.unsent:
                        selector.modify(exchange.sock, selectors.EVENT_READ, exchange)
                    continue
                data = exchange.sock.recv(65536)
            except BlockingIOError:
                continue
            except OSError:
                data = b""
            if not data:
                exchange.outcome = "closed"
                selector.unregister(exchange.sock)
                continue
            exchange.received += data
            if exchange.complete():
                exchange.outcome = exchange.judge()
                selector.unregister(exchange.sock)


def send_all(exchanges, selector, request):
    for exchange in exchanges:
        if exchange.outcome is None:
            exchange.unsent = request
            selector.modify(exchange.sock, selectors.EVENT_READ | selectors.EVENT_WRITE, exchange)


def settled(exchanges):
    return all(e.outcome is not None for e in exchanges)


def still_open(exchange):
    try:
        return exchange.sock.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False


def rss_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def parser_of_connections():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--count", type=int, required=True)
    parser.add_argument("--path", required=True)
    parser.add_argument("--deadline", type=float, default=20.0)
    return parser


def connect(parsed, deadline):
    selector = selectors.DefaultSelector()
    exchanges = [Exchange(parsed.port, selector) for _ in range(parsed.count)]
    drive(exchanges, selector, deadline, lambda all_: all(e.connected or e.outcome for e in all_))
    request = f"GET {parsed.path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode()
    return selector, exchanges, request


def hold(arguments):
    parser = parser_of_connections()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--hold", type=float, default=2.0)
    parsed = parser.parse_args(arguments)
    deadline = time.monotonic() + parsed.deadline
    selector, exchanges, request = connect(parsed, deadline)
    send_all(exchanges, selector, request)
    drive(exchanges, selector, deadline, settled)
    time.sleep(parsed.hold)
    answered = [e for e in exchanges if e.outcome == "answered"]
    held = sum(still_open(e) for e in answered)
    print(f"answered={len(answered)} open={held} rss_kib={rss_kib(parsed.pid)}")


def burst(arguments):
    parsed = parser_of_connections().parse_args(arguments)
    deadline = time.monotonic() + parsed.deadline
    selector, exchanges, request = connect(parsed, deadline)
    # Every connection is open before the first request goes: the requests then all arrive
    # within the few milliseconds that writing them takes.
    send_all(exchanges, selector, request)
    drive(exchanges, selector, deadline, settled)
    print(f"answered={sum(e.outcome == 'answered' for e in exchanges)}")


def main():
    commands = {"paths": write_paths, "hold": hold, "burst": burst}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](sys.argv[2:])


if __name__ == "__main__":
    main()
