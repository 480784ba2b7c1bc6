#!/usr/bin/env python3
"""Builds a drive database file (*.SIMDATA, SQLite 3) from the text sources.

Usage:
    gen_simdata.py --schema data/schema.sql --source data/k9300 --out STD.SIMDATA
    gen_simdata.py ... --bench 2000     (pads the parameter table to 2000 rows)

The database is written to a temporary file beside the output and renamed
over it only when every step succeeded, so a failed run never leaves a half
database behind.  Any fault in the sources stops the run with a message that
names the file and line.

Source files of a series folder (all UTF-8 text, '#' starts a comment line):

  *.tbl            generic tables: '@table NAME', a header line of column
                   names separated by '|', then one row per line.  Cells are
                   converted by the column's type in the schema: INTEGER cells
                   take decimal or 0x-hex numbers, or P:code for the
                   ParameterID of a parameter code; an empty cell is NULL.
                   Pseudo columns '@since' and '@until' give the software
                   version that adds or removes the row (delta rows); see
                   firm.txt for changes.  Name columns (AlarmName, FuncName...)
                   may be given as text: the generator files them in the text
                   table and fills the id column.
  parameters.txt   the parameters, grouped by sub-group (format in the file)
  selects.txt      selection lists (format in the file)
  scripts.txt      dependency scripts (format in the file)
  monitors.txt     the monitors (format in the file)
  changes.txt      ChangeParamVal rows by code (format in the file)
  firm.txt         changes of rows by software version (format in the file)
"""

import argparse
import os
import re
import sqlite3
import sys

SERIES = "K9300"
INVERTER_ID = 9300


class SourceError(Exception):
    pass


def fail(where, msg):
    raise SourceError(f"{where}: {msg}")


# ---------------------------------------------------------------------------
# Kinds with delta tables: base table, delta table, key columns.  Columns a
# delta row carries are those of the delta table (read from the schema).
# ---------------------------------------------------------------------------
KINDS = {
    "StrAlarm":         ("StrAlarm", "FirmStrAlarm", ["AlarmNameID"]),
    "StrParameter":     ("StrParameter", "FirmStrParam", ["ParamNameID"]),
    "StrParamSelect":   ("StrParamSelect", "FirmStrParamSelect", ["SelectNameID"]),
    "StrFunc":          ("StrFunc", "FirmStrFunc", ["FuncNameID"]),
    "StrMonitor":       ("StrMonitor", "FirmStrMon", ["MonNameID"]),
    "StrMonBit":        ("StrMonBit", "FirmStrMonBit", ["BitNameID"]),
    "StrTerminal":      ("StrTerminal", "FirmStrTerminal", ["TerminalNameID"]),
    "StrVisualMonitor": ("StrVisualMonitor", "FirmStrVisualMonitor", ["VisualMonStringID"]),
    "Alarm":            (SERIES + "_Alarm", "FirmAlarm", ["AlarmID", "AlarmType"]),
    "ChangeParamVal":   (SERIES + "_ChangeParamVal", "FirmChangeParamVal", ["ID", "GrpVal", "SetVal", "ParameterID"]),
    "Parameter":        (SERIES + "_Parameter", "FirmParam", ["ParameterID"]),
    "ParamSelect":      (SERIES + "_ParamSelect", "FirmParamSelect", ["ParamSelectID"]),
    "ParamEditCheck":   (SERIES + "_ParamEditCheck", "FirmParamEditCheck", ["MenuID", "DriveStatus", "ParameterID"]),
    "Func":             (SERIES + "_Func", "FirmFunc", ["FuncID"]),
    "Monitor":          (SERIES + "_Monitor", "FirmMon", ["MonitorID"]),
    "VisualMonItem":    (SERIES + "_VisualMonItem", "FirmVisualMonItem", ["ItemID"]),
    "Terminal":         (SERIES + "_Terminal", "FirmTerminal", ["TerminalID"]),
    "MultiStepInfo":    (SERIES + "_MultiStepInfo", "FirmMultiStepInfo", ["MultiStepInfoID"]),
    "InvForm":          (SERIES + "_InvForm", "FirmInvForm", ["kVAval"]),
}
KIND_BY_TABLE = {base.lower(): kind for kind, (base, _f, _k) in KINDS.items()}

# Name columns filed in a text table: (base table, text column, Lang1 column
# or pseudo column, id column, text kind).
NAME_COLUMNS = [
    ("Alarm", "AlarmName", "AName", "AlarmNameID", "StrAlarm"),
    ("Func", "FuncName", "FuncName_Lang1", "FuncNameID", "StrFunc"),
    ("Terminal", "TerminalName", "TerminalName_Lang1", "TerminalNameID", "StrTerminal"),
    ("VisualMonItem", "String1", "String1_Lang1", "StringID1", "StrVisualMonitor"),
    ("VisualMonItem", "String2", "String2_Lang1", "StringID2", "StrVisualMonitor"),
    ("Monitor", "MonName", "MName", "MonNameID", "StrMonitor"),
    ("Monitor", "OnBitName", "OnBName", "OnBitNameID", "StrMonBit"),
    ("Monitor", "OffBitName", "OffBName", "OffBitNameID", "StrMonBit"),
    ("Parameter", "ParamName", "PName", "ParamNameID", "StrParameter"),
    ("ParamSelect", "SelectName", "SName", "SelectNameID", "StrParamSelect"),
]

CODE_LETTERS = "AbCdEFHLnoTU"


def parameter_id(code):
    """ParameterID of a code such as b1-01: stable, readable and unique."""
    m = re.fullmatch(r"([A-Za-z])([0-9])-([0-9]{2})", code)
    if not m:
        raise ValueError(f"not a parameter code: {code!r}")
    letter = m.group(1)
    pos = next((i for i, c in enumerate(CODE_LETTERS) if c.lower() == letter.lower()), None)
    if pos is None:
        raise ValueError(f"unknown code letter in {code!r}")
    return (pos + 1) * 1000 + int(m.group(2)) * 100 + int(m.group(3))


def read_lines(path):
    """(line number, text) of the non-empty, non-comment lines."""
    with open(path, encoding="utf-8") as f:
        for no, raw in enumerate(f, 1):
            line = raw.rstrip("\n").rstrip("\r")
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            yield no, line


