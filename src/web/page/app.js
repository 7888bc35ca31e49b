// The page of `marivolt serve`: the form is built from /api/fields and the headings of its
// tables from /api/outputs (the output table: name, unit, heading), the result follows it from
// /api/scan?format=page (one request; a second for the histograms of the draws) and the
// catalogue jobs come from /api/batch. Values from the server are inserted as text, never as
// HTML; the pictures are the server's own SVG, parsed as SVG.
"use strict";

(() => {
  const GROUP_TITLES = {
    distance: "Distance",
    star: "Star",
    temperature: "Temperature: type (and class) or teff",
    chemistry: "Chemistry: a preset, or all of x, y, cno",
    errors: "Uncertainties (error bars)",
  };
  // The table's columns as the page shows them: what answers the question first (the step,
  // its distance, the verdict, the ratio and the age), the model's values after them.
  const COLUMN_ORDER = [0, 1, 7, 6, 8, 2, 3, 4, 5, 9];
  // The catalogue's stars as their table lists them, by the output table's names.
  const STAR_COLUMNS = ["line", "name", "teff_k", "luminosity_lsun", "verdict", "distance_ly"];
  const LIVE_DELAY_MS = 150;
  const PAGE_ROWS = 100;
  const NARROW = window.matchMedia("(max-width: 59.99rem)");  // one column: form above result
  const NARROW_PICTURE = 720;  // below this width (CSS px) the narrow picture is shown

  const form = document.getElementById("star");
  const fieldsBox = document.getElementById("fields");
  const result = document.getElementById("result");
  const scanState = document.getElementById("scan-state");
  let table = [];           // the field table
  let distanceNames = [];   // the distance fields: ly, pc, parallax, parallax_mas, au
  let fieldNames = [];
  let errorNames = [];      // the fields of the errors group
  const outputs = new Map();  // the output table's quantities with a heading, by name

  // A quantity's heading ("Teff K") and its words without the unit where the heading ends
  // with it ("Teff", "K"); a heading such as "L/Lsun" says its unit itself (unit "").
  function quantity(name) {
    const o = outputs.get(name);
    const unit = o.unit && o.heading.endsWith(" " + o.unit) ? o.unit : "";
    return { heading: o.heading, words: unit ? o.heading.slice(0, -unit.length - 1) : o.heading,
             unit, symbol: o.unit || "" };
  }
  // "Teff 5772 K", "L/Lsun 1": a value after its quantity's words.
  function valueText(name, value) {
    const q = quantity(name);
    return q.words + " " + value + (q.unit ? " " + q.unit : "");
  }
  // "Teff (K)", "L/Lsun": an axis's title.
  function axisTitle(name) {
    const q = quantity(name);
    return q.unit ? q.words + " (" + q.unit + ")" : q.words;
  }

  function readOutputs(list) {
    for (const o of list)
      if (o.heading && !outputs.has(o.name)) outputs.set(o.name, o);
  }

  function el(tag, attrs, text) {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, v);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function shown(value) {
    return value === null || value === undefined ? "" : String(value);
  }

  // A field's error: a live region beside it, tied to its control by aria-describedby.
  function errorSpan(name) {
    return el("span", { class: "error", id: "err-" + name, "data-field": name, "aria-live": "polite" });
  }

  // One labelled control for a field of the table.
  function control(field) {
    const id = "f-" + field.name;
    const row = el("div", { class: "field" });
    const label = el("label", { for: id }, field.name);
    if (field.unit) label.append(" ", el("span", { class: "unit" }, field.unit));
    row.append(label);
    let input;
    if (field.kind === "choice" && Array.isArray(field.allowed)) {
      input = el("select", { id, name: field.name });
      const blank = field.default === null ? "" : "default: " + shown(field.default);
      input.append(el("option", { value: "" }, blank));
      for (const value of field.allowed) input.append(el("option", { value: shown(value) }, shown(value)));
    } else {
      input = el("input", { id, name: field.name, type: "text", autocomplete: "off",
                            spellcheck: "false" });
      if (field.kind === "number") input.setAttribute("inputmode", "decimal");
      if (field.default !== null && field.default !== undefined)
        input.setAttribute("placeholder", shown(field.default));
    }
    input.setAttribute("aria-describedby", "err-" + field.name);
    if (field.help) {
      input.title = field.help;
      label.title = field.help;
    }
    row.append(input, errorSpan(field.name));
    return row;
  }

  // The distance: one number and the unit it is in.
  function distanceControl(fields) {
    const row = el("div", { class: "field distance" });
    row.append(el("label", { for: "f-distance" }, "distance"));
    const box = el("span", { class: "pair" });
    const input = el("input", { id: "f-distance", name: "distance", type: "text",
                                inputmode: "decimal", autocomplete: "off",
                                "aria-describedby": "err-distance" });
    const unit = el("select", { id: "f-distance-unit", name: "distance_unit",
                                "aria-label": "distance unit" });
    for (const f of fields) {
      const option = el("option", { value: f.name }, f.name + (f.unit && f.unit !== f.name ? " (" + f.unit + ")" : ""));
      option.title = f.help || "";
      unit.append(option);
    }
    input.title = fields.map((f) => f.name + ": " + f.help).join("\n");
    box.append(input, unit);
    row.append(box, errorSpan("distance"));
    return row;
  }

  function buildForm(fieldTable) {
    table = fieldTable;
    fieldsBox.textContent = "";
    fieldNames = table.map((f) => f.name);
    distanceNames = table.filter((f) => f.group === "distance" && f.kind === "number").map((f) => f.name);
    errorNames = table.filter((f) => f.group === "errors").map((f) => f.name);
    const groups = [];
    for (const f of table) if (!groups.includes(f.group)) groups.push(f.group);
    for (const group of groups) {
      const members = table.filter((f) => f.group === group);
      let box;
      if (group === "errors") {
        box = el("details", { class: "group", id: "group-errors" });
        box.append(el("summary", {}, GROUP_TITLES[group]));
      } else {
        box = el("fieldset", { class: "group", id: "group-" + group });
        box.append(el("legend", {}, GROUP_TITLES[group] || group));
      }
      if (group === "distance") {
        box.append(distanceControl(members.filter((f) => distanceNames.includes(f.name))));
        for (const f of members) if (!distanceNames.includes(f.name)) box.append(control(f));
      } else {
        for (const f of members) box.append(control(f));
      }
      fieldsBox.append(box);
    }
  }

  // The star in the form as the API's fields, in the form's order.
  function formFields() {
    const params = new URLSearchParams();
    const distance = form.elements.distance.value.trim();
    if (distance !== "") params.set(form.elements.distance_unit.value, distance);
    for (const name of fieldNames) {
      if (distanceNames.includes(name)) continue;
      const input = form.elements[name];
      if (!input) continue;
      const value = input.value.trim();
      if (value !== "") params.set(name, value);
    }
    return params;
  }

  function fillForm(params) {
    form.reset();
    for (const name of distanceNames)
      if (params.has(name)) {
        form.elements.distance.value = params.get(name);
        form.elements.distance_unit.value = name;
      }
    for (const [name, value] of params) {
      if (distanceNames.includes(name)) continue;
      const input = form.elements[name];
      if (input && input.name === name) input.value = value;
    }
    // A star given with errors shows them.
    if ([...params.keys()].some((k) => errorNames.includes(k)))
      document.getElementById("group-errors").open = true;
  }

  function clearErrors(scope) {
    for (const span of scope.querySelectorAll(".error")) span.textContent = "";
    for (const input of scope.querySelectorAll("[aria-invalid]")) input.removeAttribute("aria-invalid");
  }

  // The refusal beside its field; `focus` moves there (not while the user types elsewhere).
  function showError(scope, error, focus) {
    let field = error.field || "";
    if (distanceNames.includes(field)) field = "distance";
    let span = scope.querySelector('.error[data-field="' + CSS.escape(field) + '"]');
    if (!span) span = scope.querySelector('.error[data-field=""]');
    span.textContent = error.message;
    const input = scope.querySelector('[name="' + CSS.escape(field) + '"]');
    if (input) {
      input.setAttribute("aria-invalid", "true");
      if (errorNames.includes(field)) document.getElementById("group-errors").open = true;
      if (focus) input.focus();
    }
  }

  // The server's SVG in the page, its ids made unique to it (two pictures drawn by the same
  // writer name their clip paths alike).
  let svgSerial = 0;
  function inlineSvg(box, text) {
    box.textContent = "";
    const doc = new DOMParser().parseFromString(text, "image/svg+xml");
    const svg = doc.documentElement;
    if (svg.nodeName !== "svg") return null;
    const prefix = "p" + ++svgSerial + "-";
    for (const node of svg.querySelectorAll("[id]")) node.id = prefix + node.id;
    for (const node of svg.querySelectorAll("[clip-path]"))
      node.setAttribute("clip-path", node.getAttribute("clip-path").replace("url(#", "url(#" + prefix));
    // The picture's own title names it for assistive technology.
    svg.setAttribute("role", "img");
    const title = svg.querySelector("title");
    if (title) svg.setAttribute("aria-label", title.textContent);
    const node = document.importNode(svg, true);
    box.append(node);
    return node;
  }

  function apiError(text, status) {
    try {
      const error = JSON.parse(text).error;
      if (error && error.message) return error;
    } catch (e) { /* not JSON: shown as text */ }
    return { field: "", message: "The server answered " + status + ": " + text };
  }

  let inFlight = null;  // the AbortController of the scan being computed
  let liveTimer = 0;
  let lastQuery = null;

  function setBusy(busy) {
    if (busy) {
      result.setAttribute("aria-busy", "true");
      scanState.textContent = "Computing\u2026";
    } else {
      result.removeAttribute("aria-busy");
      scanState.textContent = "";
    }
  }

  function markStale() {
    if (!result.hidden) result.dataset.stale = "true";
    document.getElementById("step-tip").hidden = true;
  }

  // The address follows the form. Typing keeps one history entry for the star being typed
  // (pushed at the first change after a star was asked for, replaced after that); Scan and
  // Enter ask for the star: that entry becomes it, or a new entry when there is none.
  function follow(query, how) {
    const url = query ? "/?" + query : "/";
    const draft = history.state && history.state.draft;
    if (how === "replace") {
      if (draft) history.replaceState({ query, draft: true }, "", url);
      else if (location.search !== (query ? "?" + query : "")) history.pushState({ query, draft: true }, "", url);
    } else if (how === "push") {
      if (draft) history.replaceState({ query }, "", url);
      else if (location.search !== (query ? "?" + query : "")) history.pushState({ query }, "", url);
    }
  }

  // how: "push" (Scan, Enter, a star of the catalogue), "replace" (typing), "none" (the
  // address already holds the star).
  async function runScan(params, how) {
    clearTimeout(liveTimer);
    if (inFlight) inFlight.abort();
    const controller = new AbortController();
    inFlight = controller;
    const query = params.toString();
    lastQuery = query;
    markStale();
    setBusy(true);
    const base = "/api/scan?" + query + (query ? "&" : "");
    let res, text;
    try {
      res = await fetch(base + "format=page", { signal: controller.signal });
      text = await res.text();
    } catch (e) {
      if (controller.signal.aborted) return;  // a newer scan took its place
      inFlight = null;
      setBusy(false);
      clearErrors(form);
      showError(form, { field: "", message: "The server cannot be reached: " + e.message }, false);
      return;
    }
    if (controller !== inFlight) return;
    inFlight = null;
    setBusy(false);
    clearErrors(form);
    follow(query, how);
    if (!res.ok) {
      markStale();
      showError(form, apiError(text, res.status), how === "push");
      return;
    }
    const page = JSON.parse(text);
    showScan(page, base, res.headers.get("X-Marivolt-Note"));
    delete result.dataset.stale;
    document.title = page.name + " \u2014 MARIVOLT";
    // On a phone the result is below the form: bring its summary into view, and the focus
    // to it, after each answer but those to typing (which keeps its place and its focus).
    if (NARROW.matches && how !== "replace") {
      const summary = document.getElementById("summary");
      summary.scrollIntoView({ block: "start" });
      summary.focus({ preventScroll: true });
    }
    if (page.uncertainty) showDraws(base, controller);
  }

  function scheduleLive() {
    clearTimeout(liveTimer);
    markStale();
    liveTimer = setTimeout(() => runScan(formFields(), "replace"), LIVE_DELAY_MS);
  }

  // The histograms of the draws below the picture, in the layout the figure's width needs.
  async function showDraws(base, controller) {
    const draws = document.getElementById("draws");
    const narrow = draws.parentElement.clientWidth < NARROW_PICTURE;
    let res, text;
    try {
      res = await fetch(base + "format=draws" + (narrow ? "&layout=narrow" : ""), { signal: controller.signal });
      text = await res.text();
    } catch (e) {
      if (controller.signal.aborted) return;
      draws.append(el("p", { class: "warning" }, "The histograms cannot be fetched: " + e.message));
      return;
    }
    if (lastQuery === null || controller.signal.aborted) return;
    if (res.ok) {
      inlineSvg(draws, text);
      return;
    }
    draws.append(el("p", { class: "warning" }, "The histograms cannot be drawn: " + apiError(text, res.status).message));
  }

  function showScan(page, base, note) {
    result.hidden = false;
    const zams = document.getElementById("zams");
    zams.textContent = "";
    zams.append(el("h3", { id: "star-line" }, page.heading));
    zams.append(el("p", { class: "zams-note" }, page.zams_note));
    if (page.verdict) zams.append(el("p", { class: "verdict" }, page.verdict));

    const list = document.getElementById("notes");
    list.textContent = "";
    for (const n of page.notes) list.append(el("li", { class: "note" }, "Note: " + n));
    if (!page.notes.length && note) list.append(el("li", { class: "note" }, "Note: " + note));
    if (page.status !== "ok") list.append(el("li", { class: "warning" }, "status: " + page.status));
    for (const r of page.remarks) list.append(el("li", { class: "warning" }, r));
    // The validity warnings: results the model gives but cannot vouch for.
    for (const w of page.warnings) {
      const item = el("li", { class: "validity", "data-code": w.code });
      item.append(el("code", {}, w.code), document.createTextNode(": " + w.message));
      list.append(item);
    }

    const block = document.getElementById("errorbars");
    block.textContent = page.errorbars || "";
    block.hidden = !page.errorbars;

    const picture = document.getElementById("picture");
    const wide = inlineSvg(picture.querySelector(".svg-wide"), page.svg);
    const narrow = inlineSvg(picture.querySelector(".svg-narrow"), page.svg_narrow);
    stepTips(wide, page.marks, page);
    stepTips(narrow, page.marks_narrow, page);

    const draws = document.getElementById("draws");
    const link = document.querySelector('#result a.download[data-format="draws"]');
    draws.textContent = "";
    draws.hidden = link.hidden = !page.uncertainty;

    const steps = document.querySelector("table.steps");
    const head = steps.tHead;
    head.textContent = "";
    const tr = el("tr");
    for (const i of COLUMN_ORDER) tr.append(el("th", { scope: "col" }, page.columns[i]));
    head.append(tr);
    const body = steps.tBodies[0];
    body.textContent = "";
    for (const row of page.steps) {
      const line = el("tr");
      for (const i of COLUMN_ORDER)
        line.append(el(i === 0 ? "th" : "td", i === 0 ? { scope: "row" } : {}, row[i]));
      body.append(line);
    }
    updateScrollHints();
    for (const a of document.querySelectorAll("#result a.download"))
      a.href = base + "format=" + a.dataset.format +
        (a.dataset.columns ? "&columns=" + a.dataset.columns : "") + "&download=1";
  }

  // The scan curve: the step nearest the pointer, its values in a tip.
  function stepTips(svg, marks, page) {
    if (!svg) return;
    const tip = document.getElementById("step-tip");
    const picture = document.getElementById("picture");
    const rows = new Map(page.steps.map((r) => [r[0], r]));
    svg.addEventListener("pointermove", (event) => {
      const matrix = svg.getScreenCTM();
      if (!matrix) return;
      const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
      let best = null, bestDistance = Infinity;
      for (const m of marks) {
        const d = Math.hypot(m.x - point.x, m.y - point.y);
        if (d < bestDistance) best = m, bestDistance = d;
      }
      const row = best && rows.get(String(best.step));
      if (!row || bestDistance > 24) {
        tip.hidden = true;
        return;
      }
      tip.textContent = "";
      tip.append(el("strong", {}, page.columns[0] + " " + row[0]));
      for (const i of COLUMN_ORDER.slice(1))
        tip.append(el("span", {}, page.columns[i] + ": " + row[i]));
      const onScreen = new DOMPoint(best.x, best.y).matrixTransform(matrix);
      const box = picture.getBoundingClientRect();
      tip.hidden = false;
      const left = Math.min(onScreen.x - box.left + 12, box.width - tip.offsetWidth - 4);
      tip.style.left = Math.max(0, left) + "px";
      tip.style.top = (onScreen.y - box.top + 12) + "px";
    });
    svg.addEventListener("pointerleave", () => { tip.hidden = true; });
  }

  // A table wider than its box says that it scrolls.
  function updateScrollHints() {
    for (const box of document.querySelectorAll(".scroll")) {
      box.classList.toggle("overflows", box.scrollWidth > box.clientWidth + 1);
    }
    const steps = document.querySelector("table.steps").parentElement;
    document.getElementById("steps-hint").hidden = !steps.classList.contains("overflows");
  }
  window.addEventListener("resize", updateScrollHints);

  function starFromAddress() {
    const params = new URLSearchParams(location.search);
    return [...params.keys()].some((k) => fieldNames.includes(k)) ? params : null;
  }

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    runScan(formFields(), "push");
  });
  form.addEventListener("input", scheduleLive);
  form.addEventListener("change", (event) => {
    if (event.target.tagName === "SELECT") scheduleLive();
  });

  window.addEventListener("popstate", () => {
    const params = starFromAddress();
    if (params) {
      fillForm(params);
      runScan(params, "none");
    } else {
      form.reset();
      result.hidden = true;
      document.title = "MARIVOLT";
    }
  });

  document.getElementById("copy-link").addEventListener("click", async () => {
    const state = document.getElementById("copy-state");
    try {
      await navigator.clipboard.writeText(location.href);
      state.textContent = "Link copied.";
    } catch (e) {
      state.textContent = "Copy the address from the address bar: " + location.href;
    }
  });

  // The catalogue part.
  const catalogueForm = document.getElementById("catalogue-form");
  const fileInput = document.getElementById("catalogue");
  const progress = document.getElementById("progress");
  const progressText = document.getElementById("progress-text");
  const cancel = document.getElementById("cancel");
  let job = null;

  async function upload(file) {
    clearErrors(catalogueForm);
    document.getElementById("job").hidden = true;
    document.getElementById("job-result").hidden = true;
    job = null;
    const data = new FormData();
    data.append("catalogue", file, file.name);
    // The same file chosen again is a new upload.
    fileInput.value = "";
    let res, text;
    try {
      res = await fetch("/api/batch", { method: "POST", body: data });
      text = await res.text();
    } catch (e) {
      showError(catalogueForm, { field: "catalogue", message: "The server cannot be reached: " + e.message }, false);
      return;
    }
    if (res.status !== 202) {
      const error = apiError(text, res.status);
      const wait = res.headers.get("Retry-After");
      showError(catalogueForm, { field: "catalogue",
        message: error.message + (wait ? " (try again in " + wait + " s)" : "") }, false);
      return;
    }
    const answer = JSON.parse(text);
    const current = { id: answer.job, location: res.headers.get("Location") };
    job = current;
    document.getElementById("job").hidden = false;
    cancel.disabled = false;
    progress.max = Math.max(answer.rows, 1);
    progress.value = 0;
    progressText.textContent = "0 of " + answer.rows + " rows";
    // What the command notes about the header (a column near a field's name), with the job.
    const notes = document.getElementById("job-notes");
    notes.textContent = "";
    for (const n of answer.notes || []) notes.append(el("li", { class: "note" }, "Note: " + n));
    poll(current);
  }

  async function poll(current) {
    while (job === current) {
      let res;
      try {
        res = await fetch(current.location);
      } catch (e) {
        progressText.textContent = "The server cannot be reached: " + e.message;
        return;
      }
      if (!res.ok) {
        progressText.textContent = "The job is gone.";
        return;
      }
      const state = await res.json();
      progress.max = Math.max(state.total, 1);
      progress.value = state.done;
      progressText.textContent = state.done + " of " + state.total + " rows" +
        (state.errors ? ", " + state.errors + " not ok" : "") +
        (state.state === "done" || state.state === "running" || state.state === "queued" ? "" : " (" + state.state + ")");
      if (state.state === "done") return showJob(current);
      if (state.state !== "queued" && state.state !== "running") {
        cancel.disabled = true;
        return;
      }
      await new Promise((r) => setTimeout(r, 150));
    }
  }

  // A catalogue row's inputs as the form's fields: its columns before "line" that name a
  // field (or one of its aliases), as the catalogue reader maps them.
  function rowFields(row) {
    const byName = new Map();
    for (const f of table) {
      byName.set(f.name.toLowerCase(), f.name);
      for (const a of f.aliases || []) byName.set(String(a).toLowerCase(), f.name);
    }
    const params = new URLSearchParams();
    for (const [key, value] of Object.entries(row)) {
      if (key === "line") break;
      const name = byName.get(key.toLowerCase());
      if (name && value !== null && value !== "" && !params.has(name)) params.set(name, String(value));
    }
    return params;
  }

  async function showJob(current) {
    cancel.disabled = true;
    const base = current.location + "/result?format=";
    let rows;
    try {
      rows = await fetchText(base + "json");
    } catch (e) {
      progressText.textContent = "The result cannot be fetched: " + e.message;
      return;
    }
    if (job !== current) return;
    if (!rows.res.ok) {
      progressText.textContent = apiError(rows.text, rows.res.status).message;
      return;
    }
    const body = document.querySelector("table.row-errors").tBodies[0];
    body.textContent = "";
    const stars = [];
    for (const line of rows.text.split("\n")) {
      if (!line) continue;
      const row = JSON.parse(line);
      if (row.status === "ok") {
        if (row.teff_k > 0 && row.luminosity_lsun > 0 && isFinite(row.teff_k) && isFinite(row.luminosity_lsun))
          stars.push(row);
        continue;
      }
      let column = "", message = row.error || row.status;
      const colon = message.indexOf(": ");
      if (row.error && colon > 0 && !message.slice(0, colon).includes(" ")) column = message.slice(0, colon);
      const tr = el("tr");
      tr.append(el("td", {}, shown(row.line)), el("td", {}, column), el("td", {}, message));
      body.append(tr);
    }
    const errors = document.querySelector("table.row-errors");
    errors.parentElement.hidden = body.rows.length === 0;
    for (const a of document.querySelectorAll("#job-result a.download"))
      a.href = base + a.dataset.format + "&download=1";
    document.getElementById("job-result").hidden = false;
    hr.show(stars);
    updateScrollHints();
  }

  async function fetchText(url) {
    const res = await fetch(url);
    const text = await res.text();
    return { res, text };
  }

  // A star of the catalogue modelled in the form above.
  function modelStar(star) {
    const params = rowFields(star);
    fillForm(params);
    runScan(params, "push").then(() => {
      if (!NARROW.matches) document.getElementById("summary").scrollIntoView({ block: "start" });
    });
  }

  // The catalogue's H-R diagram, drawn on a canvas so that a hundred thousand stars redraw in
  // a few milliseconds: log Teff to the right falling (hot stars left), log L upwards.
  const hr = (() => {
    const canvas = document.getElementById("hr-canvas");
    const tip = document.getElementById("hr-tip");
    const wrap = canvas.parentElement;
    const POS = [0x00, 0x72, 0xb2], NEG = [0xb0, 0x6a, 0x00];
    const margin = { left: 58, right: 14, top: 14, bottom: 44 };
    let stars = [], logt = null, logl = null, pos = null;
    let full = null, view = null;  // {t0, t1, l0, l1}: log Teff from t0 (left) to t1, log L l0 to l1
    let hovered = -1, pageStart = 0;
    let drag = null;
    const pointers = new Map();

    function extent() {
      let t0 = Infinity, t1 = -Infinity, l0 = Infinity, l1 = -Infinity;
      for (let i = 0; i < stars.length; ++i) {
        t0 = Math.min(t0, logt[i]), t1 = Math.max(t1, logt[i]);
        l0 = Math.min(l0, logl[i]), l1 = Math.max(l1, logl[i]);
      }
      if (!(t0 <= t1)) t0 = 3.4, t1 = 4.6, l0 = -4, l1 = 6;
      const pt = Math.max((t1 - t0) * 0.05, 0.05), pl = Math.max((l1 - l0) * 0.05, 0.25);
      return { t0: t1 + pt, t1: t0 - pt, l0: l0 - pl, l1: l1 + pl };
    }

    function size() {
      const width = Math.max(280, wrap.clientWidth);
      const height = Math.round(Math.min(560, Math.max(300, width * 0.62)));
      return { width, height };
    }

    function plotBox(s) {
      return { x0: margin.left, x1: s.width - margin.right, y0: margin.top, y1: s.height - margin.bottom };
    }

    function niceTicks(a, b, target) {
      const lo = Math.min(a, b), hi = Math.max(a, b);
      const raw = (hi - lo) / target;
      const p = Math.pow(10, Math.floor(Math.log10(raw)));
      const step = [1, 2, 5, 10].map((m) => m * p).find((s) => s >= raw) || p * 10;
      const out = [];
      for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push(Math.round(v / step) * step);
      return out;
    }

    // Ticks of Teff at round temperatures, at least `room` px apart (log t from t0 to t1).
    function kelvinTicks(t0, t1, width, room) {
      const out = [];
      let last = -Infinity;
      const lo = Math.min(t0, t1), hi = Math.max(t0, t1);
      for (let p = Math.floor(lo) - 1; p <= Math.ceil(hi); ++p)
        for (const m of [1, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8]) {
          const v = Math.log10(m * Math.pow(10, p));
          if (v < lo || v > hi) continue;
          out.push(v);
        }
      // Hot to cool (left to right), dropped where too close to the one before.
      out.sort((a, b) => b - a);
      return out.filter((v) => {
        const x = Math.abs(v - t0) / Math.abs(t1 - t0) * width;
        if (x - last < room) return false;
        last = x;
        return true;
      });
    }

    const SUPERSCRIPT = { "-": "\u207b", 0: "\u2070", 1: "\u00b9", 2: "\u00b2", 3: "\u00b3", 4: "\u2074",
                          5: "\u2075", 6: "\u2076", 7: "\u2077", 8: "\u2078", 9: "\u2079" };
    function label(v, logScale) {
      const x = Math.pow(10, v);
      if (!logScale) return String(Math.round(x));
      const k = Math.round(v);
      if (Math.abs(v - k) < 1e-9) {
        if (k >= -2 && k <= 3) return String(Number(x.toPrecision(1)));
        return "10" + [...String(k)].map((c) => SUPERSCRIPT[c]).join("");
      }
      return String(Number(x.toPrecision(2)));
    }

    function redraw() {
      const started = performance.now();
      const s = size();
      const ratio = window.devicePixelRatio || 1;
      if (canvas.width !== Math.round(s.width * ratio) || canvas.height !== Math.round(s.height * ratio)) {
        canvas.width = Math.round(s.width * ratio);
        canvas.height = Math.round(s.height * ratio);
        canvas.style.width = s.width + "px";
        canvas.style.height = s.height + "px";
      }
      const ctx = canvas.getContext("2d");
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      const b = plotBox(s);
      const sx = (b.x1 - b.x0) / (view.t1 - view.t0), sy = (b.y1 - b.y0) / (view.l1 - view.l0);
      // The grid and the ticks.
      ctx.font = "12px system-ui, sans-serif";
      ctx.lineWidth = 1;
      const xt = kelvinTicks(view.t0, view.t1, b.x1 - b.x0, s.width < 500 ? 60 : 70);
      const yt = niceTicks(view.l0, view.l1, 6);
      ctx.strokeStyle = "#e4e4e4";
      ctx.beginPath();
      for (const t of xt) { const x = b.x0 + (t - view.t0) * sx; ctx.moveTo(x, b.y0); ctx.lineTo(x, b.y1); }
      for (const l of yt) { const y = b.y1 - (l - view.l0) * sy; ctx.moveTo(b.x0, y); ctx.lineTo(b.x1, y); }
      ctx.stroke();
      // Few stars: each a disc (PosAge) or a square (NegAge), as in the picture.
      if (stars.length <= 5000) {
        ctx.save();
        ctx.beginPath();
        ctx.rect(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        ctx.clip();
        const r = stars.length > 500 ? 2.5 : 4;
        for (const want of [0, 1]) {
          ctx.fillStyle = want ? "#0072b2" : "#b06a00";
          ctx.beginPath();
          for (let i = 0; i < stars.length; ++i) {
            if (pos[i] !== want) continue;
            const x = b.x0 + (logt[i] - view.t0) * sx, y = b.y1 - (logl[i] - view.l0) * sy;
            if (want) {
              ctx.moveTo(x + r, y);
              ctx.arc(x, y, r, 0, 2 * Math.PI);
            } else {
              ctx.rect(x - r * 0.85, y - r * 0.85, r * 1.7, r * 1.7);
            }
          }
          ctx.fill();
        }
        ctx.restore();
      } else {
        drawPixels(ctx, b, ratio, sx, sy);
      }
      drawOverlay(ctx, b, s, xt, yt, sx, sy);
      canvas.dataset.redrawMs = (performance.now() - started).toFixed(2);
    }

    // Many stars, straight into the pixels: a square of two device pixels each (three at two
    // device pixels per CSS pixel), NegAge first so that the scarcer PosAge stay on top.
    function drawPixels(ctx, b, ratio, sx, sy) {
      const x0 = Math.round(b.x0 * ratio), y0 = Math.round(b.y0 * ratio);
      const w = Math.round((b.x1 - b.x0) * ratio), h = Math.round((b.y1 - b.y0) * ratio);
      const image = ctx.getImageData(x0, y0, w, h);
      const pixels = new Uint32Array(image.data.buffer);
      const dot = Math.max(2, Math.round(1.5 * ratio));
      const colour = (c) => (255 << 24) | (c[2] << 16) | (c[1] << 8) | c[0];  // little-endian RGBA
      const colours = [colour(NEG), colour(POS)];
      const kx = sx * ratio, ky = sy * ratio;
      for (const want of [0, 1])
        for (let i = 0; i < stars.length; ++i) {
          if (pos[i] !== want) continue;
          const px = Math.round((logt[i] - view.t0) * kx) - (dot >> 1);
          const py = Math.round(h - (logl[i] - view.l0) * ky) - (dot >> 1);
          if (px < 0 || py < 0 || px + dot > w || py + dot > h) continue;
          const c = colours[want];
          for (let dy = 0; dy < dot; ++dy) pixels.fill(c, (py + dy) * w + px, (py + dy) * w + px + dot);
        }
      ctx.putImageData(image, x0, y0);
    }

    function drawOverlay(ctx, b, s, xt, yt, sx, sy) {
      // The hovered star, ringed.
      if (hovered >= 0) {
        const x = b.x0 + (logt[hovered] - view.t0) * sx, y = b.y1 - (logl[hovered] - view.l0) * sy;
        ctx.strokeStyle = "#1d2330";
        ctx.lineWidth = 2;
        ctx.beginPath();
        ctx.arc(x, y, 6, 0, 2 * Math.PI);
        ctx.stroke();
        ctx.lineWidth = 1;
      }
      // The frame, the labels and the titles.
      ctx.strokeStyle = "#444444";
      ctx.strokeRect(b.x0 + 0.5, b.y0 + 0.5, b.x1 - b.x0 - 1, b.y1 - b.y0 - 1);
      ctx.fillStyle = "#333333";
      ctx.textAlign = "center";
      ctx.textBaseline = "top";
      for (const t of xt) ctx.fillText(label(t, false), b.x0 + (t - view.t0) * sx, b.y1 + 5);
      ctx.fillText(axisTitle("teff_k"), (b.x0 + b.x1) / 2, b.y1 + 24);
      ctx.textAlign = "right";
      ctx.textBaseline = "middle";
      for (const l of yt) ctx.fillText(label(l, true), b.x0 - 6, b.y1 - (l - view.l0) * sy);
      ctx.save();
      ctx.translate(13, (b.y0 + b.y1) / 2);
      ctx.rotate(-Math.PI / 2);
      ctx.textAlign = "center";
      ctx.fillText(axisTitle("luminosity_lsun"), 0, 0);
      ctx.restore();
    }

    // The star under a point of the canvas (CSS px), within 8 px, or -1.
    function starAt(cx, cy) {
      const s = size(), b = plotBox(s);
      const sx = (b.x1 - b.x0) / (view.t1 - view.t0), sy = (b.y1 - b.y0) / (view.l1 - view.l0);
      let best = -1, bestD = 64;
      for (let i = 0; i < stars.length; ++i) {
        const dx = b.x0 + (logt[i] - view.t0) * sx - cx, dy = b.y1 - (logl[i] - view.l0) * sy - cy;
        const d = dx * dx + dy * dy;
        if (d < bestD) best = i, bestD = d;
      }
      return best;
    }

    function g(x) {
      return x === null || x === undefined ? "" : String(Number(Number(x).toPrecision(4)));
    }

    function showTip(i, cx, cy) {
      if (i < 0) {
        tip.hidden = true;
        return;
      }
      const star = stars[i];
      tip.textContent = "";
      tip.append(el("strong", {}, star.name));
      tip.append(el("span", {}, valueText("teff_k", g(star.teff_k)) + ", " +
                                valueText("luminosity_lsun", g(star.luminosity_lsun))));
      tip.append(el("span", {}, star.verdict + ", " + g(star.distance_ly) + " " + quantity("distance_ly").symbol +
                                " (" + quantity("line").heading + " " + star.line + ")"));
      tip.append(el("span", { class: "hint" }, "click to model it"));
      tip.hidden = false;
      const left = Math.min(cx + 12, wrap.clientWidth - tip.offsetWidth - 4);
      tip.style.left = Math.max(0, left) + "px";
      tip.style.top = Math.min(cy + 12, canvas.clientHeight - tip.offsetHeight) + "px";
    }

    function local(event) {
      const r = canvas.getBoundingClientRect();
      return { x: event.clientX - r.left, y: event.clientY - r.top };
    }

    // Where star i is drawn on the canvas (CSS px from its corner), for tests and tools.
    canvas.positionOf = (i) => {
      const s = size(), b = plotBox(s);
      return [b.x0 + (logt[i] - view.t0) / (view.t1 - view.t0) * (b.x1 - b.x0),
              b.y1 - (logl[i] - view.l0) / (view.l1 - view.l0) * (b.y1 - b.y0)];
    };

    // Zooms by `factor` about a point of the canvas (CSS px).
    function zoom(factor, cx, cy) {
      const s = size(), b = plotBox(s);
      const ft = view.t0 + (cx - b.x0) / (b.x1 - b.x0) * (view.t1 - view.t0);
      const fl = view.l0 + (b.y1 - cy) / (b.y1 - b.y0) * (view.l1 - view.l0);
      view = { t0: ft + (view.t0 - ft) / factor, t1: ft + (view.t1 - ft) / factor,
               l0: fl + (view.l0 - fl) / factor, l1: fl + (view.l1 - fl) / factor };
      redraw();
    }

    function pan(dx, dy) {
      const s = size(), b = plotBox(s);
      const dt = dx / (b.x1 - b.x0) * (view.t1 - view.t0), dl = dy / (b.y1 - b.y0) * (view.l1 - view.l0);
      view = { t0: view.t0 - dt, t1: view.t1 - dt, l0: view.l0 + dl, l1: view.l1 + dl };
      redraw();
    }

    canvas.addEventListener("wheel", (event) => {
      event.preventDefault();
      const p = local(event);
      zoom(event.deltaY < 0 ? 1.25 : 0.8, p.x, p.y);
    }, { passive: false });
    canvas.addEventListener("pointerdown", (event) => {
      pointers.set(event.pointerId, local(event));
      drag = { start: local(event), last: local(event), moved: false, pinch: null };
      canvas.setPointerCapture(event.pointerId);
    });
    canvas.addEventListener("pointermove", (event) => {
      const p = local(event);
      if (pointers.has(event.pointerId)) pointers.set(event.pointerId, p);
      if (drag && pointers.size === 2) {
        const [a, c] = [...pointers.values()];
        const d = Math.hypot(a.x - c.x, a.y - c.y);
        if (drag.pinch) zoom(d / drag.pinch, (a.x + c.x) / 2, (a.y + c.y) / 2);
        drag.pinch = d;
        drag.moved = true;
        return;
      }
      if (drag) {
        if (Math.hypot(p.x - drag.start.x, p.y - drag.start.y) > 4) drag.moved = true;
        if (drag.moved) {
          pan(p.x - drag.last.x, p.y - drag.last.y);
          drag.last = p;
          tip.hidden = true;
          return;
        }
      }
      const i = starAt(p.x, p.y);
      if (i !== hovered) {
        hovered = i;
        redraw();
      }
      showTip(i, p.x, p.y);
    });
    canvas.addEventListener("pointerup", (event) => {
      pointers.delete(event.pointerId);
      const p = local(event);
      const wasDrag = drag && drag.moved;
      drag = null;
      if (wasDrag) return;
      const i = starAt(p.x, p.y);
      if (i < 0) return;
      // A mouse clicks a star to model it; a finger first taps it to read it, then again.
      if (event.pointerType === "mouse" || hovered === i && !tip.hidden && tip.dataset.star === String(i)) {
        modelStar(stars[i]);
      } else {
        hovered = i;
        redraw();
      }
      showTip(i, p.x, p.y);
      tip.dataset.star = String(i);
    });
    canvas.addEventListener("pointercancel", (event) => {
      pointers.delete(event.pointerId);
      drag = null;
    });
    canvas.addEventListener("pointerleave", () => {
      if (drag) return;
      tip.hidden = true;
      if (hovered >= 0) {
        hovered = -1;
        redraw();
      }
    });
    for (const button of document.querySelectorAll("#hr .zoom"))
      button.addEventListener("click", () => {
        const s = size(), b = plotBox(s);
        if (button.dataset.zoom === "reset") {
          view = { ...full };
          redraw();
        } else {
          zoom(button.dataset.zoom === "in" ? 1.5 : 1 / 1.5, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
        }
      });
    window.addEventListener("resize", () => { if (view) redraw(); });

    // The table of the plotted stars, a hundred at a time: the diagram's text equivalent.
    function showPage(start) {
      pageStart = Math.max(0, Math.min(start, Math.floor(Math.max(stars.length - 1, 0) / PAGE_ROWS) * PAGE_ROWS));
      const body = document.querySelector("table.hr-stars").tBodies[0];
      body.textContent = "";
      const end = Math.min(stars.length, pageStart + PAGE_ROWS);
      for (let i = pageStart; i < end; ++i) {
        const star = stars[i];
        const tr = el("tr");
        // The name heads its row; the line stays whole, the other numbers are rounded.
        for (const name of STAR_COLUMNS) {
          const value = star[name];
          if (name === "name") tr.append(el("th", { scope: "row" }, value));
          else tr.append(el("td", {}, name !== "line" && typeof value === "number" ? g(value) : shown(value)));
        }
        const cell = el("td");
        const button = el("button", { type: "button", class: "model", "aria-label": "Model " + star.name }, "Model");
        button.addEventListener("click", () => modelStar(star));
        cell.append(button);
        tr.append(cell);
        body.append(tr);
      }
      document.getElementById("hr-page").textContent = stars.length
        ? "stars " + (pageStart + 1) + "\u2013" + end + " of " + stars.length : "no star to plot";
      document.getElementById("hr-prev").disabled = pageStart === 0;
      document.getElementById("hr-next").disabled = end >= stars.length;
    }
    document.getElementById("hr-prev").addEventListener("click", () => showPage(pageStart - PAGE_ROWS));
    document.getElementById("hr-next").addEventListener("click", () => showPage(pageStart + PAGE_ROWS));

    function show(list) {
      stars = list;
      logt = new Float64Array(stars.length);
      logl = new Float64Array(stars.length);
      pos = new Uint8Array(stars.length);
      for (let i = 0; i < stars.length; ++i) {
        logt[i] = Math.log10(stars[i].teff_k);
        logl[i] = Math.log10(stars[i].luminosity_lsun);
        pos[i] = stars[i].verdict === "PosAge" ? 1 : 0;
      }
      full = extent();
      view = { ...full };
      hovered = -1;
      const npos = pos.reduce((a, b) => a + b, 0);
      const text = "H\u2013R diagram of " + stars.length + " stars (" + npos + " PosAge in blue, " +
                   (stars.length - npos) + " NegAge in orange): " + quantity("teff_k").words + " against " +
                   quantity("luminosity_lsun").words + ". The table lists them.";
      canvas.setAttribute("aria-label", text);
      document.getElementById("hr-stars-caption").textContent =
        "The " + stars.length + " stars of the diagram, in the catalogue's order";
      redraw();
      showPage(0);
    }

    // The table's headings, from the output table; the last column's buttons model a star.
    function buildHead() {
      const tr = el("tr");
      for (const name of STAR_COLUMNS) tr.append(el("th", { scope: "col" }, quantity(name).heading));
      const last = el("th", { scope: "col" });
      last.append(el("span", { class: "vh" }, "model it"));
      tr.append(last);
      const head = document.querySelector("table.hr-stars").tHead;
      head.textContent = "";
      head.append(tr);
    }

    return { show, redraw, buildHead };
  })();

  cancel.addEventListener("click", async () => {
    if (!job) return;
    cancel.disabled = true;
    await fetch(job.location, { method: "DELETE" });
  });

  fileInput.addEventListener("change", () => {
    if (fileInput.files.length) upload(fileInput.files[0]);
  });
  const drop = catalogueForm.querySelector(".drop");
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (e) => {
    e.preventDefault();
    drop.classList.remove("over");
    if (e.dataTransfer.files.length) upload(e.dataTransfer.files[0]);
  });
  catalogueForm.addEventListener("submit", (e) => e.preventDefault());

  // Start: the form from the field table and the headings from the output table, then the star
  // the address holds, if any.
  Promise.all(["/api/fields", "/api/outputs"].map((path) => fetch(path).then((res) => res.json())))
    .then(([fieldTable, outputTable]) => {
      readOutputs(outputTable);
      hr.buildHead();
      buildForm(fieldTable);
      const params = starFromAddress();
      if (params) {
        fillForm(params);
        runScan(params, "none");
      }
      document.body.dataset.ready = "true";
    })
    .catch((e) => {
      fieldsBox.textContent = "The field table cannot be loaded: " + e.message;
    });
})();
