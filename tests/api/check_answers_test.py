#!/usr/bin/env python3
"""The answer checker refuses what does not fit and passes what does."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_answers import check  # noqa: E402

JSON = "application/json; charset=utf-8"
TEXT = "text/plain; charset=utf-8"

DESCRIPTION = {
    "openapi": "3.1.0",
    "paths": {
        "/api/items/list": {"get": {"responses": {
            "200": {"description": "", "content": {JSON: {"schema": {
                "type": ["array", "null"], "items": {"$ref": "#/components/schemas/Item"}}}}}}}},
        "/api/items/{id}": {"get": {"responses": {
            "200": {"description": "", "content": {JSON: {"schema": {"$ref": "#/components/schemas/Item"}}}},
            "404": {"$ref": "#/components/responses/PlainError"}}}},
        "/api/items/{id}/pdf": {"get": {"responses": {
            "200": {"description": "", "content": {"application/pdf": {"schema": {"type": "string"}}}}}}},
        "/api/items/{id}/ping": {"post": {"responses": {"200": {"description": ""}}}},
        "/api/session": {"post": {"responses": {
            "200": {"description": "", "headers": {"Set-Cookie": {"required": True, "schema": {
                "type": "string", "pattern": "^sid=[0-9a-f]{8}; HttpOnly$"}}}},
            "401": {"$ref": "#/components/responses/PlainError"}}}},
    },
    "components": {
        "responses": {"PlainError": {"description": "", "content": {TEXT: {"schema": {"type": "string"}}},
                                     "headers": {"X-Content-Type-Options": {"required": True,
                                                                            "schema": {"const": "nosniff"}}}}},
        "schemas": {"Item": {"type": "object", "additionalProperties": False, "required": ["id", "tags"],
                             "properties": {"id": {"type": "integer"}, "tags": {"type": ["array", "null"]}}}},
    },
}


def answer(path, status, body, content_type=JSON, method="GET"):
    return {"method": method, "path": path, "status": status, "content_type": content_type,
            "body": body if isinstance(body, str) else json.dumps(body)}


def with_headers(a, **headers):
    """The answer as recorded with its headers (names lower-case, "_" for "-")."""
    return dict(a, headers={name.replace("_", "-"): value for name, value in headers.items()})


NOSNIFF = {"x_content_type_options": "nosniff"}


class CheckAnswers(unittest.TestCase):
    def test_fitting_answers_pass(self):
        for a in [
            answer("/api/items/list", 200, [{"id": 1, "tags": None}, {"id": 2, "tags": ["a"]}]),
            answer("/api/items/list", 200, None),
            answer("/api/items/7", 200, {"id": 7, "tags": []}),
            answer("/api/items/7", 404, "not found\n", TEXT),
            answer("/api/items/7/pdf", 200, "%PDF-1.7 ...", "application/pdf"),
            answer("/api/items/7/ping", 200, "", "", "POST"),
        ]:
            with self.subTest(a=a):
                self.assertEqual(check(DESCRIPTION, a), [])

    def test_misfits_are_named(self):
        cases = [
            ("wrong type", answer("/api/items/7", 200, {"id": "7", "tags": []}), "'7' is not of type 'integer'"),
            ("missing key", answer("/api/items/7", 200, {"id": 7}), "'tags' is a required property"),
            ("extra key", answer("/api/items/7", 200, {"id": 7, "tags": [], "x": 1}), "Additional properties"),
            ("item of a list", answer("/api/items/list", 200, [{"id": 1, "tags": 3}]), "at [0]['tags']"),
            ("status not described", answer("/api/items/7", 500, "boom\n", TEXT), "status 500 is not described"),
            ("other media type", answer("/api/items/7", 200, {"id": 7, "tags": []}, "application/json"),
             "Content-Type 'application/json' is not described"),
            ("not JSON", answer("/api/items/7", 200, "{"), "body is not JSON"),
            ("plain text without line break", answer("/api/items/7", 404, "not found", TEXT), "a line break"),
            ("body where none is described", answer("/api/items/7/ping", 200, "{}", JSON, "POST"), "without a body"),
            ("unknown path", answer("/api/other", 200, {}), "no path of the description fits"),
            ("unknown method", answer("/api/items/7", 200, {}, JSON, "DELETE"), "has no DELETE operation"),
        ]
        for name, a, expected in cases:
            with self.subTest(name):
                problems = check(DESCRIPTION, a)
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_headers_fitting_the_description_pass(self):
        for a in [
            with_headers(answer("/api/session", 200, "", "", "POST"), set_cookie="sid=0123abcd; HttpOnly"),
            with_headers(answer("/api/items/7", 404, "not found\n", TEXT), **NOSNIFF),
            # Transport headers are not part of a route's description.
            with_headers(answer("/api/items/7", 200, {"id": 7, "tags": []}), date="Mon, 01 Jan 2024 00:00:00 GMT",
                         vary="Origin"),
        ]:
            with self.subTest(a=a):
                self.assertEqual(check(DESCRIPTION, a), [])

    def test_header_misfits_are_named(self):
        session = answer("/api/session", 200, "", "", "POST")
        cases = [
            ("a cookie the description hides",
             with_headers(answer("/api/items/7", 200, {"id": 7, "tags": []}), set_cookie="sid=0123abcd; HttpOnly"),
             "set-cookie: 'sid=0123abcd; HttpOnly' is sent but not described"),
            ("a required cookie missing", with_headers(session), "Set-Cookie is described as required but missing"),
            ("a cookie of another form", with_headers(session, set_cookie="sid=0123abcd"), "does not match"),
            ("an error without nosniff", with_headers(answer("/api/items/7", 404, "not found\n", TEXT)),
             "X-Content-Type-Options is described as required but missing"),
            ("a download name nobody described",
             with_headers(answer("/api/items/7/pdf", 200, "%PDF", "application/pdf"),
                          content_disposition="attachment; filename=x.pdf"), "content-disposition"),
        ]
        for name, a, expected in cases:
            with self.subTest(name):
                problems = check(DESCRIPTION, a)
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_a_literal_path_wins_over_a_template(self):
        # /api/items/list would also fit /api/items/{id}, whose Item schema refuses a list.
        self.assertEqual(check(DESCRIPTION, answer("/api/items/list", 200, [])), [])


if __name__ == "__main__":
    unittest.main()