class Schema:
    def __init__(self, conn):
        self.columns = {}
        for (name,) in conn.execute("SELECT name FROM sqlite_master WHERE type='table'"):
            cols = [(r[1], (r[2] or "").upper()) for r in conn.execute(f'PRAGMA table_info("{name}")')]
            self.columns[name.lower()] = cols

    def table(self, name):
        cols = self.columns.get(name.lower())
        if cols is None:
            raise KeyError(name)
        return cols

    def names(self, table):
        return [c for c, _t in self.table(table)]

    def type_of(self, table, column):
        for c, t in self.table(table):
            if c.lower() == column.lower():
                return t
        return None


def convert(where, typ, cell):
    cell = cell.strip()
    if cell == "":
        return None
    if typ == "INTEGER":
        if cell.startswith("P:"):
            try:
                return parameter_id(cell[2:])
            except ValueError as e:
                fail(where, str(e))
        try:
            return int(cell, 0)
        except ValueError:
            fail(where, f"not an integer: {cell!r}")
    if typ == "REAL":
        try:
            return float(cell)
        except ValueError:
            fail(where, f"not a number: {cell!r}")
    return cell.replace("\\n", "\r\n")


class Model:
    """Every row of the database before it is written."""

    def __init__(self, schema):
        self.schema = schema
        self.rows = {}            # table (lower) -> list of dict
        self.table_names = {}     # lower -> spelled name
        self.deltas = []          # (kind, version, change type, row dict)
        self.text_ids = {}        # text kind -> {(DefLang, Lang1): id}
        self.next_text_id = {}

    def add_row(self, table, row):
        key = table.lower()
        self.schema.table(table)
        self.table_names.setdefault(key, table)
        self.rows.setdefault(key, []).append(row)

    def rows_of(self, table):
        return self.rows.get(table.lower(), [])

    def text_id(self, kind, deflang, lang1, first_id=1):
        ids = self.text_ids.setdefault(kind, {})
        k = (deflang, lang1)
        if k not in ids:
            nid = self.next_text_id.get(kind, first_id)
            ids[k] = nid
            self.next_text_id[kind] = nid + 1
            self.add_row(KINDS[kind][0], {KINDS[kind][2][0]: nid, "DefLang": deflang, "Lang1": lang1})
        return ids[k]


# ---------------------------------------------------------------------------
# Generic tables
# ---------------------------------------------------------------------------

def load_tbl(model, path):
    table = None
    header = None
    pending = []
    for no, line in read_lines(path):
        where = f"{path}:{no}"
        if line.startswith("@table"):
            table = line.split(None, 1)[1].strip()
            try:
                model.schema.table(table)
            except KeyError:
                fail(where, f"unknown table {table}")
            header = None
            continue
        if table is None:
            fail(where, "row before '@table'")
        cells = [c.strip() for c in line.split("|")]
        if header is None:
            header = cells
            for c in header:
                if c.startswith("@") or c.endswith("_Lang1"):
                    continue
                if model.schema.type_of(table, c) is None:
                    fail(where, f"table {table} has no column {c}")
            continue
        if len(cells) != len(header):
            fail(where, f"{len(cells)} cells for {len(header)} columns")
        row = {}
        since = until = None
        for col, cell in zip(header, cells):
            if col == "@since":
                since = int(cell) if cell else None
            elif col == "@until":
                until = int(cell) if cell else None
            elif col.endswith("_Lang1"):
                row[col] = cell or None
            else:
                row[col] = convert(where, model.schema.type_of(table, col), cell)
        pending.append((table, row, since, until, where))
    return pending


def file_rows(model, pending):
    """Adds rows read from sources: base rows and add/remove delta rows."""
    for table, row, since, until, where in pending:
        kind = KIND_BY_TABLE.get(table.lower())
        if kind is None:
            if since is not None or until is not None:
                fail(where, f"{table} has no delta table")
            model.add_row(table, row)
            continue
        file_names(model, kind, row, since)
        for k in list(row):
            if k.endswith("_Lang1"):
                del row[k]
        if since is None:
            model.add_row(table, row)
        else:
            model.deltas.append((kind, since, 2, dict(row)))
        if until is not None:
            model.deltas.append((kind, until, 3, dict(row)))


def file_names(model, kind, row, since=None):
    """Files a row's name texts in their text table and sets the id columns;
    the texts of a row that a version adds come with that version."""
    for k, text_col, lang_col, id_col, text_kind in NAME_COLUMNS:
        if k != kind:
            continue
        text = row.get(text_col)
        if text is None or row.get(id_col) is not None:
            continue
        lang1 = row.get(lang_col) or text
        if since is None:
            row[id_col] = model.text_id(text_kind, text, lang1)
        else:
            row[id_col] = new_text_delta(model, text_kind, text, lang1, since)
        if not lang_col.endswith("_Lang1"):
            row[lang_col] = lang1


# ---------------------------------------------------------------------------
# Parameters, selection lists, scripts
# ---------------------------------------------------------------------------

PARAM_FLAG_HELP = """R run-changeable, U user parameter, N not edited offline, H hexadecimal,
G register reference, L limit check, K model dependent, P password edit,
Dn display kind n, En edit kind n, Fn display flag n, +V added in V, -V removed in V"""


PARAM_FLAGS = {"R": ("Changeflg", 1), "U": ("UserConst", 1), "N": ("OffLineEdit", 0), "H": ("DispType", 5),
               "G": ("DispType", 2005), "L": ("LimitCheck", 1), "K": ("KVADependent", 1), "P": ("PassEdit", 1)}
PARAM_NUMBER_FLAGS = {"D": "DispType", "E": "EditType", "F": "Dispflg"}


def version_mark(where, token, versions):
    """The version of a +V / -V mark; it must be a version of the series."""
    v = int(token[1:])
    if v not in versions:
        fail(where, f"version {v} is not a version of the series")
    return v


def split_texts(where, line, count):
    parts = [p.strip() for p in line.split("|")]
    if len(parts) < count + 1:
        fail(where, f"expected {count} texts after '|'")
    return parts[0], parts[1:]


class Catalog:
    def __init__(self):
        self.categories = {}      # code letter -> (id, DefLang, Lang1)
        self.category_help = {}   # code letter -> HelpID
        self.groups = {}          # key -> (address base, name, op group, op subgroup)
        self.units = {}           # unit key -> UnitID
        self.lists = {}           # list name -> SelectID
        self.list_rows = {}       # list name -> rows
        self.list_hex = {}
        self.list_ctrl = {}       # list name -> default control classes of its entries
        self.params = {}          # code -> row
        self.param_order = []
        self.scripts = {}         # code -> text (CR LF)
        self.monitors = {}


