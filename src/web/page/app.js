// The page of `marivolt serve`: the form is built from /api/fields, the results come from
// /api/scan and the catalogue jobs from /api/batch. Values from the server are inserted as
// text, never as HTML; the pictures are the server's own SVG, parsed as SVG.
"use strict";

(() => {
  const GROUP_TITLES = {
    distance: "Distance",
    star: "Star",
    temperature: "Temperature: type (and class) or teff",
    chemistry: "Chemistry: a preset, or all of x, y, cno",
    errors: "Uncertainties (error bars)",
  };
  const TABLE_HEAD = ["step", "distance ly", "L/Lsun", "M/Msun", "R/Rsun", "Tc K",
                      "Lnuc/Lobs", "verdict", "age yr", "flags"];

  const form = document.getElementById("star");
  const fieldsBox = document.getElementById("fields");
  let distanceNames = [];  // the distance fields: ly, pc, parallax, parallax_mas, au
  let fieldNames = [];

  function el(tag, attrs, text) {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, v);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function shown(value) {
    return value === null || value === undefined ? "" : String(value);
  }

  function errorSpan(name) {
    return el("span", { class: "error", "data-field": name, "aria-live": "polite" });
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
                                inputmode: "decimal", autocomplete: "off" });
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

  function buildForm(table) {
    fieldsBox.textContent = "";
    fieldNames = table.map((f) => f.name);
    distanceNames = table.filter((f) => f.group === "distance" && f.kind === "number").map((f) => f.name);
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
  }

  function clearErrors(scope) {
    for (const span of scope.querySelectorAll(".error")) span.textContent = "";
    for (const input of scope.querySelectorAll("[aria-invalid]")) input.removeAttribute("aria-invalid");
  }

  function showError(scope, error) {
    let field = error.field || "";
    if (distanceNames.includes(field)) field = "distance";
    let span = scope.querySelector('.error[data-field="' + CSS.escape(field) + '"]');
    if (!span) span = scope.querySelector('.error[data-field=""]');
    span.textContent = error.message;
    const input = scope.querySelector('[name="' + CSS.escape(field) + '"]');
    if (input) {
      input.setAttribute("aria-invalid", "true");
      input.focus();
    }
  }

  function inlineSvg(figure, text) {
    figure.textContent = "";
    const doc = new DOMParser().parseFromString(text, "image/svg+xml");
    const svg = doc.documentElement;
    if (svg.nodeName !== "svg") return;
    figure.append(document.importNode(svg, true));
  }

  // The rows of the table format, as it rounds them: nine cells without spaces, then the flags.
  function tableRows(text) {
    const lines = text.split("\n");
    const start = lines.findIndex((l) => l.startsWith("step "));
    const rows = [], remarks = [];
    if (start < 0) return { rows, remarks };
    // The distance column is headed by the unit the distance was given in ("distance pc").
    const distanceHead = lines[start].trim().split(/\s{2,}/)[1];
    for (let i = start + 1; i < lines.length && lines[i] !== ""; ++i) {
      const line = lines[i];
      if (!/^\s*\d/.test(line)) {
        remarks.push(line);
        continue;
      }
      const cells = line.trim().split(/\s+/);
      rows.push([...cells.slice(0, 9), cells.slice(9).join(" ")]);
    }
    for (let i = start + 1; i < lines.length; ++i)
      if (/^(No model|Undefined)/.test(lines[i]) && !remarks.includes(lines[i])) remarks.push(lines[i]);
    // The ZAMS note as the table gives it: also in the unit the distance was given in.
    const zamsNote = lines.find((l) => l.startsWith("ZAMS distance ") || l.startsWith("no ZAMS distance"));
    return { rows, remarks, distanceHead, zamsNote };
  }

  async function fetchText(url) {
    const res = await fetch(url, { headers: { Accept: "*/*" } });
    const text = await res.text();
    return { res, text };
  }

  let scanSerial = 0;

  async function runScan(params, push) {
    const serial = ++scanSerial;
    clearErrors(form);
    const query = params.toString();
    const base = "/api/scan?" + query + (query ? "&" : "");
    let answers;
    try {
      answers = await Promise.all(["json", "table", "svg"].map((f) => fetchText(base + "format=" + f)));
    } catch (e) {
      showError(form, { field: "", message: "The server cannot be reached: " + e.message });
      return;
    }
    if (serial !== scanSerial) return;  // a newer scan was asked for meanwhile
    const [json, table, svg] = answers;
    if (!json.res.ok) {
      let error = { field: "", message: json.text };
      try { error = JSON.parse(json.text).error; } catch (e) { /* not JSON: shown as text */ }
      showError(form, error);
      return;
    }
    if (push && location.search !== "?" + query) history.pushState({ query }, "", "/?" + query);
    const scan = JSON.parse(json.text);
    showScan(scan, tableRows(table.text), svg.text, json.res.headers.get("X-Marivolt-Note"), base);
    // The error bars, when errors were given: the table format's own block.
    const block = document.getElementById("errorbars");
    const at = table.text.indexOf("\nwith errors:");
    block.textContent = at < 0 ? "" : table.text.slice(at + 1).replace(/\n+$/, "");
    block.hidden = at < 0;
    // And the histograms of the draws below the picture (asked for only when there are draws).
    const draws = document.getElementById("draws");
    const link = document.querySelector('#result a.download[data-format="draws"]');
    draws.textContent = "";
    draws.hidden = link.hidden = !scan.uncertainty;
    if (!scan.uncertainty) return;
    let histograms;
    try {
      histograms = await fetchText(base + "format=draws");
    } catch (e) {
      draws.append(el("p", { class: "warning" }, "The histograms cannot be fetched: " + e.message));
      return;
    }
    if (serial !== scanSerial) return;
    if (histograms.res.ok) {
      inlineSvg(draws, histograms.text);
      return;
    }
    let message = histograms.text;
    try { message = JSON.parse(histograms.text).error.message; } catch (e) { /* shown as text */ }
    draws.append(el("p", { class: "warning" }, "The histograms cannot be drawn: " + message));
  }

  // A number as the table prints it (C's %g: six significant digits), so that 3.51 pc reads
  // 11.4426 ly and not 11.442599999999999.
  function g(x) {
    if (typeof x !== "number" || !isFinite(x) || x === 0) return String(x);
    const rounded = Number(x.toPrecision(6));
    const exp = Math.floor(Math.log10(Math.abs(rounded)));
    if (exp >= -4 && exp < 6) return String(rounded);
    const [mantissa, power] = x.toExponential(5).split("e");
    const p = Number(power);
    return mantissa.replace(/\.?0+$/, "") + "e" + (p < 0 ? "-" : "+") + String(Math.abs(p)).padStart(2, "0");
  }

  // The distance as it was given, for a star given in another unit: " (2.6687 pc)".
  function givenDistance(star) {
    const units = { distance_pc: " pc", distance_parallax: " arcsec parallax",
                    distance_parallax_mas: " mas parallax", distance_au: " au" };
    for (const [key, unit] of Object.entries(units))
      if (star[key] !== undefined && star[key] !== null) return " (" + g(star[key]) + unit + ")";
    return "";
  }

  function showScan(scan, table, svgText, notes, base) {
    document.getElementById("result").hidden = false;
    const zams = document.getElementById("zams");
    zams.textContent = "";
    const star = scan.star;
    zams.append(el("h3", {}, star.name + ", " + (star.type ? star.type + " " + star.class : "Teff " + g(star.teff_k) + " K") +
                " at " + g(star.distance_ly) + " ly" + givenDistance(star)));
    zams.append(el("p", { class: "zams-note" }, table.zamsNote || scan.zams.note));
    // The verdict at the nominal distance (step 10), in the table's rounding.
    const nominal = table.rows.find((r) => r[0] === "10");
    if (nominal && nominal[7] !== "undefined") {
      zams.append(el("p", { class: "verdict" },
        "At the nominal distance: " + nominal[7] + " (Lnuc/Lobs " + nominal[6] + ")" +
        (nominal[7] === "PosAge" ? ", age " + nominal[8] + " yr" : "")));
    }
    const list = document.getElementById("notes");
    list.textContent = "";
    if (notes) list.append(el("li", { class: "note" }, "Note: " + notes));
    if (scan.status !== "ok") list.append(el("li", { class: "warning" }, "status: " + scan.status));
    for (const r of table.remarks) list.append(el("li", { class: "warning" }, r));
    // The validity warnings: results the model gives but cannot vouch for.
    for (const w of scan.warnings || []) {
      const item = el("li", { class: "validity", "data-code": w.code });
      item.append(el("code", {}, w.code), document.createTextNode(": " + w.message));
      list.append(item);
    }

    inlineSvg(document.getElementById("picture"), svgText);

    const steps = document.querySelector("table.steps");
    const head = steps.tHead;
    head.textContent = "";
    const tr = el("tr");
    TABLE_HEAD.forEach((h, i) =>
      tr.append(el("th", { scope: "col" }, i === 1 && table.distanceHead ? table.distanceHead : h)));
    head.append(tr);
    const body = steps.tBodies[0];
    body.textContent = "";
    for (const row of table.rows) {
      const line = el("tr");
      row.forEach((cell, i) => line.append(el(i === 0 ? "th" : "td", i === 0 ? { scope: "row" } : {}, cell)));
      body.append(line);
    }
    for (const a of document.querySelectorAll("#result a.download"))
      a.href = base + "format=" + a.dataset.format +
        (a.dataset.columns ? "&columns=" + a.dataset.columns : "") + "&download=1";
  }

  function starFromAddress() {
    const params = new URLSearchParams(location.search);
    return [...params.keys()].some((k) => fieldNames.includes(k)) ? params : null;
  }

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    runScan(formFields(), true);
  });

  window.addEventListener("popstate", () => {
    const params = starFromAddress();
    if (params) {
      fillForm(params);
      runScan(params, false);
    } else {
      form.reset();
      document.getElementById("result").hidden = true;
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
    const data = new FormData();
    data.append("catalogue", file, file.name);
    let res, text;
    try {
      res = await fetch("/api/batch", { method: "POST", body: data });
      text = await res.text();
    } catch (e) {
      showError(catalogueForm, { field: "catalogue", message: "The server cannot be reached: " + e.message });
      return;
    }
    if (res.status !== 202) {
      let error = { field: "catalogue", message: text };
      try { error = JSON.parse(text).error; } catch (e) { /* shown as text */ }
      showError(catalogueForm, { field: "catalogue", message: error.message });
      return;
    }
    const answer = JSON.parse(text);
    job = { id: answer.job, location: res.headers.get("Location") };
    document.getElementById("job").hidden = false;
    cancel.disabled = false;
    progress.max = Math.max(answer.rows, 1);
    progress.value = 0;
    progressText.textContent = "0 of " + answer.rows + " rows";
    // What the command notes about the header (a column near a field's name), with the job.
    const notes = document.getElementById("job-notes");
    notes.textContent = "";
    for (const n of answer.notes || []) notes.append(el("li", { class: "note" }, "Note: " + n));
    poll(job);
  }

  async function poll(current) {
    while (job === current) {
      const res = await fetch(current.location);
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

  async function showJob(current) {
    cancel.disabled = true;
    const base = current.location + "/result?format=";
    const [svg, rows] = await Promise.all([fetchText(base + "svg"), fetchText(base + "json")]);
    if (job !== current) return;
    inlineSvg(document.getElementById("hr"), svg.text);
    const body = document.querySelector("table.row-errors").tBodies[0];
    body.textContent = "";
    for (const line of rows.text.split("\n")) {
      if (!line) continue;
      const row = JSON.parse(line);
      if (row.status === "ok") continue;
      let column = "", message = row.error || row.status;
      const colon = message.indexOf(": ");
      if (row.error && colon > 0 && !message.slice(0, colon).includes(" ")) column = message.slice(0, colon);
      const tr = el("tr");
      tr.append(el("td", {}, shown(row.line)), el("td", {}, column), el("td", {}, message));
      body.append(tr);
    }
    document.querySelector("table.row-errors").hidden = body.rows.length === 0;
    for (const a of document.querySelectorAll("#job-result a.download"))
      a.href = base + a.dataset.format + "&download=1";
    document.getElementById("job-result").hidden = false;
  }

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

  // Start: the form from the field table, then the star the address holds, if any.
  fetch("/api/fields")
    .then((res) => res.json())
    .then((table) => {
      buildForm(table);
      const params = starFromAddress();
      if (params) {
        fillForm(params);
        runScan(params, false);
      }
      document.body.dataset.ready = "true";
    })
    .catch((e) => {
      fieldsBox.textContent = "The field table cannot be loaded: " + e.message;
    });
})();
