#!/usr/bin/env python3
"""Checks recorded HTTP answers against the API description.

    check_answers.py DESCRIPTION.json ANSWERS.json

ANSWERS.json is a list of objects with the keys "method", "path" (the
concrete request path, without query), "status", "content_type", "body"
(the body as text) and, optionally, "headers" (lower-case name -> value).
Each answer is matched to the operation of the description whose path
template fits the path (a literal path wins over a template), then to the
response of its status, then to the media type of its Content-Type header,
and its body is validated against that media type's schema with the JSON
Schema 2020-12 validator; references ("#/components/...") resolve against
the whole description.

Headers, when recorded: every header the response describes as required
must be there, every described header that is there must fit its schema,
and a header a client acts on (CONTRACT_HEADERS: a cookie, a download
name, caching, a retry delay, ...) must be described for that response, so
that the description can never hide a cookie the service sets.

Prints one block per failing answer and exits with 1 when any fails.
"""
import json
import re
import sys

from jsonschema import Draft202012Validator

DIALECT = "https://json-schema.org/draft/2020-12/schema"

# Headers a client acts on; the rest (Date, Content-Length, CORS, ...) are
# the transport's and not part of a route's description.
CONTRACT_HEADERS = {"set-cookie", "content-disposition", "cache-control", "retry-after", "location",
                    "x-content-type-options", "www-authenticate", "x-next-cursor"}


def pointer_token(text):
    return text.replace("~", "~0").replace("/", "~1")


def find_template(paths, path):
    if path in paths:
        return path
    for template in paths:
        pattern = "^" + re.sub(r"\\\{[^/]+?\\\}", "[^/]+", re.escape(template)) + "$"
        if re.match(pattern, path):
            return template
    return None


def target_of(doc, ref):
    target = doc
    for token in ref.lstrip("#/").split("/"):
        target = target[token.replace("~1", "/").replace("~0", "~")]
    return target


def resolve(doc, node):
    while isinstance(node, dict) and "$ref" in node:
        node = target_of(doc, node["$ref"])
    return node


def is_json_media(media, schema):
    # A body labelled text/plain may still be JSON: the description says so
    # by giving it a schema other than a plain string.
    return media.split(";")[0].strip().endswith("json") or schema.get("type") != "string"


def schema_problems(doc, location, value):
    """Problems of value against the schema at location (a "#/..." pointer)."""
    # The whole description is the root resource, so that "#/components/..."
    # references resolve; its other keys are unknown keywords and ignored.
    root = dict(doc, **{"$schema": DIALECT, "$ref": location})
    problems = []
    for error in sorted(Draft202012Validator(root).iter_errors(value), key=lambda e: list(e.absolute_path)):
        where = "".join(f"[{p!r}]" for p in error.absolute_path) or "(the body)"
        problems.append(f"at {where}: {error.message[:400]}")
    return problems


def header_problems(doc, response, location, headers):
    """Problems of the recorded headers against the response's "headers"."""
    described = {name.lower(): (name, resolve(doc, header)) for name, header in response.get("headers", {}).items()}
    problems = []
    for lower, (name, header) in described.items():
        if lower not in headers:
            if header.get("required"):
                problems.append(f"header {name} is described as required but missing")
            continue
        if "schema" in header:
            for p in schema_problems(doc, f"{location}/headers/{pointer_token(name)}/schema", headers[lower]):
                problems.append(f"header {name}: {headers[lower][:200]!r} {p}")
    for lower in sorted((set(headers) & CONTRACT_HEADERS) - set(described)):
        problems.append(f"header {lower}: {headers[lower][:200]!r} is sent but not described for this status")
    return problems


def check(doc, answer):
    """Returns the list of problems of one answer (empty when it fits)."""
    method, path, status = answer["method"].lower(), answer["path"], str(answer["status"])
    template = find_template(doc["paths"], path)
    if template is None:
        return [f"no path of the description fits {path}"]
    operation = doc["paths"][template].get(method)
    if operation is None:
        return [f"{template} has no {method.upper()} operation"]
    responses = operation.get("responses", {})
    if status not in responses:
        return [f"status {status} is not described (described: {', '.join(sorted(responses))}); body: {answer['body'][:300]!r}"]
    response_location = "/".join(["#", "paths", pointer_token(template), method, "responses", status])
    response = responses[status]
    while "$ref" in response:
        response_location = response["$ref"]
        response = target_of(doc, response_location)
    problems = header_problems(doc, response, response_location, answer["headers"]) if "headers" in answer else []
    return problems + body_problems(doc, answer, response, response_location)


def body_problems(doc, answer, response, response_location):
    status = str(answer["status"])
    content = response.get("content")
    body = answer["body"]
    if not content:
        return [] if body == "" else [f"status {status} is described without a body, got {body[:300]!r}"]
    media = answer["content_type"]
    if media not in content:
        return [f"Content-Type {media!r} is not described for status {status} (described: {', '.join(content)})"]
    schema = content[media].get("schema", {})
    if not is_json_media(media, schema):
        if media.startswith("text/plain"):
            if not body.endswith("\n") or not body.strip():
                return [f"a plain-text answer is one message and a line break, got {body!r}"]
            return []
        # Binary documents: the media type is all the description promises.
        return [] if body else ["empty document"]
    try:
        value = json.loads(body)
    except ValueError as e:
        return [f"body is not JSON ({e}): {body[:300]!r}"]
    return schema_problems(doc, f"{response_location}/content/{pointer_token(media)}/schema", value)


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        doc = json.load(f)
    with open(argv[2], encoding="utf-8") as f:
        answers = json.load(f)
    failed = 0
    for answer in answers:
        problems = check(doc, answer)
        label = f"{answer['method']} {answer['path']} -> {answer['status']} ({answer['content_type'] or 'no Content-Type'})"
        if problems:
            failed += 1
            print(f"FAIL {label}")
            for problem in problems[:10]:
                print(f"    {problem}")
            if len(problems) > 10:
                print(f"    ... and {len(problems) - 10} more")
        else:
            print(f"ok   {label}")
    print(f"{len(answers) - failed} of {len(answers)} answers fit the description")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