def parse_int(where, text):
    try:
        return int(text, 0)
    except ValueError:
        fail(where, f"not an integer: {text!r}")


def load_units(model, cat):
    for row in model.rows_of("Units"):
        cat.units[f"{row['UnitName'] or '-'}/{row['UnitCoef']:g}"] = row["UnitID"]


def unit_id(cat, where, key, model):
    """Unit key: 'name' or 'name/coef' (for example Hz/0.01); '-' is the
    unit without a name (with a coefficient: -/0.01)."""
    if key == "-":
        key = "-/1"
    name, _sep, coef = key.rpartition("/")
    try:
        coef_value = float(coef) if name else None
    except ValueError:
        coef_value = None
    if coef_value is None:
        matches = [uid for k, uid in cat.units.items() if k.rpartition("/")[0] == key]
        if len(matches) != 1:
            fail(where, f"unit {key!r} is {'ambiguous' if matches else 'unknown'}; write name/coef")
        return matches[0]
    norm = f"{name}/{coef_value:g}"
    if norm not in cat.units:
        fail(where, f"unknown unit {key!r}")
    return cat.units[norm]


def load_selects(model, cat, path, versions):
    current = None
    next_id = 1
    for no, line in read_lines(path):
        where = f"{path}:{no}"
        if line.startswith("@list"):
            tokens = line.split()
            if len(tokens) < 2:
                fail(where, "@list needs a name")
            current = tokens[1]
            if current in cat.lists:
                fail(where, f"list {current} defined twice")
            opts = dict(t.split("=", 1) for t in tokens[2:])
            cat.lists[current] = next_id
            cat.list_rows[current] = []
            cat.list_hex[current] = opts.get("hex") == "1"
            cat.list_ctrl[current] = opts.get("ctrl", "111111")
            next_id += 1
            continue
        if current is None:
            fail(where, "entry before '@list'")
        if line.strip().startswith("@open"):
            tokens = line.split()
            cat.list_rows[current].append({"open": int(tokens[1]) if len(tokens) > 1 else 200, "where": where})
            continue
        head, texts = split_texts(where, line, 3)
        tokens = head.split()
        entry = {"val": tokens[0], "where": where, "name": texts[0], "lang1": texts[1], "op": texts[2]}
        for t in tokens[1:]:
            if t.startswith("ctrl="):
                entry["ctrl"] = t[5:]
            elif re.fullmatch(r"\+\d+", t):
                entry["since"] = version_mark(where, t, versions)
            elif re.fullmatch(r"-\d+", t):
                entry["until"] = version_mark(where, t, versions)
            else:
                fail(where, f"unknown entry option {t!r}")
        try:
            entry["num"] = int(entry["val"], 16 if cat.list_hex[current] else 10)
        except ValueError:
            fail(where, f"value {entry['val']!r} is not a {'hexadecimal' if cat.list_hex[current] else 'decimal'} number")
        cat.list_rows[current].append(entry)


def file_selects(model, cat, used_lists):
    select_row_id = 1
    for name, sid in cat.lists.items():
        if name not in used_lists:
            raise SourceError(f"selection list {name} is used by no parameter")
        order = 1
        for entry in cat.list_rows[name]:
            if "open" in entry:
                row = {"ParamSelectID": select_row_id, "SelectID": sid, "SelectNameID": None, "SelectName": None,
                       "SName": None, "DispOrder": order, "Val": "0", "MinVal": 0, "MaxVal": 0,
                       "ActionType": entry["open"], "ControlDisp": "000000", "OffLineEdit": 1, "Key": order,
                       "OperatorText": None}
            else:
                val = entry["val"].upper() if cat.list_hex[name] else str(entry["num"])
                row = {"ParamSelectID": select_row_id, "SelectID": sid, "SelectName": entry["name"],
                       "SName": entry["lang1"], "DispOrder": order, "Val": val, "MinVal": 0, "MaxVal": 0,
                       "ActionType": 0, "ControlDisp": entry.get("ctrl", cat.list_ctrl[name]), "OffLineEdit": 1,
                       "Key": order, "OperatorText": entry["op"]}
                since = entry.get("since")
                if since is None:
                    row["SelectNameID"] = model.text_id("StrParamSelect", entry["name"], entry["lang1"])
                else:
                    row["SelectNameID"] = new_text_delta(model, "StrParamSelect", entry["name"], entry["lang1"], since)
            select_row_id += 1
            order += 1
            since, until = entry.get("since"), entry.get("until")
            if since is None:
                model.add_row(KINDS["ParamSelect"][0], row)
            else:
                model.deltas.append(("ParamSelect", since, 2, row))
            if until is not None:
                model.deltas.append(("ParamSelect", until, 3, dict(row)))


def new_text_delta(model, kind, deflang, lang1, version):
    """A text row that a software version adds (its own id, not shared)."""
    nid = model.next_text_id.get(kind, 1)
    model.next_text_id[kind] = nid + 1
    model.deltas.append((kind, version, 2, {KINDS[kind][2][0]: nid, "DefLang": deflang, "Lang1": lang1}))
    return nid


def load_scripts(cat, path):
    code = None
    lines = []

    def close():
        if code is not None:
            while lines and not lines[-1].strip():
                lines.pop()
            if len(lines) < 2:
                raise SourceError(f"{path}: script of {code} has no statement after its name line")
            cat.scripts[code] = "\r\n".join(lines)

    with open(path, encoding="utf-8") as f:
        for no, raw in enumerate(f, 1):
            line = raw.rstrip("\n").rstrip("\r")
            m = re.fullmatch(r"===\s*(\S+)\s*", line)
            if m:
                close()
                code = m.group(1)
                if code in cat.scripts:
                    raise SourceError(f"{path}:{no}: second script for {code}")
                lines = []
                continue
            if code is None:
                if line.strip() and not line.lstrip().startswith("#"):
                    raise SourceError(f"{path}:{no}: text before the first '=== code' line")
                continue
            if line.lstrip().startswith("#"):
                continue
            if not lines and not line.strip():
                continue
            lines.append(line.strip())
    close()


