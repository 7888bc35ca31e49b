"""The page in a real browser (Debian's chromium, headless, driven by chromedriver through
selenium), used as a person would, on a desktop's screen (1280x800) and a phone's (390x844):
fill in Sirius and watch the result follow, make a mistake, try another star and go back,
share the address, print it, upload a catalogue, explore its H-R diagram and model one of its
stars. axe-core (from npm, installed into the build folder by the test) checks each state
against WCAG 2.2 AA. Each state is saved as a screenshot in the test's output folder."""

import base64
import decimal
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import urllib.parse
from xml.etree import ElementTree

import pytest

from server import STARS, Server, run

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
IN_CI = os.environ.get("CI", "").lower() == "true"


def _missing():
    missing = [p for p in (CHROMIUM, DRIVER) if not os.path.exists(p)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    if not shutil.which("npm"):
        missing.append("npm (for axe-core)")
    return missing


if _missing():
    message = "browser tests need chromium, chromium-driver, python3-selenium and npm; missing: " + ", ".join(_missing())
    if IN_CI:
        raise RuntimeError(message + " (CI must have them: ./setup installs them)")
    pytest.exit(message, returncode=77)

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.options import Options  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.common.print_page_options import PrintOptions  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

OUTPUT = os.environ.get("MARIVOLT_TEST_OUTPUT") or tempfile.mkdtemp(prefix="marivolt-browser-")
os.makedirs(OUTPUT, exist_ok=True)
SIRIUS = ["scan", "--name", "Sirius", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1",
          "--class", "V", "--chemistry", "schwarzschild"]
SIRIUS_QUERY = "ly=8.7&vmag=-1.42&type=A1&class=V&chemistry=schwarzschild&name=Sirius"
VEGA = ["scan", "--name", "Vega", "--ly", "25", "--vmag", "0.03", "--type", "A0"]
DESKTOP, PHONE = (1280, 800), (390, 844)
# The table's columns as the page orders them (the command's order: step, distance, L, M, R,
# Tc, ratio, verdict, age, flags): what answers first, the model's values after.
ORDER = [0, 1, 7, 6, 8, 2, 3, 4, 5, 9]
AXE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"]


@pytest.fixture(scope="module")
def server():
    with Server("--jobs", "4") as s:
        yield s


@pytest.fixture(scope="module")
def axe():
    """axe-core's script, installed from npm into a cache folder beside the test's output
    (in the build folder), once."""
    cache = os.path.join(os.path.dirname(os.path.abspath(OUTPUT)), "npm-axe-core")
    script = os.path.join(cache, "node_modules", "axe-core", "axe.min.js")
    if not os.path.exists(script):
        os.makedirs(cache, exist_ok=True)
        done = subprocess.run(["npm", "install", "--prefix", cache, "--no-audit", "--no-fund",
                               "--no-save", "--cache", os.path.join(cache, ".npm"), "axe-core@4"],
                              capture_output=True, text=True, timeout=300)
        if done.returncode != 0 or not os.path.exists(script):
            message = "npm install axe-core failed: " + done.stderr[-2000:]
            if IN_CI:
                raise RuntimeError(message)
            pytest.skip(message)
    with open(script, encoding="utf-8") as f:
        return f.read()


@pytest.fixture(scope="module")
def browser():
    profile = tempfile.mkdtemp(prefix="marivolt-chromium-")
    downloads = os.path.join(OUTPUT, "downloads")
    shutil.rmtree(downloads, ignore_errors=True)
    os.makedirs(downloads)
    options = Options()
    options.binary_location = CHROMIUM
    for arg in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--window-size=1280,800"]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    driver.downloads = downloads
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def screen(driver, size):
    """The browser's device emulation at a screen size (a headless window has a minimum width
    of its own); a phone's with touch and two device pixels per CSS pixel."""
    width, height = size
    phone = width < 600
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 2 if phone else 1,
                            "mobile": phone})


def wait(driver, condition, timeout=30):
    return WebDriverWait(driver, timeout, poll_frequency=0.05).until(lambda d: condition(d))


def shot(driver, name):
    driver.save_screenshot(os.path.join(OUTPUT, name + ".png"))


def open_page(driver, server, query=""):
    driver.get(server.url + ("?" + query if query else ""))
    wait(driver, lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "true")


def check_axe(driver, axe, state):
    """No violation of WCAG 2.0, 2.1 and 2.2 A and AA that axe-core finds in the page as it is."""
    driver.execute_script(axe)
    violations = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {runOnly: {type: 'tag', values: arguments[0]}, resultTypes: ['violations']})"
        ".then(r => done(r.violations.map(v => ({id: v.id, help: v.help,"
        "  nodes: v.nodes.slice(0, 5).map(n => n.target.join(' ') + ': ' + n.failureSummary)}))))"
        ".catch(e => done([{id: 'axe failed', help: String(e), nodes: []}]));", AXE_TAGS)
    assert violations == [], state + ":\n" + json.dumps(violations, indent=1)


def scan_json(args):
    code, out, err = run(*args, "--format", "json")
    assert code == 0, err
    return json.loads(out)


