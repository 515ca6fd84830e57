#!/usr/bin/env python3
"""Fails when a text the user sees is missing from the English catalogue.

1. lupdate reads src/ into a copy of translations/brellix_en.ts: a text it finds
   that has no finished English ("unfinished") fails, and so does an entry whose
   text is gone from the sources, an empty English, or an English whose %1, %2, ...
   differ from the Japanese.
2. A string literal with non-ASCII characters (Japanese) outside tr(),
   QT_TRANSLATE_NOOP(), QCoreApplication::translate() and BRELLIX_REASON() fails:
   lupdate cannot see it, so it would ship untranslated. Data that are not texts
   (the kana tables, Morse codes) are let through below.

Usage: check_catalogue.py <source dir> [lupdate]. To add or change a text, see
scripts/update-catalogue.sh.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Files and literals that hold data, not texts for the user.
NOT_TEXT_FILES = {
    "src/engine/wabun.cpp",  # the kana of the wabun codes
    "src/engine/wabun.h",
}
SIGNS = set("･-")  # a Morse code: tons and toos
MARKERS = re.compile(r"\b(tr|QT_TRANSLATE_NOOP|BRELLIX_REASON|translate)\s*\(")
ARGUMENT = re.compile(r"%(\d)")


def text_of(element):
    text = element.text or ""
    for child in element:
        if child.tag == "byte":
            text += chr(int(child.get("value").lstrip("x"), 16))
        text += child.tail or ""
    return text


def check_catalogue(root, lupdate):
    catalogue = os.path.join(root, "translations", "brellix_en.ts")
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "brellix_en.ts")
        shutil.copy(catalogue, copy)
        subprocess.run([lupdate, "-silent", "-recursive", "-extensions", "cpp,h", "-locations", "none",
                        "-tr-function-alias", "QT_TRANSLATE_NOOP+=BRELLIX_REASON", "-source-language", "ja",
                        "-target-language", "en", os.path.join(root, "src"), "-ts", copy], check=True)
        tree = ET.parse(copy)
    for context in tree.getroot().iter("context"):
        name = context.find("name").text
        for message in context.iter("message"):
            source = text_of(message.find("source"))
            translation = message.find("translation")
            english = text_of(translation)
            kind = translation.get("type")
            where = f"{name}: {source!r}"
            if kind == "unfinished":
                problems.append(f"not in the catalogue (no English yet): {where}")
            elif kind in ("vanished", "obsolete"):
                problems.append(f"in the catalogue but no longer in the sources: {where}")
            elif not english:
                problems.append(f"empty English: {where}")
            elif sorted(set(ARGUMENT.findall(source))) != sorted(set(ARGUMENT.findall(english))):
                problems.append(f"the English {english!r} does not keep the arguments of {where}")
    return problems


def literals(code):
    """The string literals of C++ code, with their offsets; comments skipped."""
    i, found = 0, []
    while i < len(code):
        if code.startswith("//", i):
            i = code.find("\n", i)
            i = len(code) if i < 0 else i
        elif code.startswith("/*", i):
            i = code.find("*/", i) + 2
        elif code.startswith('R"', i):
            end = code.find(")" + code[i + 2:code.find("(", i)] + '"', i)
            found.append((i, code[i:end]))
            i = end + 1
        elif code[i] == '"':
            j = i + 1
            while code[j] != '"':
                j += 2 if code[j] == "\\" else 1
            found.append((i, code[i + 1:j]))
            i = j + 1
        elif code[i] == "'":
            j = i + 1
            while code[j] != "'":
                j += 2 if code[j] == "\\" else 1
            i = j + 1
        else:
            i += 1
    return found


def marked_spans(code):
    spans = []
    for match in MARKERS.finditer(code):
        depth, j = 0, match.end() - 1
        while j < len(code):
            if code[j] == '"':
                j += 1
                while code[j] != '"':
                    j += 2 if code[j] == "\\" else 1
            elif code[j] == "(":
                depth += 1
            elif code[j] == ")":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        spans.append((match.start(), j))
    return spans


def check_sources(root):
    problems = []
    for folder, _, names in os.walk(os.path.join(root, "src")):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if relative in NOT_TEXT_FILES:
                continue
            with open(path, encoding="utf-8") as f:
                code = f.read()
            spans = marked_spans(code)
            for offset, literal in literals(code):
                if literal.isascii() or set(literal) <= SIGNS:
                    continue
                if any(begin <= offset <= end for begin, end in spans):
                    continue
                line = code.count("\n", 0, offset) + 1
                problems.append(f"{relative}:{line}: a text outside the catalogue: \"{literal}\"")
    return problems


def main():
    root = os.path.abspath(sys.argv[1])
    lupdate = sys.argv[2] if len(sys.argv) > 2 else "/usr/lib/qt6/bin/lupdate"
    problems = check_sources(root) + check_catalogue(root, lupdate)
    for problem in problems:
        print(problem)
    if problems:
        print(f"\n{len(problems)} text(s) would ship without English. Mark each text for the catalogue "
              "(tr, QT_TRANSLATE_NOOP or BRELLIX_REASON), run scripts/update-catalogue.sh and write the "
              "English of every entry it marks unfinished in translations/brellix_en.ts.")
        return 1
    print("every text is in the catalogue, with its English")
    return 0


if __name__ == "__main__":
    sys.exit(main())