def load_parameters(model, cat, path, versions):
    group = None
    for no, line in read_lines(path):
        where = f"{path}:{no}"
        if line.startswith("@category"):
            head, texts = split_texts(where, line, 2)
            tokens = head.split()
            if len(tokens) != 4 or not tokens[3].startswith("help="):
                fail(where, "expected: @category <letter> <id> help=<HelpID> | name | second language")
            letter, cid = tokens[1], parse_int(where, tokens[2])
            cat.categories[letter] = (cid, texts[0], texts[1])
            cat.category_help[letter] = parse_int(where, tokens[3][5:])
            continue
        if line.startswith("@grouptext"):
            head, texts = split_texts(where, line, 3)
            tokens = head.split()
            if len(tokens) != 3 or tokens[1] not in cat.groups:
                fail(where, "expected: @grouptext <defined group> <version> | name | keypad group | keypad sub-group")
            version = version_mark(where, "+" + tokens[2], versions)
            cat.groups[tokens[1]].setdefault("versions", {})[version] = tuple(texts[:3])
            continue
        if line.startswith("@group"):
            head, texts = split_texts(where, line, 3)
            tokens = head.split()
            key = tokens[1]
            if key in cat.groups:
                fail(where, f"group {key} defined twice")
            if key[0] not in cat.categories:
                fail(where, f"no @category for {key[0]}")
            cat.groups[key] = {"base": parse_int(where, tokens[2]), "name": texts[0], "opgroup": texts[1],
                               "opsub": texts[2], "extra": [t for t in tokens[3:]]}
            group = key
            continue
        if group is None:
            fail(where, "parameter before '@group'")
        head, texts = split_texts(where, line, 3)
        tokens = head.split()
        if len(tokens) != 9:
            fail(where, "expected: code min max def unit list ctrl flags fixed")
        code, smin, smax, sdef, sunit, slist, ctrl, sflags, sfixed = tokens
        if code[:2] != group:
            fail(where, f"{code} is not in group {group}")
        if code in cat.params:
            fail(where, f"{code} defined twice")
        try:
            pid = parameter_id(code)
        except ValueError as e:
            fail(where, str(e))
        flags = [] if sflags == "-" else sflags.split(",")
        row = {
            "ParameterID": pid, "Constant": code, "ParamName": texts[0], "PName": texts[1],
            "CategoryNameID": cat.categories[code[0]][0], "CategoryName": cat.categories[code[0]][1],
            "SelectID": 0, "Address": cat.groups[group]["base"] + int(code[3:5]), "NewAddress": 0, "Size": 2,
            "MinVal": parse_int(where, smin), "MaxVal": parse_int(where, smax), "DefVal": parse_int(where, sdef),
            "UnitID": unit_id(cat, where, sunit, model), "Changeflg": 0, "Dispflg": 1, "EditType": 0,
            "DispType": 0, "ControlDisp": ctrl, "PassEdit": 0, "OffLineEdit": 1, "UserConst": 0,
            "LimitCheck": 0, "DispMon": 0, "DispUser": 0, "MotorType": 0, "DependScript": None,
            "HelpID": cat.category_help[code[0]], "HelpPath": None,
            "fixed_id": None if sfixed == "-" else parse_int(where, sfixed),
            "KVADependent": 0, "OperatorText": texts[2],
        }
        since = until = None
        for flag in flags:
            if flag in PARAM_FLAGS:
                column, value = PARAM_FLAGS[flag]
                row[column] = value
            elif re.fullmatch(r"[DEF]\d+", flag):
                row[PARAM_NUMBER_FLAGS[flag[0]]] = int(flag[1:])
            elif re.fullmatch(r"@0x[0-9A-Fa-f]+", flag):
                row["Address"] = int(flag[1:], 16)
            elif re.fullmatch(r"[+-]\d+", flag):
                if flag[0] == "+":
                    since = version_mark(where, flag, versions)
                else:
                    until = version_mark(where, flag, versions)
            else:
                fail(where, f"unknown flag {flag!r} ({PARAM_FLAG_HELP})")
        if slist != "-":
            if slist not in cat.lists:
                fail(where, f"unknown selection list {slist}")
            row["SelectID"] = cat.lists[slist]
            row["_list"] = slist
        if not (row["MinVal"] <= row["DefVal"] <= row["MaxVal"]) and row["EditType"] % 1000 != 3:
            fail(where, f"{code}: default outside its limits")
        row["_since"], row["_until"], row["_where"] = since, until, where
        cat.params[code] = row
        cat.param_order.append(code)


SCRIPT_LIST = re.compile(r"@LIST\(([^)\s]+)\)")
SCRIPT_CODE = re.compile(r"(?<![0-9A-Za-z])([A-Za-z][0-9]-[0-9]{2})(?![0-9A-Za-z])")


def resolve_script(cat, code, text, used_lists):
    """Puts the SelectID of each @LIST(name) into the script and checks that
    every parameter code the script names exists in every software version
    (a script naming a missing parameter fails on that version)."""
    def list_id(m):
        name = m.group(1)
        if name not in cat.lists:
            raise SourceError(f"script of {code}: unknown selection list {name}")
        used_lists.add(name)
        return str(cat.lists[name])

    text = SCRIPT_LIST.sub(list_id, text)
    owner = cat.params[code]
    for line in text.split("\r\n")[1:]:
        for ref in SCRIPT_CODE.findall(line):
            target = next((r for c, r in cat.params.items() if c.lower() == ref.lower()), None)
            if target is None:
                raise SourceError(f"script of {code} names {ref}, which is no parameter")
            if (target["_since"], target["_until"]) != (None, None) and \
                    (target["_since"], target["_until"]) != (owner["_since"], owner["_until"]):
                raise SourceError(f"script of {code} names {ref}, which not every version of {code} has")
    return text


def file_parameters(model, cat):
    used_lists = set()
    for code in cat.scripts:
        if code not in cat.params:
            raise SourceError(f"script for unknown parameter {code}")
    for code in cat.param_order:
        if code in cat.scripts:
            cat.scripts[code] = resolve_script(cat, code, cat.scripts[code], used_lists)
    for code in cat.param_order:
        row = cat.params[code]
        if "_list" in row:
            used_lists.add(row.pop("_list"))
        if code in cat.scripts:
            row["DependScript"] = cat.scripts[code]
        since, until, where = row.pop("_since"), row.pop("_until"), row.pop("_where")
        if since is None:
            row["ParamNameID"] = model.text_id("StrParameter", row["ParamName"], row["PName"])
            model.add_row(KINDS["Parameter"][0], row)
        else:
            row["ParamNameID"] = new_text_delta(model, "StrParameter", row["ParamName"], row["PName"], since)
            model.deltas.append(("Parameter", since, 2, row))
        if until is not None:
            model.deltas.append(("Parameter", until, 3, dict(row)))
    return used_lists


