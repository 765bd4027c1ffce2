#!/usr/bin/env python3
"""The description checker refuses what would not read well and passes what
does; and api/openapi.json passes it."""
import copy
import json
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_description import AREAS, problems  # noqa: E402

GOOD = {
    "openapi": "3.1.0",
    "tags": [{"name": a, "description": f"the {a} area"} for a in AREAS],
    "paths": {
        "/api/items/{id}": {
            "parameters": [{"name": "id", "in": "path", "description": "an id"}],
            "get": {"tags": ["orders"], "summary": "One item",
                    "description": "An unknown one answers 404 \"Sipariş bulunamadı: `<id>`\" (or &lt;id&gt;); a < b.",
                    "responses": {"200": {"description": "Success"}}},
        },
        "/healthz": {"get": {"tags": ["operations"], "responses": {"200": {"description": "ok"}}}},
    },
}


def changed(change):
    doc = copy.deepcopy(GOOD)
    change(doc)
    return problems(doc)


def op(doc):
    return doc["paths"]["/api/items/{id}"]["get"]


class Checker(unittest.TestCase):
    def test_good_passes(self):
        self.assertEqual(problems(GOOD), [])

    def test_faults_are_found(self):
        cases = [
            ("no tag", lambda d: op(d).pop("tags"), "tags []"),
            ("two tags", lambda d: op(d).update(tags=["orders", "finance"]), "exactly one"),
            ("unknown tag", lambda d: op(d).update(tags=["Orders"]), "exactly one"),
            ("area missing on top", lambda d: d["tags"].pop(), "top-level tags"),
            ("areas in another order", lambda d: d["tags"].reverse(), "top-level tags"),
            ("area without description", lambda d: d["tags"][0].update(description=" "), "no description"),
            ("bare placeholder", lambda d: op(d).update(description="404 \"Sipariş bulunamadı: <id>\""), "'<id>'"),
            ("two bare placeholders",
             lambda d: op(d).update(description="en fazla <n> satır (<m> satır gönderildi)"), "'<m>'"),
            ("placeholder beside code", lambda d: op(d).update(description="`<id>` or <code>"), "'<code>'"),
            ("in a summary", lambda d: op(d).update(summary="Item <id>"), "summary"),
            ("in a parameter", lambda d: d["paths"]["/api/items/{id}"]["parameters"][0].update(
                description="the <id>"), "parameters/0/description"),
            ("in a response", lambda d: op(d)["responses"]["200"].update(description="not ready: <pool>"), "'<pool>'"),
            ("in the info", lambda d: d.update(info={"description": "Bearer <METRICS_TOKEN>"}), "info/description"),
            ("closing tag", lambda d: op(d).update(description="a </b> b"), "'</b>'"),
        ]
        for what, change, expected in cases:
            with self.subTest(what):
                found = changed(change)
                self.assertTrue(any(expected in p for p in found), found)

    def test_api_description_passes(self):
        with open(os.path.join(HERE, "..", "..", "api", "openapi.json"), encoding="utf-8") as f:
            self.assertEqual(problems(json.load(f)), [])


if __name__ == "__main__":
    unittest.main()
