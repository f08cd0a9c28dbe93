#!/usr/bin/env python3
"""The shipped nginx site in front of the relays, served by a real nginx.

The site file is taken as shipped; only its placeholders change: the certificate (made for this
run by openssl), the listening port (a free one of 127.0.0.1) and the relays' ports (two stand-in
relays on free ports, each answering with its own name and what it received). A shopper is
curl, over https, trusting the run's authority alone.

    nginx-site-test.py --site FILE --nginx NGINX --curl CURL --openssl OPENSSL
"""

import argparse
import http.server
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HOST = "relay.example.com"
SHIPPED_RELAY_PORTS = (8470, 8471)
REQUESTS = 20

arguments = None


class StandInRelay(http.server.ThreadingHTTPServer):
    """Answers every request with its name and what reached it, keeps connections open as a
    relay does, and notes each request and each connection."""

    def __init__(self, name):
        self.name = name
        self.requests = []
        self.connections = set()
        self.lock = threading.Lock()
        super().__init__(("127.0.0.1", 0), StandInHandler)
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    @property
    def port(self):
        return self.server_address[1]

    def seen(self, path):
        with self.lock:
            return [r for r in self.requests if r["path"] == path]

    def stop(self):
        self.shutdown()
        self.server_close()


class StandInHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        record = {
            "relay": self.server.name,
            "method": self.command,
            "path": self.path,
            "host": self.headers.get("Host"),
            "forwarded_for": self.headers.get("X-Forwarded-For"),
            "forwarded_proto": self.headers.get("X-Forwarded-Proto"),
            "body_bytes": len(body),
        }
        with self.server.lock:
            self.server.requests.append(record)
            self.server.connections.add(self.client_address)
        payload = json.dumps(record).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(payload)

    do_GET = do_POST = do_HEAD = answer

    def log_message(self, *args):
        pass


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def replace_once(text, old, new):
    """The shipped file must hold each placeholder exactly once: one the test does not find is a
    change of the shipped file that this test has to follow."""
    count = text.count(old)
    if count != 1:
        raise AssertionError(f"the shipped site holds {old!r} {count} times, not once")
    return text.replace(old, new)


def make_certificate(folder):
    """An authority of this run and a certificate it issued for the site's name."""
    def run(*command):
        subprocess.run([arguments.openssl, *command], check=True, capture_output=True,
                       cwd=folder)

    run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-days", "1", "-subj", "/CN=velmora test authority", "-keyout", "ca.key", "-out", "ca.pem")
    run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-subj", f"/CN={HOST}", "-keyout", "site.key", "-out", "site.csr")
    with open(os.path.join(folder, "site.ext"), "w") as extensions:
        extensions.write(f"subjectAltName=DNS:{HOST},IP:127.0.0.1\n")
    run("x509", "-req", "-in", "site.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-days", "1", "-extfile", "site.ext", "-out", "site.pem")
    return (os.path.join(folder, "ca.pem"), os.path.join(folder, "site.pem"),
            os.path.join(folder, "site.key"))


def site_for_run(shipped, port, certificate, key, relay_ports):
    site = replace_once(shipped, "listen 443 ssl;", f"listen 127.0.0.1:{port} ssl;")
    # This machine may have no IPv6; the line is the IPv4 one's twin.
    site = replace_once(site, "    listen [::]:443 ssl;\n", "")
    site = replace_once(site, f"/etc/letsencrypt/live/{HOST}/fullchain.pem", certificate)
    site = replace_once(site, f"/etc/letsencrypt/live/{HOST}/privkey.pem", key)
    for shipped_port, relay_port in zip(SHIPPED_RELAY_PORTS, relay_ports):
        site = replace_once(site, f"server 127.0.0.1:{shipped_port};",
                            f"server 127.0.0.1:{relay_port};")
    return site


def main_configuration(folder, site_file):
    """nginx's main file around the site, as Debian's includes it into http {}, with every path
    nginx writes in the run's folder."""
    paths = {name: os.path.join(folder, name)
             for name in ("body", "proxy", "fastcgi", "uwsgi", "scgi")}
    return f"""
user root;
worker_processes 1;
daemon off;
pid {folder}/nginx.pid;
error_log {folder}/error.log notice;
events {{
    worker_connections 64;
}}
http {{
    access_log {folder}/access.log;
    client_body_temp_path {paths['body']};
    proxy_temp_path {paths['proxy']};
    fastcgi_temp_path {paths['fastcgi']};
    uwsgi_temp_path {paths['uwsgi']};
    scgi_temp_path {paths['scgi']};
    include {site_file};
}}
"""