def fill_units(model, row):
    uid = row.get("UnitID")
    for u in model.rows_of("Units"):
        if u["UnitID"] == uid:
            row["UnitName"], row["Unit"], row["UnitCoef"], row["UnitDigit"] = (
                u["UnitName"], u["Unit"], u["UnitCoef"], u["UnitDigit"])
            return
    row["UnitName"], row["Unit"], row["UnitCoef"], row["UnitDigit"] = None, None, 1.0, 0


# ---------------------------------------------------------------------------
# Monitors
# ---------------------------------------------------------------------------

MONITOR_KEYS = {"disp": "DispType", "fixed": "fixed_id", "bit": "BitPosition", "min": "MinRange",
                "max": "MaxRange", "mintag": "MinTag", "maxtag": "MaxTag", "actual": "MaxActualTag",
                "prm": "PrmUnitID", "edit": "EditType", "size": "Size", "adr": "AdrType", "range": "BitRange"}


def load_monitors(model, cat, path, versions):
    mid = 1
    help_id = None
    for no, line in read_lines(path):
        where = f"{path}:{no}"
        if line.startswith("@help"):
            tokens = line.split()
            if len(tokens) != 2:
                fail(where, "expected: @help <HelpID>")
            help_id = parse_int(where, tokens[1])
            continue
        parts = [p.strip() for p in line.split("|")]
        if len(parts) not in (4, 8):
            fail(where, "expected: code addr unit group ctrl [key=value...] | name | Lang1 | keypad"
                        " [| on text | Lang1 | off text | Lang1]")
        tokens = parts[0].split()
        if len(tokens) < 5:
            fail(where, "expected: code addr unit group ctrl [key=value...]")
        code, saddr, sunit, sgroup, ctrl = tokens[:5]
        row = {"MonitorID": mid, "Constant": code, "MonName": parts[1], "MName": parts[2], "OperatorText": parts[3],
               "GroupID": parse_int(where, sgroup), "OnBitNameID": None, "OffBitNameID": None,
               "BitPosition": 0, "BitRange": 0, "AdrType": 0, "Address": parse_int(where, saddr), "NewAddress": 0,
               "Size": 2, "UnitID": unit_id(cat, where, sunit, model), "PrmUnitID": 0, "EditType": 0,
               "DispType": 0, "ControlDisp": ctrl, "Order": mid, "Order2": mid, "MotorType": 0, "HelpID": help_id,
               "HelpPath": None, "fixed_id": None, "MinTag": None, "MaxTag": None, "MaxActualTag": None,
               "MinRange": 0, "MaxRange": 0}
        since = until = None
        for t in tokens[5:]:
            if re.fullmatch(r"\+\d+", t):
                since = version_mark(where, t, versions)
                continue
            if re.fullmatch(r"-\d+", t):
                until = version_mark(where, t, versions)
                continue
            if "=" not in t:
                fail(where, f"unknown monitor option {t!r}")
            k, v = t.split("=", 1)
            if k not in MONITOR_KEYS:
                fail(where, f"unknown monitor option {k!r}")
            col = MONITOR_KEYS[k]
            if col in ("MinTag", "MaxTag", "MaxActualTag"):
                row[col] = v
            elif col == "PrmUnitID":
                row[col] = parameter_id(v) if "-" in v else parse_int(where, v)
            else:
                row[col] = parse_int(where, v)
        if len(parts) == 8:
            row["OnBitName"], row["OnBName"], row["OffBitName"], row["OffBName"] = parts[4:8]
        row["_since"], row["_until"], row["_where"] = since, until, where
        cat.monitors[mid] = row
        mid += 1


def file_monitors(model, cat):
    for mid, row in cat.monitors.items():
        since, until, where = row.pop("_since"), row.pop("_until"), row.pop("_where")
        fill_units(model, row)
        if row.get("OnBitName") and row.get("OnBitNameID") is None:
            if since is None:
                row["OnBitNameID"] = model.text_id("StrMonBit", row["OnBitName"], row["OnBName"])
                row["OffBitNameID"] = model.text_id("StrMonBit", row["OffBitName"], row["OffBName"])
            else:
                row["OnBitNameID"] = new_text_delta(model, "StrMonBit", row["OnBitName"], row["OnBName"], since)
                row["OffBitNameID"] = new_text_delta(model, "StrMonBit", row["OffBitName"], row["OffBName"], since)
        if since is None:
            row["MonNameID"] = model.text_id("StrMonitor", row["MonName"], row["MName"])
            model.add_row(KINDS["Monitor"][0], row)
        else:
            row["MonNameID"] = new_text_delta(model, "StrMonitor", row["MonName"], row["MName"], since)
            model.deltas.append(("Monitor", since, 2, row))
        if until is not None:
            model.deltas.append(("Monitor", until, 3, dict(row)))


# ---------------------------------------------------------------------------
# Change rows (ChangeParamVal) by code
# ---------------------------------------------------------------------------

