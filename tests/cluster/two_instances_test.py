#!/usr/bin/env python3
"""Two instances of the service behind HAProxy, as a company runs them for
failover and rolling upgrades:

* both instances answer requests sent to HAProxy;
* failed logins count across both: failures alternating between the
  instances are refused with 429 at the configured limit, also by the
  instance that saw fewer of them itself;
* one refresh token sent to both at once is renewed exactly once;
* the refresh cookie is Secure only when HAProxy (a trusted proxy) says
  the client came over TLS, never on the client's own word;
* a rolling restart (SIGTERM one, start it again, then the other) under a
  steady load of authorised reads loses no request, and the activity log
  holds one row per answered request.

    two_instances_test.py SERVER_BINARY SOURCE_DIR

Runs against the throwaway databases of scripts/test.sh (TEST_POSTGRES_CONN,
TEST_ERP_CONN). Exits 77 (skipped) only when haproxy is not installed.
"""
import http.client
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

SKIPPED = 77
HAPROXY = shutil.which("haproxy") or "/usr/sbin/haproxy"
DRAIN_SECONDS = 2
CHECK_INTERVAL = "300ms"  # x fall 2 = 0.6 s, well inside the drain
PER_USER_LIMIT = 3
ROUND = 1.0  # how often an instance shares its failed logins
USER, PASSWORD = "admin", "Demo.Admin2026"
LOAD_PATH = "/api/lookups/roles"


def fail(message):
    print(f"FAILED: {message}")
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def psql(conn, query):
    out = subprocess.run(["psql", conn, "-X", "-A", "-t", "-c", query], check=True, capture_output=True, text=True)
    return out.stdout.strip()