def table_rows(args):
    """The step rows of `scan --format table`, as cells: nine without spaces, then the flags,
    in the page's order of the columns."""
    code, out, _ = run(*args)
    lines = out.decode().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("step "))
    rows = []
    for line in lines[start + 1:]:
        if not line:
            break
        cells = line.split()
        cells = cells[:9] + [" ".join(cells[9:])]
        rows.append([cells[i] for i in ORDER])
    return rows


def fill(driver, values):
    for name, value in values.items():
        element = driver.find_element(By.NAME, name)
        if element.tag_name == "select":
            Select(element).select_by_value(value)
        else:
            element.clear()
            element.send_keys(value)


def zams_text(driver):
    return driver.find_element(By.ID, "zams").text


def page_steps(driver):
    rows = driver.find_elements(By.CSS_SELECTOR, "table.steps tbody tr")
    return [[c.get_attribute("textContent") for c in r.find_elements(By.CSS_SELECTOR, "th, td")] for r in rows]


def result_state(driver):
    return driver.execute_script(
        "const r = document.getElementById('result');"
        "return {stale: r.hasAttribute('data-stale'), busy: r.getAttribute('aria-busy'), hidden: r.hidden};")


def scan_requests(driver):
    """The /api/scan requests the page made since the last clear, by format."""
    return driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => e.name)"
        ".filter(n => n.includes('/api/scan?')).map(n => new URL(n).searchParams.get('format'));")


def settle(driver):
    """Waits until no scan is being computed and the result matches the form."""
    wait(driver, lambda d: (lambda s: s["busy"] is None and not s["stale"])(result_state(d)))


