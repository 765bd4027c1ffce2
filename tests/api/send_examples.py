#!/usr/bin/env python3
"""Sends the documented examples to a running demo service.

    send_examples.py DESCRIPTION.json BASE_URL TOKEN

Every example of the description must be usable as it stands: each request
body example and each parameter example is validated against its own
schema, and every read (GET), validation and order creation is sent to the
service at BASE_URL, built from its examples alone (path and query
parameters, body), with TOKEN as the bearer unless the route is public.
Each answer must be 2xx and fit the description, headers included
(check_answers.check).

Routes whose examples would spend a one-time token, send mail, or change or
destroy demo data are left out of the sending, each with its reason in
LEFT_OUT; their examples are still validated. A route that is neither a
read nor named in SENT_WRITES or LEFT_OUT fails the run, so that a new
route's example is sent or left out by a decision.

Prints one line per route and exits with 1 when anything fails.
"""
import json
import sys
import urllib.error
import urllib.parse
import urllib.request

from check_answers import check, pointer_token, schema_problems

# Writes whose examples are sent: they create or check without touching
# anything a later run depends on (the created order is removed by the
# calling test).
SENT_WRITES = {
    ("post", "/api/auth/login"): "a login of the demo sales user",
    ("post", "/api/auth/logout"): "without a cookie it ends no session",
    ("post", "/api/order/validate"): "checks variants only",
    ("post", "/api/order/create"): "creates a new order",
    ("post", "/api/admin/users/{id}/piyasa-sync"): "drops a cache entry",
}

LEFT_OUT = {
    ("post", "/api/auth/refresh"): "spends the one-time refresh cookie",
    ("post", "/api/password/reset"): "spends a one-time reset token",
    ("post", "/api/password/change"): "changes the demo user's password",
    ("post", "/api/test-mail"): "sends mail",
    ("post", "/api/users/{id}/send-password-mail"): "issues a reset token and sends mail",
    ("post", "/api/users/{id}/admin-reset-password"): "replaces a demo user's password",
    ("post", "/api/roles/{id}/permissions"): "changes a role's grants",
    ("post", "/api/users/{id}/permissions"): "replaces a user's overrides",
    ("post", "/api/roles/{roleId}/departments/{deptCode}/permissions"): "changes a role's department grants",
    ("post", "/api/users"): "creates a user (its name is taken on the next run)",
    ("post", "/api/users/create"): "creates a user (its name is taken on the next run)",
    ("put", "/api/users/{id}"): "replaces a demo user's data and assignments",
    ("post", "/api/roles/{id}/departments"): "replaces a role's departments",
    ("post", "/api/roles/{id}/piyasalar"): "replaces a role's markets",
    ("post", "/api/users/{id}/roles"): "replaces a user's roles",
    ("post", "/api/order/update"): "rewrites a demo order",
    ("post", "/api/orders/bulk-close"): "closes demo orders",
}

METHODS = ("get", "put", "post", "delete", "patch", "head", "options")


def operations(doc):
    for path, item in doc["paths"].items():
        for method, operation in item.items():
            if method in METHODS:
                yield method, path, operation


def example_problems(doc, method, path, operation):
    """The examples of one operation that do not fit their own schemas."""
    base = "/".join(["#", "paths", pointer_token(path), method])
    problems = []
    for i, parameter in enumerate(operation.get("parameters", [])):
        if "example" in parameter and "schema" in parameter:
            for p in schema_problems(doc, f"{base}/parameters/{i}/schema", parameter["example"]):
                problems.append(f"example of parameter {parameter['name']}: {p}")
    for media, content in operation.get("requestBody", {}).get("content", {}).items():
        if "example" in content and "schema" in content:
            for p in schema_problems(doc, f"{base}/requestBody/content/{pointer_token(media)}/schema", content["example"]):
                problems.append(f"example body: {p}")
    return problems


def build_request(path, operation):
    """(target, body) from the operation's examples; raises ValueError when a
    required parameter has none."""
    target, query = path, []
    for parameter in operation.get("parameters", []):
        name, where = parameter["name"], parameter["in"]
        if "example" not in parameter:
            if parameter.get("required"):
                raise ValueError(f"required {where} parameter {name} has no example")
            continue
        value = parameter["example"]
        if where == "path":
            target = target.replace("{" + name + "}", urllib.parse.quote(str(value), safe=""))
        elif where == "query":
            for v in value if isinstance(value, list) else [value]:
                query.append((name, str(v)))
    if query:
        target += "?" + urllib.parse.urlencode(query)
    body = None
    content = operation.get("requestBody", {}).get("content", {})
    if content:
        media = next(iter(content))
        if "example" not in content[media]:
            raise ValueError("the request body has no example")
        body = json.dumps(content[media]["example"], ensure_ascii=False).encode("utf-8")
    return target, body


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def send(base_url, method, target, body, token):
    headers = {"Content-Type": "application/json"} if body is not None else {}
    if token:
        headers["Authorization"] = "Bearer " + token
    request = urllib.request.Request(base_url + target, data=body, method=method.upper(), headers=headers)
    opener = urllib.request.build_opener(NoRedirect)
    try:
        reply = opener.open(request, timeout=60)
    except urllib.error.HTTPError as e:
        reply = e
    raw = reply.read()
    return {
        "method": method.upper(),
        "path": urllib.parse.unquote(target.split("?")[0]),
        "status": reply.status if hasattr(reply, "status") else reply.code,
        "content_type": reply.headers.get("Content-Type", ""),
        "headers": {name.lower(): value for name, value in reply.headers.items()},
        "body": raw.decode("utf-8", errors="replace"),
    }


def run(doc, base_url, token):
    failed = 0
    known = set()
    for method, path, operation in operations(doc):
        known.add((method, path))
        label = f"{method.upper()} {path}"
        problems = example_problems(doc, method, path, operation)
        if method == "get" or (method, path) in SENT_WRITES:
            try:
                target, body = build_request(path, operation)
            except ValueError as e:
                problems.append(str(e))
            else:
                public = operation.get("security") == []
                answer = send(base_url, method, target, body, None if public else token)
                label = f"{method.upper()} {target} -> {answer['status']}"
                if not 200 <= answer["status"] < 300:
                    problems.append(f"answered {answer['status']}: {answer['body'][:300]!r}")
                problems += check(doc, answer)
        elif (method, path) in LEFT_OUT:
            label += f" (not sent: {LEFT_OUT[(method, path)]})"
        else:
            problems.append("neither sent nor left out: add it to SENT_WRITES or LEFT_OUT")
        if problems:
            failed += 1
            print(f"FAIL {label}")
            for problem in problems[:10]:
                print(f"    {problem}")
        else:
            print(f"ok   {label}")
    for method, path in sorted((set(SENT_WRITES) | set(LEFT_OUT)) - known):
        failed += 1
        print(f"FAIL {method.upper()} {path}: named in this script but not in the description")
    print(f"{failed} route(s) failed")
    return failed


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        doc = json.load(f)
    return 1 if run(doc, argv[2].rstrip("/"), argv[3]) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
