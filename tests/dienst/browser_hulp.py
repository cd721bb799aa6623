"""Debian's chromium, headless, driven through chromium-driver with python3-selenium, for the
tests of the members' pages and the hall's screen in a real browser."""

import json
import os
import shutil
import sys

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
DOCS = os.environ.get("TERVALO_DOCS")

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:  # reported by overgeslagen_zonder_browser: the tests cannot run without it
    webdriver = None


def start_browser(profiel):
    """A fresh headless chromium with its own profile folder, logging the console and the network."""
    opties = webdriver.ChromeOptions()
    opties.binary_location = CHROMIUM
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--disable-dev-shm-usage", "--hide-scrollbars", "--lang=nl",
              "--user-data-dir=" + profiel):
        opties.add_argument(a)
    opties.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service(DRIVER), options=opties)
    driver.set_page_load_timeout(30)
    return driver


def maat(driver, breed, hoog, mobiel=False):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": breed, "height": hoog, "deviceScaleFactor": 1, "mobile": mobiel})


def aangevraagd(driver):
    """The URLs the pages asked for since the last call (the performance log)."""
    urls = []
    for regel in driver.get_log("performance"):
        bericht = json.loads(regel["message"])["message"]
        if bericht.get("method") == "Network.requestWillBeSent":
            urls.append(bericht["params"]["request"]["url"])
    return urls


def controleer_logboeken(test, driver, basis):
    """Every request to the service's own origin; no console error or CSP violation.
    Returns the URLs asked for."""
    urls = aangevraagd(driver)
    for url in urls:
        if url.startswith(("chrome:", "about:")):
            continue  # the browser's own blank and new-tab pages, not the service's
        test.assertTrue(url.startswith(basis + "/") or url.startswith("data:"), "a request left the origin: " + url)
    for regel in driver.get_log("browser"):
        test.assertNotEqual(regel["level"], "SEVERE", regel["message"])
        test.assertNotIn("Content Security Policy", regel["message"])
    return urls


def bewaar_schermafbeelding(driver, naam):
    """A screenshot into TERVALO_DOCS (the build's artifacts), when set."""
    if not DOCS:
        return
    os.makedirs(DOCS, exist_ok=True)
    doel = os.path.join(DOCS, naam)
    tijdelijk = doel + ".tmp.png"
    driver.save_screenshot(tijdelijk)
    os.replace(tijdelijk, doel)


def overgeslagen_zonder_browser():
    """Exits with ctest's skip code (never shown as passed) when there is no browser here."""
    if webdriver is None or not os.path.exists(CHROMIUM) or not os.path.exists(DRIVER):
        print("SKIPPED: no browser here; install chromium, chromium-driver and python3-selenium "
              "(scripts/deps.sh does)")
        sys.exit(77)


def zet_klok(driver, epoch, loopt=False):
    """The page's clock at `epoch` (seconds) from its first script on, standing still or running
    on from there; returns what klok_terug takes to undo it for the next pages."""
    if loopt:
        bron = ("(() => { const echt = Date.now.bind(Date); const verschil = %r - echt(); "
                "Date.now = () => echt() + verschil; })();" % (epoch * 1000))
    else:
        bron = "Date.now = () => %r;" % (epoch * 1000)
    return driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": bron})


def klok_terug(driver, script):
    driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", script)