def test_one_star_as_a_user(server, browser, axe):
    screen(browser, DESKTOP)
    open_page(browser, server)
    check_axe(browser, axe, "the empty page")
    assert browser.title == "MARIVOLT"
    # The form comes from the field table: every field's name is a control, the distance
    # fields as the unit of one distance; every control names the live region of its error.
    table = json.loads(server.get("/api/fields")[2])
    units = [o.get_attribute("value") for o in browser.find_elements(By.CSS_SELECTOR, "select[name=distance_unit] option")]
    assert units == [f["name"] for f in table if f["group"] == "distance" and f["kind"] == "number"]
    for f in table:
        if f["name"] not in units:
            control = browser.find_element(By.NAME, f["name"])
            assert control.get_attribute("title") == f["help"]
            label = browser.find_element(By.CSS_SELECTOR, "label[for='%s']" % control.get_attribute("id"))
            # The errors group starts folded: its labels are there, not shown.
            assert label.get_attribute("textContent").startswith(f["name"])
            error = browser.find_element(By.ID, control.get_attribute("aria-describedby"))
            assert error.get_attribute("data-field") == f["name"]
            assert error.get_attribute("aria-live") == "polite"
    assert browser.find_element(By.NAME, "name").get_attribute("placeholder") == "star"
    # The live regions are in the page while empty (not display:none), so that what comes
    # into them is read out.
    for selector in ["#scan-state", "span.error[data-field=vmag]", "#err-catalogue", "#err-form"]:
        assert browser.execute_script(
            "return getComputedStyle(document.querySelector(arguments[0])).display", selector) != "none", selector
    assert browser.find_element(By.ID, "err-catalogue").get_attribute("role") == "alert"
    shot(browser, "01-form")

    sirius = scan_json(SIRIUS)
    fill(browser, {"distance": "8.7", "distance_unit": "ly", "vmag": "-1.42", "type": "A1",
                   "class": "V", "chemistry": "schwarzschild", "name": "Sirius"})
    browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
    wait(browser, lambda d: sirius["zams"]["note"] in zams_text(d) and "Sirius" in zams_text(d))
    settle(browser)
    assert "At the nominal distance: " + sirius["steps"][10]["verdict"] in zams_text(browser)
    steps = page_steps(browser)
    assert len(steps) == len(sirius["steps"]) == 20
    assert steps == table_rows(SIRIUS)
    heads = [h.get_attribute("textContent") for h in browser.find_elements(By.CSS_SELECTOR, "table.steps thead th")]
    assert heads == ["step", "distance ly", "verdict", "Lnuc/Lobs", "age yr", "L/Lsun", "M/Msun",
                     "R/Rsun", "Tc K", "flags"]
    assert browser.title == "Sirius \u2014 MARIVOLT"
    svg = [s for s in browser.find_elements(By.CSS_SELECTOR, "#picture svg") if s.is_displayed()]
    assert len(svg) == 1 and svg[0].size["width"] > 300
    links = [a for a in browser.find_elements(By.CSS_SELECTOR, "#result a.download")
             if a.is_displayed()]
    formats = sorted(a.get_attribute("data-format") for a in links)
    assert formats == ["csv", "csv", "json", "report", "svg"]
    # The second CSV has every quantity of `scan --columns all`.
    every = [a.get_attribute("href") for a in links if a.get_attribute("data-columns") == "all"]
    assert len(every) == 1 and "format=csv&columns=all&download=1" in every[0]
    assert "ly=8.7" in browser.current_url and "type=A1" in browser.current_url
    check_axe(browser, axe, "a result")
    shot(browser, "02-sirius")

    # The scan curve gives a step's values under the pointer.
    marks = json.loads(server.get("/api/scan?" + SIRIUS_QUERY + "&format=page")[2])["marks"]
    wide = svg[0]
    scale = wide.size["width"] / browser.execute_script("return arguments[0].viewBox.baseVal.width", wide)
    step = next(m for m in marks if m["step"] == 4)
    # All of it on the screen (the pointer's offsets are from the centre of what is in view).
    browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", wide)
    ActionChains(browser).move_to_element_with_offset(
        wide, int(step["x"] * scale - wide.size["width"] / 2), int(step["y"] * scale - wide.size["height"] / 2)).perform()
    tip = browser.find_element(By.ID, "step-tip")
    wait(browser, lambda d: tip.is_displayed())
    assert tip.text.split("\n")[:4] == ["step 4", "distance ly: " + steps[4][1], "verdict: " + steps[4][2],
                                        "Lnuc/Lobs: " + steps[4][3]]

    # A bad magnitude: the engine's words beside the field, tied to it; the result of the
    # star before is marked out of date, and the form still works.
    fill(browser, {"vmag": "abc"})
    span = browser.find_element(By.CSS_SELECTOR, "span.error[data-field=vmag]")
    wait(browser, lambda d: span.text != "")
    assert span.text == "vmag: abc is not a number (one decimal number such as 8.7, -1.42 or 2.3e+01)"
    vmag = browser.find_element(By.NAME, "vmag")
    assert vmag.get_attribute("aria-invalid") == "true"
    assert vmag.get_attribute("aria-describedby") == span.get_attribute("id")
    assert sirius["zams"]["note"] in zams_text(browser)
    assert result_state(browser)["stale"]
    # The address follows the form, refusal and all.
    assert "vmag=abc" in browser.current_url
    check_axe(browser, axe, "a refusal")
    shot(browser, "03-bad-vmag")

    # Another star, submitted with Enter; then the back button brings Sirius again.
    vega = scan_json(VEGA)
    fill(browser, {"distance": "25", "vmag": "0.03", "type": "A0", "class": "", "chemistry": "",
                   "name": "Vega"})
    browser.find_element(By.NAME, "vmag").send_keys(Keys.ENTER)
    wait(browser, lambda d: vega["zams"]["note"] in zams_text(d) and "Vega" in zams_text(d))
    settle(browser)
    assert span.text == ""
    assert page_steps(browser) == table_rows(VEGA)
    assert browser.title == "Vega \u2014 MARIVOLT"
    shot(browser, "04-vega")
    browser.back()
    wait(browser, lambda d: "Sirius" in zams_text(d) and sirius["zams"]["note"] in zams_text(d))
    assert browser.find_element(By.NAME, "vmag").get_attribute("value") == "-1.42"
    assert page_steps(browser) == table_rows(SIRIUS)
    shot(browser, "05-back")

    # The errors group is folded away; opened, an error gives the error-bar block of the table.
    browser.find_element(By.CSS_SELECTOR, "#group-errors > summary").click()
    fill(browser, {"vmag_error": "0.05"})
    browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
    block = browser.find_element(By.ID, "errorbars")
    wait(browser, lambda d: block.is_displayed() and block.text.startswith("with errors:"))
    code, out, _ = run(*SIRIUS, "--vmag-error", "0.05")
    text = out.decode()
    assert block.get_attribute("textContent") == text[text.index("\nwith errors:") + 1:].rstrip("\n")
    # Below the picture, the histograms of the draws: the command's --plot-draws SVG, inline,
    # and its download link.
    code, out, _ = run(*SIRIUS, "--vmag-error", "0.05", "--plot-draws", "-", "--output", os.devnull)
    assert code == 0
    want = ElementTree.fromstring(out)
    draws = browser.find_element(By.ID, "draws")
    wait(browser, lambda d: draws.is_displayed() and d.find_elements(By.CSS_SELECTOR, "#draws > svg"))
    shown = browser.execute_script(
        "const svg = document.querySelector('#draws > svg');"
        "return [svg.querySelector('title').textContent, svg.getElementsByTagName('*').length,"
        " document.querySelector('#picture').compareDocumentPosition(svg) & Node.DOCUMENT_POSITION_FOLLOWING];")
    assert shown[0] == want.find("{http://www.w3.org/2000/svg}title").text
    assert shown[1] == len(list(want.iter())) - 1
    assert shown[2]
    link = browser.find_element(By.CSS_SELECTOR, "#result a.download[data-format=draws]")
    assert link.is_displayed() and link.get_attribute("href").endswith("format=draws&download=1")
    settle(browser)
    check_axe(browser, axe, "a result with error bars")
    browser.execute_script("arguments[0].scrollIntoView()", draws)
    shot(browser, "06-error-bars")

    # A shared address with an error field opens the Uncertainties to show it.
    open_page(browser, server, SIRIUS_QUERY + "&vmag_error=0.05")
    wait(browser, lambda d: d.find_elements(By.CSS_SELECTOR, "#draws > svg"))
    assert browser.find_element(By.ID, "group-errors").get_attribute("open") is not None
    assert browser.find_element(By.NAME, "vmag_error").get_attribute("value") == "0.05"

    # The address alone shows its star; without errors, no histograms and no link to them.
    open_page(browser, server, "ly=25&vmag=0.03&type=A0&name=Vega")
    wait(browser, lambda d: vega["zams"]["note"] in zams_text(d))
    assert browser.find_element(By.ID, "group-errors").get_attribute("open") is None
    assert not browser.find_element(By.ID, "draws").is_displayed()
    assert not browser.find_element(By.CSS_SELECTOR, "#result a.download[data-format=draws]").is_displayed()
    assert vega["warnings"] == [] and browser.find_elements(By.CSS_SELECTOR, "#notes li.validity") == []

    # A star the model cannot vouch for: its validity warnings, as the command gives them,
    # with the result; the next star's result replaces them.
    m9 = ["scan", "--name", "M9", "--ly", "10", "--vmag", "18", "--type", "M9"]
    dwarf = scan_json(m9)
    assert [w["code"] for w in dwarf["warnings"]] == [
        "teff_outside_tables", "age_beyond_universe", "mass_outside_0.08_150_msun"]
    open_page(browser, server, "ly=10&vmag=18&type=M9&name=M9")
    wait(browser, lambda d: dwarf["zams"]["note"] in zams_text(d) and "M9" in zams_text(d))
    items = browser.find_elements(By.CSS_SELECTOR, "#notes li.validity")
    assert [(i.get_attribute("data-code"), i.text) for i in items] == [
        (w["code"], w["code"] + ": " + w["message"]) for w in dwarf["warnings"]]
    assert all(i.is_displayed() for i in items)
    shot(browser, "07-warnings")
    browser.back()
    wait(browser, lambda d: vega["zams"]["note"] in zams_text(d) and "Vega" in zams_text(d))
    assert browser.find_elements(By.CSS_SELECTOR, "#notes li.validity") == []