def nginx_test(main_file, folder, prefix=None):
    """nginx -t: the main file and what it includes, with the files they name, are sound."""
    prefix_options = ["-p", prefix] if prefix else []
    return subprocess.run([arguments.nginx, "-t", *prefix_options, "-e", f"{folder}/error.log",
                           "-c", main_file], capture_output=True, text=True, timeout=30)


class NginxSiteTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="velmora-nginx-site-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.relays = [StandInRelay("first relay"), StandInRelay("second relay")]
        cls.addClassCleanup(cls.stop_relays)
        cls.authority, certificate, key = make_certificate(cls.folder)
        cls.port = free_port()
        with open(arguments.site) as shipped:
            site = site_for_run(shipped.read(), cls.port, certificate, key,
                                [relay.port for relay in cls.relays])
        cls.site_file = os.path.join(cls.folder, "velmora-relay.conf")
        with open(cls.site_file, "w") as site_file:
            site_file.write(site)
        cls.main_file = os.path.join(cls.folder, "nginx.conf")
        with open(cls.main_file, "w") as main:
            main.write(main_configuration(cls.folder, cls.site_file))

        checked = nginx_test(cls.main_file, cls.folder, prefix=cls.folder + "/")
        if checked.returncode != 0:
            raise AssertionError(f"nginx -t refuses the site:\n{checked.stderr}")
        cls.server = subprocess.Popen(
            [arguments.nginx, "-p", cls.folder + "/", "-e", f"{cls.folder}/error.log",
             "-c", cls.main_file], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        cls.addClassCleanup(cls.stop_nginx)
        cls.wait_for_nginx()

    @classmethod
    def wait_for_nginx(cls):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if cls.server.poll() is not None:
                raise AssertionError(f"nginx ended at start:\n{cls.server.stderr.read()}"
                                     f"{cls.error_log()}")
            try:
                with socket.create_connection(("127.0.0.1", cls.port), timeout=1):
                    return
            except OSError:
                time.sleep(0.05)
        raise AssertionError(f"nginx did not listen on {cls.port} within 10 s")

    @classmethod
    def error_log(cls):
        try:
            with open(os.path.join(cls.folder, "error.log")) as log:
                return log.read()
        except OSError:
            return ""

    @classmethod
    def stop_nginx(cls):
        cls.server.send_signal(signal.SIGQUIT)
        try:
            cls.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.server.kill()
            cls.server.wait()

    @classmethod
    def stop_relays(cls):
        for relay in cls.relays:
            relay.stop()

    def fetch(self, path, source="127.0.0.1", headers=(), data=None):
        """(status, answer) of an https request to the site, as a shopper's program makes it."""
        command = [arguments.curl, "--silent", "--show-error", "--max-time", "10",
                   "--cacert", self.authority, "--resolve", f"{HOST}:{self.port}:127.0.0.1",
                   "--interface", source, "--output", "-", "--write-out", "\n%{http_code}"]
        for header in headers:
            command += ["--header", header]
        if data is not None:
            command += ["--data-binary", "@-"]
        done = subprocess.run(command + [f"https://{HOST}:{self.port}{path}"], input=data,
                              capture_output=True, timeout=20)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        body, _, status = done.stdout.rpartition(b"\n")
        answer = None
        if body.startswith(b"{"):
            answer = json.loads(body)
        return int(status), answer

    def test_rest_requests_are_spread_over_the_relays(self):
        path = "/router/rest?method=taobao.tbk.item.info.get&num_iids=1"
        before = [len(relay.seen(path)) for relay in self.relays]
        served = []
        for _ in range(REQUESTS):
            status, answer = self.fetch(path)
            self.assertEqual(status, 200)
            served.append(answer["relay"])
        for relay, earlier in zip(self.relays, before):
            with self.subTest(relay=relay.name):
                count = served.count(relay.name)
                self.assertGreaterEqual(count, REQUESTS // 4, f"served: {served}")
                self.assertEqual(len(relay.seen(path)) - earlier, count)

    def test_relays_are_reached_over_kept_connections(self):
        before = [set(relay.connections) for relay in self.relays]
        for _ in range(REQUESTS):
            self.fetch("/router/rest?method=kept")
        for relay, earlier in zip(self.relays, before):
            with self.subTest(relay=relay.name):
                requests = len(relay.seen("/router/rest?method=kept"))
                self.assertGreater(requests, 1)
                self.assertLess(len(relay.connections - earlier), requests)

    def test_request_reaches_the_relay_as_sent(self):
        path = "/router/rest?method=taobao.tbk.dg.material.optional&q=%E8%BF%9E%E8%A1%A3%E8%A3%99"
        status, answer = self.fetch(path)
        self.assertEqual(status, 200)
        self.assertEqual(answer["path"], path)
        self.assertEqual(answer["host"], HOST)
        self.assertEqual(answer["forwarded_proto"], "https")

    def test_forwarded_for_names_the_address_the_request_came_from(self):
        cases = [
            ("from this machine", "127.0.0.1", ()),
            ("a forged header is replaced", "127.0.0.1", ("X-Forwarded-For: 203.0.113.9",)),
            ("from another address", "127.0.0.2", ("X-Forwarded-For: 127.0.0.1, 203.0.113.9",)),
        ]
        for name, source, headers in cases:
            with self.subTest(name):
                status, answer = self.fetch("/router/rest?method=forwarded", source, headers)
                self.assertEqual(status, 200)
                self.assertEqual(answer["forwarded_for"], source)

    def test_operators_paths_answer_this_machine_only(self):
        cases = [
            ("/healthz", "127.0.0.1", 200),
            ("/metrics", "127.0.0.1", 200),
            ("/healthz", "127.0.0.2", 403),
            ("/metrics", "127.0.0.2", 403),
        ]
        for path, source, expected in cases:
            with self.subTest(path=path, source=source):
                before = sum(len(relay.seen(path)) for relay in self.relays)
                status, answer = self.fetch(path, source)
                self.assertEqual(status, expected)
                reached = sum(len(relay.seen(path)) for relay in self.relays) - before
                self.assertEqual(reached, 1 if expected == 200 else 0)
                if expected == 200:
                    self.assertEqual(answer["path"], path)

    def test_public_document_is_read_only(self):
        document = ("/taoke/8f14e45fceea167a5a36dedd4bea2543/c9f0f895fb98ab9159f51fd0297e236d"
                    "/api.php")
        status, answer = self.fetch(document)
        self.assertEqual(status, 200)
        self.assertEqual((answer["method"], answer["path"]), ("GET", document))
        status, _ = self.fetch(document, data=b"a=1")
        self.assertEqual(status, 403)
        self.assertEqual([r["method"] for r in self.relays[0].seen(document)
                          + self.relays[1].seen(document)], ["GET"])

    def test_oversized_requests_stop_at_nginx(self):
        cases = [
            ("a body over the bound", "/router/rest?method=body", (), b"x" * (65 * 1024), 413),
            ("a query over the header buffers", "/router/rest?q=" + "x" * (9 * 1024), (), None,
             414),
            ("a header over the header buffers", "/router/rest?method=header",
             ("X-Padding: " + "x" * (9 * 1024),), None, 400),
        ]
        for name, path, headers, data, expected in cases:
            with self.subTest(name):
                status, _ = self.fetch(path, headers=headers, data=data)
                self.assertEqual(status, expected)
                self.assertEqual(sum(len(relay.seen(path)) for relay in self.relays), 0)

    def test_shipped_site_fits_into_debian_main_configuration(self):
        debian = "/etc/nginx/nginx.conf"
        if not os.path.exists(debian):
            self.skipTest("no Debian nginx.conf here")
        with open(debian) as main:
            text = main.read()
        include = re.search(r"^\s*include /etc/nginx/sites-enabled/\*;$", text, re.MULTILINE)
        self.assertIsNotNone(include, "Debian's nginx.conf no longer includes sites-enabled/")
        path = os.path.join(self.folder, "debian-nginx.conf")
        with open(path, "w") as main:
            main.write(text[:include.start()] + f"include {self.site_file};" + text[include.end():])
        # Debian's own prefix, where its main file finds the modules it loads.
        checked = nginx_test(path, self.folder)
        self.assertEqual(checked.returncode, 0, checked.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--site", "--nginx", "--curl", "--openssl"):
        parser.add_argument(option, required=True)
    arguments, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