def load_changes(model, path, versions, known_codes, addresses):
    """ChangeParamVal rows, written by parameter code.

    @ref <ID> <GrpVal> <SetVal> [+V] [-V]
        <code> <min> <max> <default> [+V|-V]
    @grid <ID> <column> ...          (a column is code, code.min, code.max or code.def)
        <GrpVal> <SetVal> <value> ... [+V|-V]
    @preset <SetVal> <code> ...      (ID 14: the registers of an application preset)
    '-' leaves a field alone (NULL); a code whose fields are all '-' gets no row.
    """
    head = None
    grid = None
    lines = list(read_lines(path))

    def add(where, ident, grp, setval, code, fields, since, until):
        if code not in known_codes:
            fail(where, f"unknown parameter {code}")
        if all(fields.get(k) is None for k in ("MinVal", "MaxVal", "DefVal")):
            return
        row = {"ID": ident, "GrpVal": grp, "SetVal": setval, "ParameterID": parameter_id(code),
               "MinVal": fields.get("MinVal"), "MaxVal": fields.get("MaxVal"), "DefVal": fields.get("DefVal")}
        if since is None:
            model.add_row(KINDS["ChangeParamVal"][0], row)
        else:
            model.deltas.append(("ChangeParamVal", since, 2, row))
        if until is not None:
            model.deltas.append(("ChangeParamVal", until, 3, dict(row)))

    def cell(where, t):
        return None if t == "-" else parse_int(where, t)

    for no, line in lines:
        where = f"{path}:{no}"
        tokens = line.split()
        if tokens[0] == "@ref":
            if len(tokens) < 4:
                fail(where, "@ref needs: ID GrpVal SetVal")
            head = [parse_int(where, t) for t in tokens[1:4]] + [None, None]
            grid = None
            for t in tokens[4:]:
                if re.fullmatch(r"\+\d+", t):
                    head[3] = version_mark(where, t, versions)
                elif re.fullmatch(r"-\d+", t):
                    head[4] = version_mark(where, t, versions)
                else:
                    fail(where, f"unknown option {t!r}")
            continue
        if tokens[0] == "@grid":
            if len(tokens) < 3:
                fail(where, "@grid needs: ID and columns")
            cols = []
            for t in tokens[2:]:
                code, _dot, field = t.partition(".")
                field = {"": "DefVal", "def": "DefVal", "min": "MinVal", "max": "MaxVal"}.get(field.lower())
                if field is None:
                    fail(where, f"bad column {t!r}")
                cols.append((code, field))
            grid = (parse_int(where, tokens[1]), cols)
            head = None
            continue
        if tokens[0] == "@preset":
            if len(tokens) < 3:
                fail(where, "@preset needs: SetVal and codes")
            setval = parse_int(where, tokens[1])
            for code in tokens[2:]:
                if code not in addresses:
                    fail(where, f"unknown parameter {code}")
                add(where, 14, 0, setval, code, {"DefVal": addresses[code]}, None, None)
            head = grid = None
            continue
        if grid is not None:
            ident, cols = grid
            values = tokens[:len(cols) + 2]
            if len(values) != len(cols) + 2 or len(tokens) > len(cols) + 3:
                fail(where, f"expected GrpVal, SetVal and {len(cols)} values [+V|-V]")
            since = until = None
            if len(tokens) == len(cols) + 3:
                t = tokens[-1]
                if t.startswith("+"):
                    since = version_mark(where, t, versions)
                elif t.startswith("-"):
                    until = version_mark(where, t, versions)
                else:
                    fail(where, f"unknown option {t!r}")
            grp, setval = parse_int(where, values[0]), parse_int(where, values[1])
            per_code = {}
            for (code, field), t in zip(cols, values[2:]):
                per_code.setdefault(code, {})[field] = cell(where, t)
            for code, fields in per_code.items():
                add(where, ident, grp, setval, code, fields, since, until)
            continue
        if head is None:
            fail(where, "row before '@ref', '@grid' or '@preset'")
        if len(tokens) not in (4, 5):
            fail(where, "expected: code min max def [+V|-V]")
        since, until = head[3], head[4]
        if len(tokens) == 5:
            if tokens[4].startswith("+"):
                since = version_mark(where, tokens[4], versions)
            else:
                until = version_mark(where, tokens[4], versions)
        add(where, head[0], head[1], head[2], tokens[0],
            {"MinVal": cell(where, tokens[1]), "MaxVal": cell(where, tokens[2]), "DefVal": cell(where, tokens[3])},
            since, until)


# ---------------------------------------------------------------------------
# Changes by version (firm.txt)
# ---------------------------------------------------------------------------

# Pseudo kinds: the text of a parameter / monitor / alarm named by its key.
TEXT_OF = {"ParamText": ("Parameter", "ParamNameID", "StrParameter"),
           "MonText": ("Monitor", "MonNameID", "StrMonitor"),
           "BitText": ("Monitor", "OnBitNameID", "StrMonBit"),
           "AlarmText": ("Alarm", "AlarmNameID", "StrAlarm"),
           "FuncText": ("Func", "FuncNameID", "StrFunc"),
           "TerminalText": ("Terminal", "TerminalNameID", "StrTerminal"),
           "SelectText": ("ParamSelect", "SelectNameID", "StrParamSelect"),
           "VisualText": ("VisualMonItem", "StringID1", "StrVisualMonitor")}


def load_firm(path, versions):
    import shlex
    ops = []
    for no, line in read_lines(path):
        where = f"{path}:{no}"
        try:
            tokens = shlex.split(line, comments=True)
        except ValueError as e:
            fail(where, str(e))
        if len(tokens) < 4:
            fail(where, "expected: version change|remove kind key [column=value ...]")
        version = parse_int(where, tokens[0])
        if version not in versions:
            fail(where, f"version {version} is not a version of the series")
        op, kind, key = tokens[1], tokens[2], tokens[3]
        if op not in ("change", "remove"):
            fail(where, f"unknown operation {op!r}")
        if kind not in KINDS and kind not in TEXT_OF:
            fail(where, f"unknown kind {kind!r}")
        sets = {}
        for t in tokens[4:]:
            if "=" not in t:
                fail(where, f"expected column=value, got {t!r}")
            k, v = t.split("=", 1)
            sets[k] = v
        ops.append((version, op, kind, key, sets, where))
    return ops


def version_order(model):
    rows = [r for r in model.rows_of(SERIES + "_Version") if r["InverterID"] == INVERTER_ID]
    return [r["Version"] for r in sorted(rows, key=lambda r: r["DispOrder"])], rows


def chain_of(version_rows, v):
    by = {r["Version"]: r for r in version_rows}
    chain = []
    seen = set()
    while v in by and v not in seen:
        seen.add(v)
        chain.insert(0, v)
        base = by[v]["BaseVer"]
        if not base or base == v:
            break
        v = base
    return chain


def row_key(kind, row):
    return tuple(row.get(k) for k in KINDS[kind][2])


def apply_deltas(model, kind, base_rows, chain):
    """The rows of a kind for a version chain, as the program builds them."""
    rows = [dict(r) for r in base_rows]
    for v in chain:
        for k, ver, ctype, drow in model.deltas:
            if k != kind or ver != v:
                continue
            key = row_key(kind, drow)
            if ctype == 1:
                for r in rows:
                    if row_key(kind, r) == key:
                        r.update({c: drow[c] for c in drow if c in r or c in delta_columns(model, kind)})
            elif ctype == 2:
                rows.append(dict(drow))
            elif ctype == 3:
                rows = [r for r in rows if row_key(kind, r) != key]
    return rows


_delta_cols_cache = {}


def delta_columns(model, kind):
    if kind not in _delta_cols_cache:
        cols = model.schema.names(KINDS[kind][1])
        _delta_cols_cache[kind] = [c for c in cols if c not in ("InverterID", "Version", "ChangeType")]
    return _delta_cols_cache[kind]