def test_the_result_follows_the_form(server, browser):
    screen(browser, DESKTOP)
    open_page(browser, server, SIRIUS_QUERY)
    wait(browser, lambda d: "Sirius" in zams_text(d))
    settle(browser)
    entries = browser.execute_script("return history.length")
    browser.execute_script("performance.clearResourceTimings()")

    # Typing recomputes without Scan: the last value typed wins, each answer cancels the one
    # in flight, and the address follows in one history entry (Sirius stays behind it).
    vmag = browser.find_element(By.NAME, "vmag")
    vmag.clear()
    for value in ["0", "0.", "0.0", "0.03"]:
        vmag.send_keys(value[-1])
        # The old result is marked out of date the moment the form changes.
        assert result_state(browser)["stale"]
    name = browser.find_element(By.NAME, "name")
    name.clear()
    name.send_keys("Typed")
    want = scan_json(["scan", "--name", "Typed", "--ly", "8.7", "--vmag", "0.03", "--type", "A1",
                      "--class", "V", "--chemistry", "schwarzschild"])
    wait(browser, lambda d: "Typed" in zams_text(d) and want["zams"]["note"] in zams_text(d))
    settle(browser)
    assert browser.title == "Typed \u2014 MARIVOLT"
    assert "vmag=0.03" in browser.current_url and "name=Typed" in browser.current_url
    assert browser.execute_script("return history.length") == entries + 1
    # Typed faster than the delay, the keys came to fewer scans than keys (the debounce).
    assert 1 <= len(scan_requests(browser)) < 9, scan_requests(browser)

    # One request per scan: Enter asks once, for format=page; the star typed keeps its entry,
    # and going back brings Sirius.
    browser.execute_script("performance.clearResourceTimings()")
    name.send_keys(Keys.ENTER)
    wait(browser, lambda d: len(scan_requests(d)) == 1)
    settle(browser)
    assert scan_requests(browser) == ["page"]
    assert browser.execute_script("return history.length") == entries + 1
    browser.back()
    wait(browser, lambda d: "Sirius" in zams_text(d))
    settle(browser)
    assert browser.find_element(By.NAME, "vmag").get_attribute("value") == "-1.42"
    browser.forward()
    wait(browser, lambda d: "Typed" in zams_text(d))
    settle(browser)
    # With an error field, twice: the page, then the histograms of the draws.
    browser.find_element(By.CSS_SELECTOR, "#group-errors > summary").click()
    fill(browser, {"vmag_error": "0.05"})
    wait(browser, lambda d: d.find_elements(By.CSS_SELECTOR, "#draws > svg"))
    settle(browser)
    browser.execute_script("performance.clearResourceTimings()")
    browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
    wait(browser, lambda d: len(scan_requests(d)) == 2)
    assert scan_requests(browser) == ["page", "draws"]

    # A slow scan (100,000 draws) is busy, said so, and cancelled by the next change.
    fill(browser, {"samples": "100000"})
    wait(browser, lambda d: result_state(d)["busy"] == "true")
    assert result_state(browser)["stale"]
    assert browser.find_element(By.ID, "scan-state").text == "Computing\u2026"
    shot(browser, "08-busy")
    fill(browser, {"samples": "", "vmag_error": "", "name": "Quick"})
    wait(browser, lambda d: "Quick" in zams_text(d), timeout=60)
    settle(browser)
    assert browser.find_element(By.ID, "scan-state").text == ""
    assert "samples" not in browser.current_url
    time.sleep(0.5)  # the cancelled scan, had it not been, would come back now
    assert "Quick" in zams_text(browser) and not browser.find_element(By.ID, "errorbars").is_displayed()

    # The copy-link button puts the address on the clipboard.
    browser.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": server.url.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    browser.find_element(By.ID, "copy-link").click()
    wait(browser, lambda d: d.find_element(By.ID, "copy-state").text != "")
    copied = browser.execute_async_script(
        "const done = arguments[0]; navigator.clipboard.readText().then(done, e => done('error: ' + e));")
    assert copied == browser.current_url


