#!/usr/bin/env python3
"""Checks that the API description reads well on the /docs page.

  * every operation carries exactly one tag, one of the areas in AREAS, and
    the top-level "tags" list names each area once with a description, so
    that Swagger UI groups the operations by area in this order;
  * no description or summary holds bare HTML: the page renders descriptions
    as Markdown, where a placeholder such as <id> or <code> is taken as a
    tag and disappears. Placeholders go inside inline code (`<id>`) or are
    escaped (&lt;id&gt;).

Usage: check_description.py [openapi.json]; prints one line per problem and
exits with 1 when there is any.
"""
import json
import os
import re
import sys

AREAS = ["sign-in", "orders", "catalogue", "finance", "users", "permissions", "activity log", "operations"]
METHODS = {"get", "put", "post", "delete", "options", "head", "patch", "trace"}

# Code spans (`...`, also with longer backtick runs) are shown as written.
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1", re.S)
# What CommonMark takes as raw HTML or an autolink: "<" then a letter,
# "/", "!" or "?".
HTML_START = re.compile(r"<[A-Za-z/!?]")


def bare_html(text):
    """The bare HTML openings of a Markdown text, outside code spans."""
    prose = CODE_SPAN.sub("", text)
    return [m.group(0) + prose[m.end():m.end() + 20].split(">")[0] + ">" for m in HTML_START.finditer(prose)]


def texts(node, location):
    """Every description and summary under node, with its location."""
    if isinstance(node, dict):
        for key, value in node.items():
            here = f"{location}/{key}"
            if key in ("description", "summary") and isinstance(value, str):
                yield here, value
            else:
                yield from texts(value, here)
    elif isinstance(node, list):
        for i, value in enumerate(node):
            yield from texts(value, f"{location}/{i}")


def problems(doc):
    out = []
    declared = [t.get("name") for t in doc.get("tags", [])]
    if declared != AREAS:
        out.append(f"top-level tags are {declared}, expected {AREAS}")
    for t in doc.get("tags", []):
        if not str(t.get("description", "")).strip():
            out.append(f"tag {t.get('name')!r} has no description")
    for path, item in doc.get("paths", {}).items():
        for method, op in item.items():
            if method not in METHODS:
                continue
            tags = op.get("tags", [])
            if len(tags) != 1 or tags[0] not in AREAS:
                out.append(f"{method.upper()} {path}: tags {tags}, expected exactly one of {AREAS}")
    for location, text in texts(doc, ""):
        for html in bare_html(text):
            out.append(f"{location}: bare {html!r} (write it as `{html}` or escape it)")
    return out


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "api", "openapi.json")
    with open(path, encoding="utf-8") as f:
        found = problems(json.load(f))
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
