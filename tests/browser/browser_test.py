#!/usr/bin/env python3
"""The service in a real browser, headless Chromium driven by Selenium:

* /docs: a newcomer logs in as the demo sales user through the page,
  enters the token under "Authorize", reads a demo order and gets its
  order form as a file;
* a hosted front-end: the page loads without a token, its script runs
  and logs in with a CORS request from the same origin.

    browser_test.py SERVER_BINARY SCREENSHOT_DIR

Starts the built server on a port of its own against the throwaway
databases of scripts/test.sh (TEST_POSTGRES_CONN, TEST_ERP_CONN) and saves
a screenshot of each page under SCREENSHOT_DIR. Exits 77 (skipped) when
Chromium, its driver or Selenium is not installed, or without those
databases; every other trouble is a failure.
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

SKIPPED = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
HERE = os.path.dirname(os.path.abspath(__file__))
DEJAVU = "/usr/share/fonts/truetype/dejavu"
DEMO_ORDER_ID = "3f6c2a10-5b7e-4c1d-9a2e-000000000001"
DEMO_ORDER_NUMBER = "1-WS-3-00001"
WAIT = 30  # seconds for anything the page does


def skip_unless_ready():
    missing = [p for p in (CHROMIUM, CHROMEDRIVER) if not os.access(p, os.X_OK)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        print(f"SKIPPED: the browser tests need Chromium, its driver and Selenium (scripts/install-deps.sh "
              f"installs chromium, chromium-driver and python3-selenium); missing: {', '.join(missing)}")
        sys.exit(SKIPPED)
    if not os.environ.get("TEST_POSTGRES_CONN") or not os.environ.get("TEST_ERP_CONN"):
        print("SKIPPED: no test databases (TEST_POSTGRES_CONN, TEST_ERP_CONN); run scripts/test.sh")
        sys.exit(SKIPPED)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """The built service on its own port, hosting the front-end fixture."""

    def __init__(self, binary, workdir):
        self.port = free_port()
        self.origin = f"http://127.0.0.1:{self.port}"
        env = {
            "PATH": "/usr/bin:/bin",
            "JWT_SECRET": "browser-test-secret-0123456789",
            "POSTGRES_CONN": os.environ["TEST_POSTGRES_CONN"],
            "MSSQL_CONN": os.environ["TEST_ERP_CONN"],
            "AZURE_TENANT_ID": "tenant", "AZURE_CLIENT_ID": "client", "AZURE_CLIENT_SECRET": "secret",
            "MAIL_FROM": "noreply@example.com",
            "LISTEN_ADDR": f"127.0.0.1:{self.port}",
            "UI_DIR": os.path.join(HERE, "frontend"),
            # The front-end is served from the service's own origin.
            "APP_FRONTEND_URL": self.origin,
            "LOG_LEVEL": "info",
        }
        # The order form reads its fonts and logo from the working directory.
        os.makedirs(os.path.join(workdir, "fonts"))
        for font in ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf"):
            os.symlink(os.path.join(DEJAVU, font), os.path.join(workdir, "fonts", font))
        shutil.copytree(os.path.join(HERE, "..", "..", "public"), os.path.join(workdir, "public"))
        self.log_path = os.path.join(workdir, "server.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen([binary], cwd=workdir, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"the server ended at start-up:\n{self.output()}")
            try:
                with urllib.request.urlopen(self.origin + "/healthz", timeout=2) as r:
                    if r.status == 200:
                        return
            except OSError:
                time.sleep(0.2)
        raise RuntimeError(f"the server did not answer within 60 s:\n{self.output()}")

    def output(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def start_browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                "--window-size=1280,1400", "--lang=en-US"):
        options.add_argument(arg)
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


SERVER = None
SHOTS = None


class BrowserTest(unittest.TestCase):
    def setUp(self):
        from selenium.webdriver.support.ui import WebDriverWait

        self.browser = start_browser()
        self.addCleanup(self.browser.quit)
        self.wait = WebDriverWait(self.browser, WAIT)

    def screenshot(self, name):
        path = os.path.join(SHOTS, name)
        self.assertTrue(self.browser.save_screenshot(path), path)
        print(f"screenshot: {path}")

    def text_of(self, css):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support import expected_conditions as ec

        return self.wait.until(ec.visibility_of_element_located((By.CSS_SELECTOR, css))).text


class DocsPage(BrowserTest):
    def operation(self, operation_id):
        """Opens an operation of the page; Try it out is on for every one."""
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support import expected_conditions as ec

        # Its block's id is "operations-<tag>-<operationId>", under its area's tag.
        css = f"[id^='operations-'][id$='-{operation_id}'].opblock"
        block = self.wait.until(ec.presence_of_element_located((By.CSS_SELECTOR, css)))
        self.browser.execute_script("arguments[0].scrollIntoView({block: 'start'})", block)
        block.find_element(By.CSS_SELECTOR, ".opblock-summary-control").click()
        self.wait.until(lambda _: block.find_elements(By.CSS_SELECTOR, "button.execute"))
        return block

    def execute(self, block):
        """Runs the operation as filled in; returns the status the page shows."""
        from selenium.webdriver.common.by import By

        block.find_element(By.CSS_SELECTOR, "button.execute").click()
        status_css = ".live-responses-table tbody .response-col_status"
        self.wait.until(lambda _: block.find_elements(By.CSS_SELECTOR, status_css)
                        and block.find_element(By.CSS_SELECTOR, status_css).text.strip())
        return block.find_element(By.CSS_SELECTOR, status_css).text.strip()

    def shown_body(self, block):
        """The answer's body as the page shows it."""
        from selenium.webdriver.common.by import By

        css = ".live-responses-table .response-col_description .highlight-code pre"
        return block.find_element(By.CSS_SELECTOR, css).get_attribute("textContent")

    def authorize(self, token):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support import expected_conditions as ec

        self.browser.find_element(By.CSS_SELECTOR, ".scheme-container button.authorize").click()
        field = self.wait.until(ec.visibility_of_element_located((By.CSS_SELECTOR, ".modal-ux input")))
        field.send_keys(token)
        self.browser.find_element(By.CSS_SELECTOR, ".modal-ux .auth-btn-wrapper button.authorize").click()
        self.wait.until(lambda _: self.browser.find_elements(By.CSS_SELECTOR, ".modal-ux button.btn-done"))
        self.browser.find_element(By.CSS_SELECTOR, ".modal-ux button.btn-done").click()
        self.wait.until(ec.invisibility_of_element_located((By.CSS_SELECTOR, ".modal-ux")))

    def test_a_newcomer_logs_in_and_reads_a_demo_order(self):
        self.browser.get(SERVER.origin + "/docs")
        self.assertIn("Korvel wholesale sales API", self.text_of(".information-container .title"))
        self.screenshot("docs-start.png")

        from selenium.webdriver.common.by import By

        # The login's example is the demo sales user: Execute as it is.
        login = self.operation("post_api_auth_login")
        self.assertEqual(self.execute(login), "200", self.shown_body(login))
        answer = json.loads(self.shown_body(login))
        self.assertEqual(answer["user"]["username"], "ayse.demir")
        self.authorize(answer["token"])

        order = self.operation("get_api_order_get_id")
        self.assertEqual(self.execute(order), "200", self.shown_body(order))
        shown = json.loads(self.shown_body(order))
        self.assertEqual(shown["header"]["OrderHeaderID"].lower(), DEMO_ORDER_ID)
        self.assertEqual(shown["header"]["OrderNumber"], DEMO_ORDER_NUMBER)
        self.assertTrue(shown["lines"], "the demo order has lines")
        self.browser.execute_script("arguments[0].scrollIntoView({block: 'start'})",
                                    order.find_element(By.CSS_SELECTOR, ".responses-wrapper"))
        self.screenshot("docs-order.png")

        # Its order form is offered as a file, not shown as bytes.
        pdf = self.operation("get_api_order_pdf_id")
        self.assertEqual(self.execute(pdf), "200")
        link = pdf.find_element(By.LINK_TEXT, "Download file")
        self.assertEqual(link.get_attribute("download"), f"ORDER_{DEMO_ORDER_NUMBER}.pdf")

    def test_operations_are_grouped_by_area_and_placeholders_show(self):
        from selenium.webdriver.common.by import By

        with open(os.path.join(HERE, "..", "..", "api", "openapi.json"), encoding="utf-8") as f:
            areas = [t["name"] for t in json.load(f)["tags"]]
        self.browser.get(SERVER.origin + "/docs")
        self.wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, "h3.opblock-tag"))
        shown = [h.get_attribute("data-tag") for h in self.browser.find_elements(By.CSS_SELECTOR, "h3.opblock-tag")]
        self.assertEqual(shown, areas)
        self.assertFalse(self.browser.find_elements(By.CSS_SELECTOR, "[id^='operations-default-']"),
                         "no operation is left untagged")
        # "<id>" of the message reaches the reader; as HTML it would vanish.
        order = self.operation("get_api_order_get_id")
        description = order.find_element(By.CSS_SELECTOR, ".opblock-description-wrapper").text
        self.assertIn("Sipariş bulunamadı: <id>", description)
        self.screenshot("docs-areas.png")

    def test_without_a_token_the_page_shows_the_refusal(self):
        self.browser.get(SERVER.origin + "/docs/")
        order = self.operation("get_api_order_get_id")
        self.assertEqual(self.execute(order), "401")
        self.assertIn("Unauthorized", self.shown_body(order))


class HostedFrontend(BrowserTest):
    def test_the_page_loads_without_a_token_and_logs_in(self):
        # A deep link of the front-end's own routing gets its index.html.
        self.browser.get(SERVER.origin + "/orders/123")
        self.assertEqual(self.browser.title, "Korvel front-end fixture")
        self.assertEqual(self.text_of("#script"), "script ran at /orders/123")
        self.wait.until(lambda b: b.find_element("id", "login").text != "no login yet")
        self.assertEqual(self.text_of("#login"),
                         f"HTTP 200, logged in as ayse.demir, allowed origin {SERVER.origin}")
        self.screenshot("frontend.png")


def main():
    global SERVER, SHOTS
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    skip_unless_ready()
    binary, SHOTS = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(SHOTS, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix="korvel-browser-")
    try:
        SERVER = Server(binary, workdir)
        try:
            result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
        finally:
            SERVER.stop()
        if not result.wasSuccessful():
            print("--- server log ---\n" + SERVER.output()[-20000:])
            sys.exit(1)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