def test_a_star_in_parsecs_reads_in_parsecs(server, browser):
    screen(browser, DESKTOP)
    star = ["scan", "--name", "Sirius", "--pc", "2.6687", "--vmag", "-1.42", "--type", "A1"]
    open_page(browser, server, urllib.parse.urlencode(
        {"name": "Sirius", "pc": "2.6687", "vmag": "-1.42", "type": "A1"}))
    # The ZAMS distance also in parsecs, as the command's table says it.
    code, out, _ = run(*star)
    note = next(l for l in out.decode().splitlines() if l.startswith("ZAMS distance "))
    assert " ly = " in note and " pc " in note, note
    wait(browser, lambda d: note in zams_text(d))
    assert "(2.6687 pc)" in zams_text(browser)
    heads = [h.text for h in browser.find_elements(By.CSS_SELECTOR, "table.steps thead th")]
    assert heads[:3] == ["step", "distance pc", "verdict"]
    assert page_steps(browser) == table_rows(star)

    # The heading's distances as the table rounds them ("3.51 pc = 11.4426 ly"), never the
    # double's every digit (11.442599999999999).
    for pc, name in [("3.51", "Procyon"), ("2.6687", "Sirius")]:
        open_page(browser, server, urllib.parse.urlencode(
            {"name": name, "pc": pc, "vmag": "0.34", "type": "F5"}))
        _, out, _ = run("scan", "--name", name, "--pc", pc, "--vmag", "0.34", "--type", "F5")
        ly = out.decode().splitlines()[1].split(" = ")[1].split(" ly")[0]
        wait(browser, lambda d: name in zams_text(d))
        heading = browser.find_element(By.CSS_SELECTOR, "#zams h3").text
        assert heading == name + ", F5 V, Teff 6540 K, at " + ly + " ly (" + pc + " pc)", heading


def layout_faults(driver):
    """What is cut off or runs over on the page as it is shown: the document wider than the
    screen, a label or control wider than its box, text in a picture under 11 px, a box
    wider than its parent."""
    return driver.execute_script("""
      const faults = [];
      const root = document.documentElement;
      if (root.scrollWidth > window.innerWidth) faults.push('page ' + root.scrollWidth + ' > ' + window.innerWidth);
      const visible = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
      for (const e of document.querySelectorAll('label, .field select, .field input, .pair, #errorbars, #zams, figure, .hr-tools, .pager, .downloads')) {
        if (!visible(e)) continue;
        if (e.scrollWidth > e.clientWidth + 1) faults.push((e.id || e.getAttribute('for') || e.tagName) + ' clipped: ' + e.scrollWidth + ' > ' + e.clientWidth);
        const r = e.getBoundingClientRect(), p = e.parentElement.getBoundingClientRect();
        if (r.right > p.right + 1 || r.left < p.left - 1) faults.push((e.id || e.getAttribute('for') || e.tagName) + ' outside its box');
      }
      for (const svg of document.querySelectorAll('#picture svg, #draws svg')) {
        if (!visible(svg)) continue;
        const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
        for (const t of svg.querySelectorAll('text')) {
          const px = parseFloat(t.getAttribute('font-size')) * scale;
          if (px < 11) faults.push('picture text ' + px.toFixed(1) + ' px: ' + t.textContent);
        }
      }
      return faults;""")