def resolve_key(model, kind, key, where):
    if kind in ("Parameter", "ParamText"):
        try:
            return (parameter_id(key),)
        except ValueError as e:
            fail(where, str(e))
    if kind in ("ParamSelect", "SelectText"):
        name, _sep, val = key.partition(":")
        sid = model.list_ids.get(name)
        if sid is None or not val:
            fail(where, f"expected list:value, got {key!r}")
        candidates = model.rows_of(KINDS["ParamSelect"][0]) + [r for k, _v, c, r in model.deltas
                                                               if k == "ParamSelect" and c == 2]
        for r in candidates:
            if r["SelectID"] == sid and r["ActionType"] == 0 and r["Val"].lower() == val.lower():
                return (r["ParamSelectID"],)
        fail(where, f"list {name} has no value {val}")
    if kind == "ChangeParamVal":
        parts = key.split(",")
        if len(parts) != 4:
            fail(where, "expected ID,GrpVal,SetVal,code")
        try:
            return tuple(parse_int(where, p) for p in parts[:3]) + (parameter_id(parts[3]),)
        except ValueError as e:
            fail(where, str(e))
    if kind in ("MonText", "BitText", "Monitor"):
        for r in model.rows_of(KINDS["Monitor"][0]):
            if r["Constant"].lower() == key.lower():
                return (r["MonitorID"],)
        for k, _v, _c, r in model.deltas:
            if k == "Monitor" and r["Constant"].lower() == key.lower():
                return (r["MonitorID"],)
        fail(where, f"unknown monitor {key}")
    parts = key.split(",")
    return tuple(parse_int(where, p) for p in parts)


def apply_firm_ops(model, ops, versions, version_rows):
    for version, op, kind, key, sets, where in sorted(ops, key=lambda o: versions.index(o[0])):
        if kind in TEXT_OF:
            owner, id_col, text_kind = TEXT_OF[kind]
            okey = resolve_key(model, kind, key, where)
            owners = apply_deltas(model, owner, model.rows_of(KINDS[owner][0]), chain_of(version_rows, version)[:-1])
            match = [r for r in owners if row_key(owner, r)[: len(okey)] == okey]
            if not match:
                fail(where, f"{kind} {key}: no such row at version {version}")
            kind, tkey = text_kind, (match[0][id_col],)
        else:
            tkey = resolve_key(model, kind, key, where)
        rows = apply_deltas(model, kind, model.rows_of(KINDS[kind][0]), chain_of(version_rows, version)[:-1])
        matches = [r for r in rows if row_key(kind, r)[: len(tkey)] == tkey]
        if len(matches) != 1:
            fail(where, f"{kind} {key}: {len(matches)} rows match before version {version}")
        row = dict(matches[0])
        if op == "remove":
            if sets:
                fail(where, "remove takes no column values")
            model.deltas.append((kind, version, 3, row))
            continue
        if not delta_columns(model, kind)[len(KINDS[kind][2]):] and kind == "ParamEditCheck":
            fail(where, "ParamEditCheck rows have no columns to change")
        for col, text in sets.items():
            match = [c for c in delta_columns(model, kind) if c.lower() == col.lower()]
            if not match or match[0] in KINDS[kind][2]:
                fail(where, f"{kind}: column {col} cannot be changed")
            typ = model.schema.type_of(KINDS[kind][1], match[0])
            if typ == "TEXT" and kind == "Parameter" and match[0] == "DependScript":
                fail(where, "change scripts in scripts.txt with a new parameter version")
            row[match[0]] = convert(where, typ, text)
        model.deltas.append((kind, version, 1, row))


# ---------------------------------------------------------------------------
# Benchmark padding
# ---------------------------------------------------------------------------

def pad_parameters(model, cat, total, version_rows):
    """Adds plain parameters until the base table holds `total`, then lets
    each software version that adds parameters remove as many padding ones,
    so that every version has exactly `total`."""
    table = KINDS["Parameter"][0]
    padding = add_padding(model, cat, total, table)
    for vrow in sorted(version_rows, key=lambda r: len(chain_of(version_rows, r["Version"]))):
        v = vrow["Version"]
        rows = apply_deltas(model, "Parameter", model.rows_of(table), chain_of(version_rows, v))
        excess = len(rows) - total
        present = {r["ParameterID"] for r in rows}
        for row in [r for r in padding if r["ParameterID"] in present][:max(excess, 0)]:
            model.deltas.append(("Parameter", v, 3, dict(row)))


def add_padding(model, cat, total, table):
    padding = []
    have = {r["Constant"] for r in model.rows_of(table)}
    have |= {r["Constant"] for k, _v, _c, r in model.deltas if k == "Parameter"}
    used_addr = {r["Address"] for r in model.rows_of(table)} | {r["Address"] for r in model.rows_of(KINDS["Monitor"][0])}
    count = len(model.rows_of(table))
    address = 0x4000
    unit = next(iter(cat.units.values()))
    for letter in "AbCdEFHLno":
        cid, cname, _l1 = cat.categories[letter]
        for digit in range(1, 10):
            for number in range(1, 100):
                if count >= total:
                    return padding
                code = f"{letter}{digit}-{number:02d}"
                if code in have:
                    continue
                while address in used_addr:
                    address += 1
                row = {"ParameterID": parameter_id(code), "Constant": code,
                       "ParamName": f"Bench Setting {code}", "PName": f"Testeinstellung {code}",
                       "CategoryNameID": cid, "CategoryName": cname, "SelectID": 0, "Address": address,
                       "NewAddress": 0, "Size": 2, "MinVal": 0, "MaxVal": 1000, "DefVal": number,
                       "UnitID": unit, "Changeflg": 1, "Dispflg": 1, "EditType": 0, "DispType": 0,
                       "ControlDisp": "777777", "PassEdit": 0, "OffLineEdit": 1, "UserConst": 0,
                       "LimitCheck": 0, "DispMon": 0, "DispUser": 0, "MotorType": 0, "DependScript": None,
                       "HelpID": None, "HelpPath": None, "fixed_id": None, "KVADependent": 0,
                       "OperatorText": f"Bench {code}"}
                row["ParamNameID"] = model.text_id("StrParameter", row["ParamName"], row["PName"])
                fill_units(model, row)
                model.add_row(table, row)
                padding.append(row)
                used_addr.add(address)
                count += 1
    raise SourceError(f"no free codes left to reach {total} parameters")