def request(port, method, path, body=None, headers=None, timeout=30):
    """(status, headers, body text) of one request on a connection of its own."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        data = json.dumps(body).encode() if body is not None else None
        h = dict(headers or {})
        if data is not None:
            h["Content-Type"] = "application/json"
        conn.request(method, path, body=data, headers=h)
        res = conn.getresponse()
        return res.status, res.headers, res.read().decode("utf-8", "replace")
    finally:
        conn.close()


class Instance:
    def __init__(self, name, binary, port, workdir, env):
        self.name, self.binary, self.port, self.workdir, self.env = name, binary, port, workdir, env
        self.proc = None
        self.starts = 0

    def start(self):
        self.starts += 1
        log = open(os.path.join(self.workdir, f"server-{self.starts}.log"), "w")
        env = dict(self.env, LISTEN_ADDR=f"127.0.0.1:{self.port}",
                   ACTIVITY_SPOOL_DIR=os.path.join(self.workdir, "spool"))
        self.proc = subprocess.Popen([self.binary], cwd=self.workdir, env=env, stdout=log, stderr=subprocess.STDOUT)
        deadline = time.time() + 60
        while time.time() < deadline:
            check(self.proc.poll() is None, f"{self.name} exited at start-up; see {log.name}")
            try:
                if request(self.port, "GET", "/readyz", timeout=5)[0] == 200:
                    return
            except OSError:
                pass
            time.sleep(0.1)
        fail(f"{self.name} not ready within 60 s")

    def stop(self, watch_drain=False):
        """SIGTERM, as systemd stops it; waits for the exit. watch_drain: check
        that it answers /readyz 503 at once and still serves meanwhile."""
        if not self.proc or self.proc.poll() is not None:
            return
        self.proc.send_signal(signal.SIGTERM)
        if watch_drain:
            deadline = time.time() + DRAIN_SECONDS / 2
            while True:
                status, _, body = request(self.port, "GET", "/readyz")
                if status == 503 or time.time() > deadline:
                    break
                time.sleep(0.02)
            check((status, body) == (503, "not ready: shutting down\n"), f"{self.name} draining: /readyz {status} {body!r}")
            status, _, body = request(self.port, "GET", "/healthz")
            check(status == 200, f"{self.name} draining no longer serves: {status} {body!r}")
        try:
            code = self.proc.wait(timeout=DRAIN_SECONDS + 30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail(f"{self.name} did not stop within its drain and grace periods")
        check(code == 0, f"{self.name} exited with {code} on SIGTERM")


class Load:
    """Authorised reads through HAProxy from several threads until stopped."""

    def __init__(self, port, token, user_agent, threads=4):
        self.port, self.token, self.user_agent = port, token, user_agent
        self.stop_event = threading.Event()
        self.lock = threading.Lock()
        self.answered = 0
        self.failures = []
        self.last_seen = {}  # instance name -> time of its latest answer
        self.threads = [threading.Thread(target=self.run) for _ in range(threads)]

    def run(self):
        conn = None
        while not self.stop_event.is_set():
            try:
                if conn is None:
                    conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
                conn.request("GET", LOAD_PATH, headers={"Authorization": f"Bearer {self.token}",
                                                        "User-Agent": self.user_agent})
                res = conn.getresponse()
                res.read()
                with self.lock:
                    if res.status == 200:
                        self.answered += 1
                        self.last_seen[res.headers.get("X-Korvel-Instance")] = time.time()
                    else:
                        self.failures.append(f"status {res.status}")
                if res.will_close:
                    conn.close()
                    conn = None
            except (OSError, http.client.HTTPException) as e:
                with self.lock:
                    self.failures.append(repr(e))
                if conn:
                    conn.close()
                conn = None
        if conn:
            conn.close()

    def start(self):
        for t in self.threads:
            t.start()

    def finish(self):
        self.stop_event.set()
        for t in self.threads:
            t.join()

    def wait_for(self, name, after, limit=30):
        deadline = time.time() + limit
        while time.time() < deadline:
            with self.lock:
                if self.last_seen.get(name, 0) > after:
                    return
            time.sleep(0.05)
        fail(f"HAProxy sent no request to {name} within {limit} s after its restart")


RUN = os.urandom(6).hex()  # tells this run's activity rows apart


def login(port, password, client):
    return request(port, "POST", "/api/auth/login", {"username": USER, "password": password},
                   {"X-Forwarded-For": client, "User-Agent": f"two-instances-login-{RUN}"})


def main():
    if not os.access(HAPROXY, os.X_OK):
        print("SKIPPED: haproxy is not installed (scripts/install-deps.sh installs it)")
        sys.exit(SKIPPED)
    binary, source = sys.argv[1], sys.argv[2]
    pg, erp = os.environ.get("TEST_POSTGRES_CONN"), os.environ.get("TEST_ERP_CONN")
    check(pg and erp, "no test databases (TEST_POSTGRES_CONN, TEST_ERP_CONN); run scripts/test.sh")

    work = tempfile.mkdtemp(prefix="korvel-two-instances-")
    env = {
        "PATH": "/usr/bin:/bin", "JWT_SECRET": os.urandom(16).hex(),
        "POSTGRES_CONN": pg, "MSSQL_CONN": erp,
        "AZURE_TENANT_ID": "tenant", "AZURE_CLIENT_ID": "client", "AZURE_CLIENT_SECRET": "secret",
        "MAIL_FROM": "noreply@example.com", "LOG_LEVEL": "info",
        "TRUSTED_PROXIES": "127.0.0.1,::1",
        "SHUTDOWN_DRAIN_SECONDS": str(DRAIN_SECONDS), "SHUTDOWN_GRACE_SECONDS": "5",
        "LOGIN_MAX_FAILURES_PER_USER": str(PER_USER_LIMIT),
    }
    instances = []
    for i in (1, 2):
        d = os.path.join(work, f"korvel{i}")
        os.makedirs(d)
        instances.append(Instance(f"korvel{i}", binary, free_port(), d, env))
    front = free_port()
    cfg = subprocess.run(["bash", "-c", 'source "$1/scripts/lib/haproxy.sh" && haproxy_config "$@"', "-",
                          source, f"127.0.0.1:{front}", CHECK_INTERVAL] + [str(i.port) for i in instances],
                         check=True, capture_output=True, text=True).stdout
    cfg_path = os.path.join(work, "haproxy.cfg")
    with open(cfg_path, "w") as f:
        f.write(cfg)
    haproxy = None
    try:
        for inst in instances:
            inst.start()
        haproxy = subprocess.Popen([HAPROXY, "-db", "-f", cfg_path], stdout=open(os.path.join(work, "haproxy.log"), "w"),
                                   stderr=subprocess.STDOUT)
        # Both serve: HAProxy spreads requests over both once their checks pass.
        seen, deadline = set(), time.time() + 30
        while len(seen) < 2 and time.time() < deadline:
            check(haproxy.poll() is None, f"haproxy exited; see {work}/haproxy.log")
            try:
                status, headers, _ = request(front, "GET", "/healthz")
                if status == 200:
                    seen.add(headers.get("X-Korvel-Instance"))
            except OSError:
                pass
            time.sleep(0.05)
        check(seen == {"korvel1", "korvel2"}, f"answers came from {sorted(seen)}, not from both instances")
        print("ok: both instances answer through HAProxy")

        # Failed logins from one client (named by X-Forwarded-For, which the
        # instances believe from HAProxy) alternate between the instances.
        client = f"203.0.113.{random.randint(1, 254)}"
        per_instance = {}
        for n in range(PER_USER_LIMIT):
            status, headers, body = login(front, "wrong-password", client)
            check(status == 401, f"failure {n + 1}: {status} {body!r}")
            name = headers.get("X-Korvel-Instance")
            per_instance[name] = per_instance.get(name, 0) + 1
            time.sleep(2 * ROUND + 0.5)  # written by one instance, read by the other
        check(len(per_instance) == 2, f"the failures all went to {per_instance}")
        refused = set()
        for _ in range(2):
            status, headers, body = login(front, PASSWORD, client)
            check(status == 429, f"after {PER_USER_LIMIT} failures across both instances: {status} {body!r}")
            refused.add(headers.get("X-Korvel-Instance"))
        check(refused == {"korvel1", "korvel2"}, f"only {refused} refused")
        print(f"ok: {PER_USER_LIMIT} failures split {per_instance} lock the name out on both instances")

        # One refresh token at both instances at once: renewed exactly once.
        status, headers, body = login(front, PASSWORD, "203.0.113.255")
        check(status == 200, f"login: {status} {body!r}")
        token = json.loads(body)["token"]
        cookie = headers.get("Set-Cookie", "").split(";")[0]
        check(cookie.startswith("mk_refresh="), f"login gave no refresh cookie: {headers.get('Set-Cookie')!r}")
        results = [None, None]
        barrier = threading.Barrier(2)

        def refresh(i):
            barrier.wait()
            results[i] = request(instances[i].port, "POST", "/api/auth/refresh", headers={"Cookie": cookie})[0]

        threads = [threading.Thread(target=refresh, args=(i,)) for i in (0, 1)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        check(sorted(results) == [200, 401], f"one token at both instances answered {results}")
        print("ok: one refresh token sent to both instances renews once")

        # The refresh cookie is Secure only on a trusted proxy's word that the
        # client came over TLS: HAProxy's plain front replaces a client's own
        # claim, while a trusted peer's claim (here the loopback) counts.
        for port, where, secure in ((front, "a client claiming https at HAProxy's plain front", False),
                                    (instances[0].port, "a trusted proxy forwarding https", True)):
            status, headers, body = request(port, "POST", "/api/auth/login", {"username": USER, "password": PASSWORD},
                                            {"X-Forwarded-Proto": "https", "X-Forwarded-For": "203.0.113.255"})
            check(status == 200, f"login from {where}: {status} {body!r}")
            set_cookie = headers.get("Set-Cookie", "")
            check(set_cookie.endswith("; Secure") == secure, f"cookie for {where}: {set_cookie!r}")
        print("ok: the refresh cookie is Secure only behind TLS at a trusted proxy")

        # A rolling restart under load.
        user_agent = f"two-instances-load-{RUN}"
        load = Load(front, token, user_agent)
        load.start()
        time.sleep(1)
        for inst in instances:
            inst.stop(watch_drain=True)
            restarted = time.time()
            inst.start()
            load.wait_for(inst.name, restarted)
            time.sleep(0.5)
        load.finish()
        check(not load.failures, f"{len(load.failures)} of {load.answered + len(load.failures)} requests failed "
                                 f"during the rolling restart: {load.failures[:5]}")
        check(load.answered > 50, f"only {load.answered} requests were answered")
        for inst in instances:
            inst.stop()
        rows = int(psql(pg, f"SELECT count(*) FROM mk_user_activity_log WHERE user_agent = '{user_agent}'"))
        check(rows == load.answered, f"{load.answered} requests answered, {rows} activity rows written")
        print(f"ok: rolling restart under load: {load.answered} requests, none failed, {rows} activity rows")
        # The activity log names the client HAProxy forwarded, not HAProxy.
        rows = int(psql(pg, "SELECT count(*) FROM mk_user_activity_log WHERE action_target = '/api/auth/login' "
                            f"AND ip_address = '{client}' AND user_agent = 'two-instances-login-{RUN}'"))
        check(rows == PER_USER_LIMIT + 2, f"{rows} login rows carry the client's address {client}")
        print(f"ok: the activity log holds the forwarded client address")
    finally:
        if haproxy:
            haproxy.terminate()
            haproxy.wait()
        for inst in instances:
            if inst.proc and inst.proc.poll() is None:
                inst.proc.kill()
                inst.proc.wait()
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