@pytest.mark.parametrize("size", [DESKTOP, PHONE], ids=["desktop", "phone"])
def test_layout_without_clipping(server, browser, axe, size):
    screen(browser, size)
    try:
        open_page(browser, server, SIRIUS_QUERY + "&vmag_error=0.05&teff_error=200&ly_error=0.1")
        wait(browser, lambda d: "Sirius" in zams_text(d) and d.find_elements(By.CSS_SELECTOR, "#draws > svg"))
        settle(browser)
        name = "%dx%d" % size
        assert layout_faults(browser) == [], name
        steps = browser.find_element(By.CSS_SELECTOR, "table.steps").find_element(By.XPATH, "..")
        hint = browser.find_element(By.ID, "steps-hint")
        overflows = browser.execute_script("return arguments[0].scrollWidth > arguments[0].clientWidth", steps)
        if size == PHONE:
            # The key columns in sight first, the rest a sideways scroll away, and said so.
            assert overflows and hint.is_displayed()
            visible = browser.execute_script(
                "const box = arguments[0].getBoundingClientRect();"
                "return [...arguments[0].querySelectorAll('thead th')]"
                ".filter(th => th.getBoundingClientRect().right <= box.right + 1).map(th => th.textContent);", steps)
            assert visible[:3] == ["step", "distance ly", "verdict"], visible
            browser.execute_script("arguments[0].scrollLeft = arguments[0].scrollWidth", steps)
            flags = browser.find_element(By.CSS_SELECTOR, "table.steps thead th:last-child")
            assert flags.text == "flags" and flags.is_displayed()
            # Typing keeps its place and its focus; after Scan on a phone the summary comes
            # into view, with the focus.
            fill(browser, {"vmag_error": "", "teff_error": "", "ly_error": ""})
            settle(browser)
            vmag = browser.find_element(By.NAME, "vmag")
            browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", vmag)
            place = browser.execute_script("return window.scrollY")
            vmag.send_keys(Keys.END, "0")
            wait(browser, lambda d: "vmag=-1.420" in d.current_url)
            settle(browser)
            assert browser.execute_script("return [window.scrollY, document.activeElement.name]") == [place, "vmag"]
            browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
            wait(browser, lambda d: d.execute_script("return document.activeElement.id") == "summary")
            top, bottom = browser.execute_script(
                "const r = document.getElementById('summary').getBoundingClientRect(); return [r.top, r.bottom];")
            assert 0 <= top and bottom <= size[1], (top, bottom)
            shot(browser, "09-phone-summary")
        else:
            # On a desktop the whole table is in sight.
            assert not overflows and not hint.is_displayed()
        browser.find_element(By.CSS_SELECTOR, "#group-errors").get_attribute("open")
        shot(browser, "10-layout-" + name)
        assert layout_faults(browser) == [], name
        check_axe(browser, axe, "a result on " + name)
    finally:
        screen(browser, DESKTOP)


def test_printed_on_a4(server, browser):
    screen(browser, DESKTOP)
    open_page(browser, server, SIRIUS_QUERY)
    wait(browser, lambda d: "Sirius" in zams_text(d))
    settle(browser)
    # A4 less the page's margins is 186 mm wide: about 703 CSS px.
    browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": 703, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
    try:
        shown = browser.execute_script("""
          const on = (s) => { const e = document.querySelector(s); return !!e && e.getClientRects().length > 0; };
          const steps = document.querySelector('table.steps');
          return {form: on('#star'), catalogue: on('#catalogue-part'), summary: on('#summary'),
                  picture: on('#picture .svg-wide svg'), narrow: on('#picture .svg-narrow svg'),
                  table: on('table.steps'), rows: steps.tBodies[0].rows.length,
                  fits: steps.getBoundingClientRect().right <= document.documentElement.clientWidth,
                  page: document.documentElement.scrollWidth <= document.documentElement.clientWidth};""")
        assert shown == {"form": False, "catalogue": False, "summary": True, "picture": True,
                         "narrow": False, "table": True, "rows": 20, "fits": True, "page": True}
        shot(browser, "11-print")
    finally:
        browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        screen(browser, DESKTOP)
    # Printed: the summary, the picture and the whole table on A4, in two pages at most.
    options = PrintOptions()
    options.page_width, options.page_height = 21.0, 29.7
    pdf = base64.b64decode(browser.print_page(options))
    pages = len(re.findall(rb"/Type\s*/Page[^s]", pdf))
    assert 1 <= pages <= 2, pages


def upload(browser, path):
    before = browser.execute_script(
        "return performance.getEntriesByType('resource').filter(e => e.name.endsWith('/api/batch')).length")
    browser.find_element(By.NAME, "catalogue").send_keys(os.path.abspath(path))
    wait(browser, lambda d: d.execute_script(
        "return performance.getEntriesByType('resource').filter(e => e.name.endsWith('/api/batch')).length") > before)


def plotted(rows_jsonl):
    return [r for r in map(json.loads, rows_jsonl.decode().splitlines())
            if r["status"] == "ok" and r["teff_k"] and r["luminosity_lsun"] and r["luminosity_lsun"] > 0]


def js4(x):
    """A number as the page rounds it for the diagram: four significant digits, written as
    JavaScript's String(Number) writes it (no ".0" on a whole number)."""
    v = float("%.4g" % x)
    assert v == 0 or 1e-6 <= abs(v) < 1e21, v  # where JavaScript writes it without an exponent
    return format(decimal.Decimal(repr(v)).normalize(), "f")


