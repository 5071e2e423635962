"""The Terminals table: kept as data from the last run of each emulator, printed by the run and
written into docs/terminals.md between two marker lines."""
import json
import os

BEGIN = "<!-- The rows below are written by `make emulators` from labs/emulators/last_run.json. -->"
END = "<!-- End of the rows `make emulators` writes. -->"
SIZES = ("80x25", "80x24")


def load(path):
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        return json.load(f)


def save(path, results):
    with open(path, "w") as f:
        json.dump(results, f, indent=1, sort_keys=True)
        f.write("\n")


def passes(entry, sizes):
    runs = entry.get("sizes", {})
    return all(
        size in runs
        and runs[size]["screens"] == runs[size]["of"]
        and runs[size]["restored"]
        and runs[size]["kitty"] != "left on after Q"
        for size in sizes
    )


def only_fault(entry, sizes, kind):
    """Whether every size ran to its end with nothing wrong but cells named `kind...`."""
    for size in sizes:
        s = entry.get("sizes", {}).get(size)
        if not s or s["note"] or not s["restored"] or s["kitty"] == "left on after Q" or not s["cells_wrong"]:
            return False
        if any(not what.startswith(kind) for what in s["cells_wrong"]):
            return False
        for faults in s["faults"].values():
            if any(kind not in f and not f.startswith("and ") for f in faults):
                return False
    return True


def cell_screens(entry, size):
    s = entry.get("sizes", {}).get(size)
    if not s:
        return "not run"
    return "%d/%d" % (s["screens"], s["of"])


def first(entry, key):
    """The first size's value that says something: an empty advice at 80x25 (a part of the check
    that could not run there) must not hide the advice found at 80x24."""
    for size in SIZES:
        s = entry.get("sizes", {}).get(size)
        if s and s.get(key) not in (None, ""):
            return s[key]
    return None


def settings_after_q(entry, restored):
    if not any(r.get("reader_ran", True) for r in entry["sizes"].values()):
        return ""
    if not restored:
        return "changed"
    looked = all(r.get("cursor_looked_for", True) for r in entry["sizes"].values())
    return "the same, cursor back" if looked else "the same, cursor not seen (drawn black)"


def verdict(entry, emu):
    """Whether the issue reads right there, and if not, what is wrong, from the first size that
    failed: how many cells on how many screens, and what the most of them show."""
    if passes(entry, [size for size in SIZES if size in entry["sizes"]]):
        return "reads right"
    for size in SIZES:
        s = entry["sizes"].get(size)
        if not s or passes({"sizes": {size: s}}, [size]):
            continue
        wrong = s.get("cells_wrong", {})
        parts = []
        if wrong:
            most = max(wrong, key=wrong.get)
            total = sum(wrong.values())
            parts.append("%d cells on %d of %d screens, %s showing %s" % (
                total, len(s["faults"]), s["of"], "all" if wrong[most] == total else "%d of them" % wrong[most], most))
        if s["note"]:
            parts.append(s["note"])
        text = "wrong at %s: %s" % (size, "; ".join(parts) or "%d/%d screens" % (s["screens"], s["of"]))
        if emu.known_fault and only_fault(entry, list(entry["sizes"]), emu.known_fault):
            text += " (%s)" % emu.known_cause
        return text
    return ""


def render(results, known):
    """The table's lines: one row for each emulator known, in that order."""
    lines = [
        "| Emulator | Version | Screens at 80x25 | Screens at 80x24 | Escape to the next screen "
        "| kitty keyboard protocol | Settings after Q | The issue there | What to set | Tested |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for emu in known:
        entry = results.get(emu.name)
        if entry and "skipped" in entry:
            lines.append("| %s | | | | | | | skipped on the last run's machine (%s): %s | | |" % (
                emu.name, entry["date"], entry["skipped"]))
            continue
        if not entry or "sizes" not in entry:
            lines.append("| %s | | | | | | | not yet run | | |" % emu.name)
            continue
        escape, others = first(entry, "escape_ms"), first(entry, "other_keys_ms")
        runs = entry["sizes"].values()
        restored = all(r["restored"] for r in runs)
        tested = "tested on every change" if emu.ci else "last full run %s" % entry["date"]
        lines.append(
            "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |"
            % (
                emu.name, entry["version"], cell_screens(entry, "80x25"), cell_screens(entry, "80x24"),
                ("%d ms (other keys %d ms)" % (escape, others)) if escape is not None else "",
                first(entry, "kitty") or "",
                settings_after_q(entry, restored), verdict(entry, emu), first(entry, "advice") or "nothing", tested,
            )
        )
    return lines


def update_document(path, lines):
    """Puts the table's lines between the marker lines of the document at `path`; a document
    without both markers is left as it is, and the run says so."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        return False
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + "\n".join(lines) + "\n" + END + tail)
    return True
