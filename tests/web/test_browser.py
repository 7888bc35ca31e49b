"""The page in a real browser (Debian's chromium, headless, driven by chromedriver through
selenium), used as a person would: fill in Sirius, read the summary and the steps, make a
mistake, try another star and go back, upload a catalogue and download its rows. Each state
is saved as a screenshot in the test's output folder."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
from xml.etree import ElementTree

import pytest

from server import EXE, STARS, Server, run

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"


def _missing():
    missing = [p for p in (CHROMIUM, DRIVER) if not os.path.exists(p)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    return missing


if _missing():
    message = "browser tests need chromium, chromium-driver and python3-selenium; missing: " + ", ".join(_missing())
    if os.environ.get("CI", "").lower() == "true":
        raise RuntimeError(message + " (CI must have them: ./setup installs them)")
    pytest.exit(message, returncode=77)

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.options import Options  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

OUTPUT = os.environ.get("MARIVOLT_TEST_OUTPUT") or tempfile.mkdtemp(prefix="marivolt-browser-")
os.makedirs(OUTPUT, exist_ok=True)
SIRIUS = ["scan", "--name", "Sirius", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1",
          "--class", "V", "--chemistry", "schwarzschild"]
VEGA = ["scan", "--name", "Vega", "--ly", "25", "--vmag", "0.03", "--type", "A0"]


@pytest.fixture(scope="module")
def server():
    with Server("--jobs", "4") as s:
        yield s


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
                "--window-size=1280,1400"]:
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


def wait(driver, condition, timeout=30):
    return WebDriverWait(driver, timeout, poll_frequency=0.05).until(lambda d: condition(d))


def shot(driver, name):
    driver.save_screenshot(os.path.join(OUTPUT, name + ".png"))


def scan_json(args):
    code, out, err = run(*args, "--format", "json")
    assert code == 0, err
    return json.loads(out)


def table_rows(args):
    """The step rows of `scan --format table`, as cells: nine without spaces, then the flags."""
    code, out, _ = run(*args)
    lines = out.decode().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("step "))
    rows = []
    for line in lines[start + 1:]:
        if not line:
            break
        cells = line.split()
        rows.append(cells[:9] + [" ".join(cells[9:])])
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
    return [[c.text for c in r.find_elements(By.CSS_SELECTOR, "th, td")] for r in rows]


def test_one_star_as_a_user(server, browser):
    browser.get(server.url)
    wait(browser, lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "true")
    # The form comes from the field table: every field's name is a control, the distance
    # fields as the unit of one distance.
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
    assert browser.find_element(By.NAME, "name").get_attribute("placeholder") == "star"
    shot(browser, "01-form")

    sirius = scan_json(SIRIUS)
    fill(browser, {"distance": "8.7", "distance_unit": "ly", "vmag": "-1.42", "type": "A1",
                   "class": "V", "chemistry": "schwarzschild", "name": "Sirius"})
    browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
    wait(browser, lambda d: sirius["zams"]["note"] in zams_text(d))
    assert "At the nominal distance: " + sirius["steps"][10]["verdict"] in zams_text(browser)
    steps = page_steps(browser)
    assert len(steps) == len(sirius["steps"]) == 20
    assert steps == table_rows(SIRIUS)
    heads = [h.text for h in browser.find_elements(By.CSS_SELECTOR, "table.steps thead th")]
    assert heads[:3] == ["step", "distance ly", "L/Lsun"]
    svg = browser.find_elements(By.CSS_SELECTOR, "#picture svg")
    assert len(svg) == 1 and svg[0].size["width"] > 300
    links = [a for a in browser.find_elements(By.CSS_SELECTOR, "#result a.download")
             if a.is_displayed()]
    formats = sorted(a.get_attribute("data-format") for a in links)
    assert formats == ["csv", "csv", "json", "report", "svg"]
    # The second CSV has every quantity of `scan --columns all`.
    every = [a.get_attribute("href") for a in links if a.get_attribute("data-columns") == "all"]
    assert len(every) == 1 and "format=csv&columns=all&download=1" in every[0]
    assert "ly=8.7" in browser.current_url and "type=A1" in browser.current_url
    shot(browser, "02-sirius")

    # A bad magnitude: the engine's words beside the field, and the form still works.
    fill(browser, {"vmag": "abc"})
    browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
    span = browser.find_element(By.CSS_SELECTOR, "span.error[data-field=vmag]")
    wait(browser, lambda d: span.text != "")
    assert span.text == "vmag: abc is not a number (one decimal number such as 8.7, -1.42 or 2.3e+01)"
    assert sirius["zams"]["note"] in zams_text(browser)
    shot(browser, "03-bad-vmag")

    # Another star, submitted with Enter; then the back button brings Sirius again.
    vega = scan_json(VEGA)
    fill(browser, {"distance": "25", "vmag": "0.03", "type": "A0", "class": "", "chemistry": "",
                   "name": "Vega"})
    browser.find_element(By.NAME, "vmag").send_keys(Keys.ENTER)
    wait(browser, lambda d: vega["zams"]["note"] in zams_text(d) and "Vega" in zams_text(d))
    assert span.text == ""
    assert page_steps(browser) == table_rows(VEGA)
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
    assert block.text == text[text.index("\nwith errors:") + 1:].rstrip("\n")
    shot(browser, "06-error-bars")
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
    browser.execute_script("arguments[0].scrollIntoView()", draws)
    shot(browser, "07-draws")
    fill(browser, {"vmag_error": ""})

    # The address alone shows its star; without errors, no histograms and no link to them.
    browser.get(server.url + "?ly=25&vmag=0.03&type=A0&name=Vega")
    wait(browser, lambda d: vega["zams"]["note"] in zams_text(d))
    assert not browser.find_element(By.ID, "draws").is_displayed()
    assert not browser.find_element(By.CSS_SELECTOR, "#result a.download[data-format=draws]").is_displayed()
    assert vega["warnings"] == [] and browser.find_elements(By.CSS_SELECTOR, "#notes li.validity") == []

    # A star the model cannot vouch for: its validity warnings, as the command gives them,
    # with the result; the next star's result replaces them.
    m9 = ["scan", "--name", "M9", "--ly", "10", "--vmag", "18", "--type", "M9"]
    dwarf = scan_json(m9)
    assert [w["code"] for w in dwarf["warnings"]] == [
        "teff_outside_tables", "age_beyond_universe", "mass_outside_0.08_150_msun"]
    browser.get(server.url + "?ly=10&vmag=18&type=M9&name=M9")
    wait(browser, lambda d: dwarf["zams"]["note"] in zams_text(d) and "M9" in zams_text(d))
    items = browser.find_elements(By.CSS_SELECTOR, "#notes li.validity")
    assert [(i.get_attribute("data-code"), i.text) for i in items] == [
        (w["code"], w["code"] + ": " + w["message"]) for w in dwarf["warnings"]]
    assert all(i.is_displayed() for i in items)
    shot(browser, "08-warnings")
    browser.back()
    wait(browser, lambda d: vega["zams"]["note"] in zams_text(d) and "Vega" in zams_text(d))
    assert browser.find_elements(By.CSS_SELECTOR, "#notes li.validity") == []


def test_a_star_in_parsecs_reads_in_parsecs(server, browser):
    star = ["scan", "--name", "Sirius", "--pc", "2.6687", "--vmag", "-1.42", "--type", "A1"]
    browser.get(server.url + "?" + urllib.parse.urlencode(
        {"name": "Sirius", "pc": "2.6687", "vmag": "-1.42", "type": "A1"}))
    # The ZAMS distance also in parsecs, as the command's table says it.
    code, out, _ = run(*star)
    note = next(l for l in out.decode().splitlines() if l.startswith("ZAMS distance "))
    assert " ly = " in note and " pc " in note, note
    wait(browser, lambda d: note in zams_text(d))
    assert "(2.6687 pc)" in zams_text(browser)
    heads = [h.text for h in browser.find_elements(By.CSS_SELECTOR, "table.steps thead th")]
    assert heads[:3] == ["step", "distance pc", "L/Lsun"]
    assert page_steps(browser) == table_rows(star)

    # The heading's distances as the table rounds them ("3.51 pc = 11.4426 ly"), never the
    # double's every digit (11.442599999999999).
    for pc, name in [("3.51", "Procyon"), ("2.6687", "Sirius")]:
        browser.get(server.url + "?" + urllib.parse.urlencode(
            {"name": name, "pc": pc, "vmag": "0.34", "type": "F5"}))
        _, out, _ = run("scan", "--name", name, "--pc", pc, "--vmag", "0.34", "--type", "F5")
        ly = out.decode().splitlines()[1].split(" = ")[1].split(" ly")[0]
        wait(browser, lambda d: name in zams_text(d))
        heading = browser.find_element(By.CSS_SELECTOR, "#zams h3").text
        assert heading == name + ", F5 V at " + ly + " ly (" + pc + " pc)", heading


def test_catalogue_as_a_user(server, browser):
    browser.get(server.url)
    wait(browser, lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "true")
    with open(STARS, "rb") as f:
        rows = f.read().count(b"\n") - 1
    browser.find_element(By.NAME, "catalogue").send_keys(os.path.abspath(STARS))
    progress = browser.find_element(By.ID, "progress")
    wait(browser, lambda d: progress.get_attribute("max") == str(rows) and progress.get_attribute("value") == str(rows), timeout=120)
    wait(browser, lambda d: d.find_element(By.ID, "job-result").is_displayed())
    assert browser.find_elements(By.CSS_SELECTOR, "#hr svg")
    code, expected, _ = run("batch", STARS, "--quiet")
    failed = [line for line in expected.decode().split("\n")[1:] if line and ",ok," not in line]
    errors = browser.find_elements(By.CSS_SELECTOR, "table.row-errors tbody tr")
    assert len(errors) == len(failed)
    browser.execute_script("document.getElementById('catalogue-part').scrollIntoView()")
    shot(browser, "07-catalogue")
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
    browser.find_element(By.NAME, "catalogue").send_keys(typos)
    wait(browser, lambda d: len(d.find_elements(By.CSS_SELECTOR, "#job-notes li")) == len(said))
    assert [i.text for i in browser.find_elements(By.CSS_SELECTOR, "#job-notes li")] == said
    wait(browser, lambda d: d.find_element(By.ID, "job-result").is_displayed())
    shot(browser, "07b-catalogue-notes")


def test_readable_on_a_phone(server, browser):
    # A phone's screen, as the browser's device emulation gives it (a headless window has a
    # minimum width of its own).
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
    try:
        browser.get(server.url + "?ly=8.7&vmag=-1.42&type=A1&class=V&chemistry=schwarzschild&name=Sirius")
        wait(browser, lambda d: "Sirius" in zams_text(d))
        # Nothing wider than the screen but the steps table, which scrolls in its own box.
        width = browser.execute_script("return document.documentElement.scrollWidth")
        inner = browser.execute_script("return window.innerWidth")
        assert width <= inner
        shot(browser, "08-phone")
    finally:
        browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