def test_catalogue_as_a_user(server, browser, axe):
    screen(browser, DESKTOP)
    open_page(browser, server)
    with open(STARS, "rb") as f:
        rows = f.read().count(b"\n") - 1
    upload(browser, STARS)
    progress = browser.find_element(By.ID, "progress")
    wait(browser, lambda d: progress.get_attribute("max") == str(rows) and progress.get_attribute("value") == str(rows), timeout=120)
    wait(browser, lambda d: d.find_element(By.ID, "job-result").is_displayed())
    code, expected, _ = run("batch", STARS, "--quiet")
    failed = [line for line in expected.decode().split("\n")[1:] if line and ",ok," not in line]
    errors = browser.find_elements(By.CSS_SELECTOR, "table.row-errors tbody tr")
    assert len(errors) == len(failed)
    _, jsonl, _ = run("batch", STARS, "--quiet", "--format", "json")
    stars = plotted(jsonl)
    listed = browser.find_elements(By.CSS_SELECTOR, "table.hr-stars tbody tr")
    assert [r.find_element(By.CSS_SELECTOR, "th").text for r in listed] == [s["name"] for s in stars][:100]
    assert len(browser.find_elements(By.CSS_SELECTOR, "table.hr-stars button.model")) == len(listed)
    # Headed from the output table, in the words of the command's table.
    heads = [h.get_attribute("textContent") for h in browser.find_elements(By.CSS_SELECTOR, "table.hr-stars thead th")]
    assert heads == ["line", "name", "Teff K", "L/Lsun", "verdict", "distance ly", "model it"], heads
    first = [c.text for c in listed[0].find_elements(By.CSS_SELECTOR, "td, th")][:6]
    assert first == [str(stars[0]["line"]), stars[0]["name"], js4(stars[0]["teff_k"]),
                     js4(stars[0]["luminosity_lsun"]), stars[0]["verdict"], js4(stars[0]["distance_ly"])], first
    browser.execute_script("document.getElementById('catalogue-part').scrollIntoView()")
    check_axe(browser, axe, "a catalogue")
    shot(browser, "12-catalogue")

    # Pointing at a star of the diagram names it; a click models it in the form above.
    canvas = browser.find_element(By.ID, "hr-canvas")
    # All of it on the screen (the pointer's offsets are from the centre of what is in view).
    browser.execute_script("arguments[0].scrollIntoView({block: 'center'})", canvas)
    altair = next(i for i, s in enumerate(stars) if s["name"].startswith("Altair"))
    x, y = browser.execute_script("return arguments[0].positionOf(arguments[1])", canvas, altair)
    ActionChains(browser).move_to_element_with_offset(
        canvas, int(x - canvas.size["width"] / 2), int(y - canvas.size["height"] / 2)).perform()
    tip = browser.find_element(By.ID, "hr-tip")
    wait(browser, lambda d: tip.is_displayed())
    star = stars[altair]
    assert tip.text == "\n".join([
        star["name"], "Teff " + js4(star["teff_k"]) + " K, L/Lsun " + js4(star["luminosity_lsun"]),
        star["verdict"] + ", " + js4(star["distance_ly"]) + " ly (line " + str(star["line"]) + ")",
        "click to model it"]), tip.text
    shot(browser, "13-catalogue-hover")
    ActionChains(browser).click().perform()
    want = scan_json(["scan", "--name", stars[altair]["name"], "--ly", "16", "--vmag", "0.77",
                      "--type", "A7", "--class", "V"])
    wait(browser, lambda d: d.title.startswith("Altair"))
    settle(browser)
    assert want["zams"]["note"] in zams_text(browser)
    assert browser.find_element(By.NAME, "distance").get_attribute("value") == "16"
    assert browser.find_element(By.NAME, "type").get_attribute("value") == "A7"

    # Zoom and pan move the stars; the whole diagram comes back.
    before = browser.execute_script("return arguments[0].positionOf(arguments[1])", canvas, altair)
    browser.find_element(By.CSS_SELECTOR, "#hr button[data-zoom=in]").click()
    zoomed = browser.execute_script("return arguments[0].positionOf(arguments[1])", canvas, altair)
    assert zoomed != before
    ActionChains(browser).move_to_element(canvas).click_and_hold().move_by_offset(40, 25).release().perform()
    panned = browser.execute_script("return arguments[0].positionOf(arguments[1])", canvas, altair)
    assert abs(panned[0] - zoomed[0] - 40) < 2 and abs(panned[1] - zoomed[1] - 25) < 2, (zoomed, panned)
    browser.find_element(By.CSS_SELECTOR, "#hr button[data-zoom=reset]").click()
    assert browser.execute_script("return arguments[0].positionOf(arguments[1])", canvas, altair) == before

    # A row's Model button models that star in the form (the Sun: given in au) and scans it.
    sun = next(r for r in browser.find_elements(By.CSS_SELECTOR, "table.hr-stars tbody tr")
               if r.find_element(By.CSS_SELECTOR, "th").text == "Sun")
    sun.find_element(By.CSS_SELECTOR, "button.model").click()
    _, out, _ = run("scan", "--name", "Sun", "--au", "1", "--vmag", "-26.74", "--type", "G2", "--class", "V")
    note = next(l for l in out.decode().splitlines() if l.startswith("ZAMS distance "))
    assert " au " in note, note  # in the unit the catalogue gave
    wait(browser, lambda d: d.title == "Sun \u2014 MARIVOLT")
    settle(browser)
    assert note in zams_text(browser)
    assert browser.find_element(By.NAME, "distance_unit").get_attribute("value") == "au"
    assert "au=1" in browser.current_url

    link = browser.find_element(By.CSS_SELECTOR, "#job-result a.download[data-format=csv]")
    link.click()
    target = os.path.join(browser.downloads, "stars-rows.csv")
    wait(browser, lambda d: os.path.exists(target) and not os.path.exists(target + ".crdownload"), timeout=30)
    time.sleep(0.2)
    with open(target, "rb") as f:
        assert f.read() == expected
    assert browser.find_elements(By.CSS_SELECTOR, "#job-notes li") == []

    # A header with misspelt columns: the command's notes about them, with the job.
    typos = os.path.join(os.environ["MARIVOLT_SOURCE"], "tests/golden/fixtures/typo-columns.csv")
    _, _, err = run("batch", typos)
    said = ["Note: " + l.split("note: ", 1)[1] for l in err.decode().splitlines() if "note: the column" in l]
    upload(browser, typos)
    wait(browser, lambda d: len(d.find_elements(By.CSS_SELECTOR, "#job-notes li")) == len(said))
    assert [i.text for i in browser.find_elements(By.CSS_SELECTOR, "#job-notes li")] == said
    wait(browser, lambda d: d.find_element(By.ID, "job-result").is_displayed())
    shot(browser, "14-catalogue-notes")
    # The same file chosen again is a new job.
    upload(browser, typos)
    wait(browser, lambda d: d.find_element(By.ID, "job-result").is_displayed())

    # A file that is no catalogue: the refusal is an alert beside the file input.
    empty = os.path.join(tempfile.mkdtemp(prefix="marivolt-empty-"), "empty.csv")
    open(empty, "wb").close()
    upload(browser, empty)
    error = browser.find_element(By.ID, "err-catalogue")
    wait(browser, lambda d: error.text != "")
    assert error.get_attribute("role") == "alert" and error.text.startswith("catalogue: ")
    check_axe(browser, axe, "a refused catalogue")

    # On a phone: the diagram as wide as the screen, its table scrolling in its own box.
    screen(browser, PHONE)
    try:
        upload(browser, STARS)
        wait(browser, lambda d: d.find_element(By.ID, "job-result").is_displayed(), timeout=120)
        browser.execute_script("document.getElementById('hr').scrollIntoView()")
        assert layout_faults(browser) == []
        assert canvas.size["width"] <= PHONE[0]
        check_axe(browser, axe, "a catalogue on a phone")
        shot(browser, "14b-catalogue-phone")
    finally:
        screen(browser, DESKTOP)