# ---------------------------------------------------------------------------
# Writing
# ---------------------------------------------------------------------------

def insert_rows(conn, schema, table, rows, like=None):
    cols = schema.names(like or table)
    lower = {c.lower(): c for c in cols}
    for row in rows:
        for k in row:
            if k.lower() not in lower:
                raise SourceError(f"table {table} has no column {k}")
    col_list = ", ".join(f'"{c}"' for c in cols)
    marks = ", ".join("?" for _ in cols)
    values = []
    for row in rows:
        low = {k.lower(): v for k, v in row.items()}
        values.append([low.get(c.lower()) for c in cols])
    conn.executemany(f'INSERT INTO "{table}" ({col_list}) VALUES ({marks})', values)


def write_deltas(conn, model):
    by_table = {}
    for kind, version, ctype, row in model.deltas:
        firm = KINDS[kind][1]
        cols = delta_columns(model, kind)
        low = {k.lower(): v for k, v in row.items()}
        out = {"InverterID": INVERTER_ID, "Version": version, "ChangeType": ctype}
        for c in cols:
            out[c] = low.get(c.lower())
        by_table.setdefault(firm, []).append(out)
    for firm, rows in by_table.items():
        insert_rows(conn, model.schema, firm, rows)


def write_version_models(conn, model, version_rows):
    """The per-version model tables, read by the program at start-up."""
    base = KINDS["InvForm"][0]
    create = conn.execute("SELECT sql FROM sqlite_master WHERE type='table' AND name=?", (base,)).fetchone()[0]
    for vrow in version_rows:
        v = vrow["Version"]
        name = f"{SERIES}_{v}_InvForm"
        conn.execute(create.replace(f"CREATE TABLE {base}", f'CREATE TABLE "{name}"', 1))
        rows = apply_deltas(model, "InvForm", model.rows_of(base), chain_of(version_rows, v))
        insert_rows(conn, model.schema, name, rows, like=base)


def build(schema_path, source, out, bench):
    tmp = out + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    conn = sqlite3.connect(tmp)
    # The temporary file is renamed only when complete: no journal needed.
    conn.execute("PRAGMA journal_mode = OFF")
    conn.execute("PRAGMA synchronous = OFF")
    try:
        with open(schema_path, encoding="utf-8") as f:
            conn.executescript(f.read())
        schema = Schema(conn)
        model = Model(schema)
        cat = Catalog()

        tbl_files = sorted(p for p in os.listdir(source) if p.endswith(".tbl"))
        pending = []
        for name in tbl_files:
            pending.extend(load_tbl(model, os.path.join(source, name)))
        # Plain tables first: the versions they declare check the delta rows.
        plain = [p for p in pending if KIND_BY_TABLE.get(p[0].lower()) is None and p[2] is None and p[3] is None]
        file_rows(model, plain)
        versions, version_rows = version_order(model)
        if not versions:
            raise SourceError(f"no software version of {SERIES} in the sources")
        for table, row, since, until, where in pending:
            for v in (since, until):
                if v is not None and v not in versions:
                    fail(where, f"version {v} is not a version of the series")
        plain_ids = {id(p) for p in plain}
        file_rows(model, [p for p in pending if id(p) not in plain_ids])
        load_units(model, cat)

        load_selects(model, cat, os.path.join(source, "selects.txt"), versions)
        load_scripts(cat, os.path.join(source, "scripts.txt"))
        load_parameters(model, cat, os.path.join(source, "parameters.txt"), versions)
        used = file_parameters(model, cat)
        file_selects(model, cat, used)
        model.list_ids = cat.lists
        load_monitors(model, cat, os.path.join(source, "monitors.txt"), versions)
        file_monitors(model, cat)
        load_changes(model, os.path.join(source, "changes.txt"), versions, set(cat.params),
                     {c: r["Address"] for c, r in cat.params.items()})
        apply_firm_ops(model, load_firm(os.path.join(source, "firm.txt"), versions), versions, version_rows)

        for row in model.rows_of(KINDS["Parameter"][0]):
            fill_units(model, row)
        for _k, _v, _c, row in model.deltas:
            if _k == "Parameter":
                fill_units(model, row)

        # Sub-group texts: one row per key, or one per version where a
        # version names the sub-group its own way.
        for key, g in cat.groups.items():
            texts = (g["name"], g["opgroup"], g["opsub"])
            own = g.get("versions", {})
            for version in ([0] if not own else versions):
                name, opgroup, opsub = own.get(version, texts)
                model.add_row("StrCategory_Main", {"InvID": INVERTER_ID, "Version": version, "CategoryNameID": key,
                                                   "DefLang": name, "OperatorTextGroup": opgroup,
                                                   "OperatorTextSubGroup": opsub})
        for letter, (cid, name, lang1) in cat.categories.items():
            model.add_row("StrCategory", {"CategoryNameID": cid, "DefLang": name, "HelpID": cat.category_help[letter],
                                          "Lang1": lang1})

        if bench:
            pad_parameters(model, cat, bench, version_rows)

        check_model(model, cat)

        for key, rows in model.rows.items():
            insert_rows(conn, schema, model.table_names[key], rows)
        write_deltas(conn, model)
        write_version_models(conn, model, version_rows)
        conn.commit()
        conn.close()
        os.replace(tmp, out)
    except BaseException:
        conn.close()
        if os.path.exists(tmp):
            os.remove(tmp)
        raise


def check_model(model, cat):
    """Faults the program would not report clearly: stop the build instead."""
    params = model.rows_of(KINDS["Parameter"][0])
    added = [r for k, _v, c, r in model.deltas if k == "Parameter" and c == 2]
    seen = {}
    for r in params + added:
        if r["Address"] in seen and seen[r["Address"]] != r["Constant"]:
            raise SourceError(f"register 0x{r['Address']:04X} used by {seen[r['Address']]} and {r['Constant']}")
        seen[r["Address"]] = r["Constant"]
    for r in model.rows_of(KINDS["Monitor"][0]):
        if r["Address"] in seen:
            raise SourceError(f"monitor {r['Constant']} register 0x{r['Address']:04X} also used by {seen[r['Address']]}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--schema", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--bench", type=int, default=0, help="pad the parameter table to this many rows")
    args = ap.parse_args()
    try:
        build(args.schema, args.source, args.out, args.bench)
    except SourceError as e:
        print(f"gen_simdata: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
