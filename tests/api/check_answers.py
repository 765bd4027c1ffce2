#!/usr/bin/env python3
"""Checks recorded HTTP answers against the API description.

    check_answers.py DESCRIPTION.json ANSWERS.json

ANSWERS.json is a list of objects with the keys "method", "path" (the
concrete request path, without query), "status", "content_type" and
"body" (the body as text). Each answer is matched to the operation of
the description whose path template fits the path (a literal path wins
over a template), then to the response of its status, then to the media
type of its Content-Type header, and its body is validated against that
media type's schema with the JSON Schema 2020-12 validator; references
("#/components/...") resolve against the whole description.

Prints one block per failing answer and exits with 1 when any fails.
"""
import json
import re
import sys

from jsonschema import Draft202012Validator

DIALECT = "https://json-schema.org/draft/2020-12/schema"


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


def resolve(doc, node):
    while isinstance(node, dict) and "$ref" in node:
        target = doc
        for token in node["$ref"].lstrip("#/").split("/"):
            target = target[token.replace("~1", "/").replace("~0", "~")]
        node = target
    return node


def is_json_media(media, schema):
    # A body labelled text/plain may still be JSON: the description says so
    # by giving it a schema other than a plain string.
    return media.split(";")[0].strip().endswith("json") or schema.get("type") != "string"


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
    response = resolve(doc, responses[status])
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
    location = "/".join(["#", "paths", pointer_token(template), method, "responses", status, "content",
                         pointer_token(media), "schema"])
    # The whole description is the root resource, so that "#/components/..."
    # references resolve; its other keys are unknown keywords and ignored.
    root = dict(doc, **{"$schema": DIALECT, "$ref": location})
    problems = []
    for error in sorted(Draft202012Validator(root).iter_errors(value), key=lambda e: list(e.absolute_path)):
        where = "".join(f"[{p!r}]" for p in error.absolute_path) or "(the body)"
        problems.append(f"at {where}: {error.message[:400]}")
    return problems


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