def test_a_hundred_thousand_stars(server, browser):
    """The diagram stays smooth with a large catalogue: a redraw (zoom, pan, hover) within
    50 ms, as the browser measures it; the table pages through them a hundred at a time."""
    screen(browser, DESKTOP)
    path = os.path.join(tempfile.mkdtemp(prefix="marivolt-100k-"), "many.csv")
    types = [l + str(n) for l in "BAFGKM" for n in range(10)]
    with open(path, "w") as f:
        f.write("name,ly,vmag,type,class\n")
        for i in range(100000):
            f.write("S%d,%d,%.2f,%s,%s\n" % (i, 5 + i % 900, -1 + (i * 7919 % 1300) / 100,
                                             types[i * 31 % len(types)], "V" if i % 5 else "III"))
    open_page(browser, server)
    upload(browser, path)
    wait(browser, lambda d: d.find_element(By.ID, "job-result").is_displayed(), timeout=300)
    assert browser.find_element(By.ID, "hr-page").text.startswith("stars 1\u2013100 of ")
    count = int(browser.find_element(By.ID, "hr-page").text.split(" of ")[1])
    assert count > 90000, count
    assert len(browser.find_elements(By.CSS_SELECTOR, "table.hr-stars tbody tr")) == 100
    browser.find_element(By.ID, "hr-next").click()
    assert browser.find_element(By.CSS_SELECTOR, "table.hr-stars tbody tr th").text == "S100"
    canvas = browser.find_element(By.ID, "hr-canvas")
    times = []
    for action in ["in", "in", "out", "reset"]:
        browser.find_element(By.CSS_SELECTOR, "#hr button[data-zoom=%s]" % action).click()
        times.append(float(canvas.get_attribute("data-redraw-ms")))
    for dx in (30, -60):
        ActionChains(browser).move_to_element(canvas).click_and_hold().move_by_offset(dx, 10).release().perform()
        times.append(float(canvas.get_attribute("data-redraw-ms")))
    shot(browser, "15-hundred-thousand")
    print("redraws of 100,000 stars, ms:", times)
    assert sorted(times)[len(times) // 2] < 50, times
