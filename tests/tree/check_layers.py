#!/usr/bin/env python3
"""The layers of the workstation, checked on its sources.

1. A source file that reaches a Qt Widgets header (directly or through the
   project's own headers) holds no SQL text: its statements come from a core.
2. The pharmacy's rules that statements spell out are written in one file
   each: the pharmacy-name condition, the status words inside statements and
   the small-unit price (also in C++: bigprice divided by standard).

Usage: check_layers.py <src folder>. Prints each finding; exits 1 on any.
"""
import os
import re
import sys

QT_INCLUDE = "/usr/include/x86_64-linux-gnu/qt6"
WIDGET_MODULES = ("QtWidgets", "QtPrintSupport", "QtCharts")

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
SQL = re.compile(
    r"\b(select\b.*\bfrom|insert\s+into|update\s+\w+\s+set|delete\s+from|exec\s+\w|create\s+table|"
    r"alter\s+table|drop\s+table|truncate\s+table|order\s+by|group\s+by|where\s+\(?\w+\s*(=|<|>|like|in|is|between)|"
    r"(and|or)\s+\(?\w+(\.\w+)?\s*(=|<|>|like|between|not\b|in\b|is\b))"
    r"|^\s*(select|insert|update|delete|exec)\b|^\W*from\s+\w*\s*$|\s+from\s*$",
    re.IGNORECASE)

# Each rule and the one file allowed to spell it inside statement text.
RULES = [
    ("pharmacy-name condition", re.compile(r"(草药房|中药房)'"), "domain/PharmacyKind.cpp"),
    ("status word inside a statement", re.compile(r"'(已付|已发|已退)'"), "domain/Status.h"),
    ("small-unit price", re.compile(r"bigprice\s*/\s*standard", re.IGNORECASE), "domain/Stock.cpp"),
]
# The small-unit price computed in C++: the big price read, then divided by the standard.
SMALL_UNIT_CODE = re.compile(r"bigprice\b[^;]*?/\s*standard\b", re.IGNORECASE)
# Data and scripts that are the database's, not the workstation's rules.
RULE_EXEMPT = ("db/embedded/DemoHospital.cpp", "db/embedded/DemoFinance.cpp", "db/mssql/")


def project_includes(path, text, src):
    for name in re.findall(r'#include\s+"([^"]+)"', text):
        for base in (os.path.dirname(path), src):
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                yield candidate
                break


def includes_widgets_directly(text):
    for name in re.findall(r"#include\s+<(\w+)>", text):
        if any(os.path.exists(os.path.join(QT_INCLUDE, m, name)) for m in WIDGET_MODULES):
            return True
    return False


def main():
    src = os.path.abspath(sys.argv[1])
    if not os.path.isdir(os.path.join(QT_INCLUDE, "QtWidgets")):
        print(f"no Qt Widgets headers under {QT_INCLUDE}: cannot tell which files have widgets")
        return 1
    files = {}
    for root, _, names in os.walk(src):
        for n in names:
            if n.endswith((".cpp", ".h")):
                p = os.path.join(root, n)
                with open(p, encoding="utf-8") as f:
                    files[p] = f.read()

    widgets = {}

    def reaches_widgets(p, seen=()):
        if p in widgets:
            return widgets[p]
        result = includes_widgets_directly(files[p]) or any(
            reaches_widgets(i, seen + (p,)) for i in project_includes(p, files[p], src) if i not in seen)
        widgets[p] = result
        return result

    findings = []
    for p, text in sorted(files.items()):
        rel = os.path.relpath(p, src)
        code = re.sub(r"//[^\n]*", "", text)
        if reaches_widgets(p):
            for lineno, line in enumerate(code.splitlines(), 1):
                for lit in LITERAL.findall(line):
                    if SQL.search(lit):
                        findings.append(f"{rel}:{lineno}: SQL text in a file with widgets: \"{lit}\"")
        if rel.startswith(RULE_EXEMPT):
            continue
        if rel != "domain/Stock.cpp":
            for lineno, line in enumerate(code.splitlines(), 1):
                if SMALL_UNIT_CODE.search(line):
                    findings.append(f"{rel}:{lineno}: small-unit price computed outside domain/Stock.cpp")
        for what, pattern, home in RULES:
            if rel == home:
                continue
            for lineno, line in enumerate(code.splitlines(), 1):
                if any(pattern.search(lit) for lit in LITERAL.findall(line)):
                    findings.append(f"{rel}:{lineno}: {what} written outside {home}")
    for f in findings:
        print(f)
    print(f"{len(findings)} finding(s) in {len(files)} files")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
