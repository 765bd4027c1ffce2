-- wrk script: POST /api/auth/login with the credentials in the
-- environment (FLOOD_USER, FLOOD_PASS) and a count of answers by status.
-- Each login comes from an address of its own (X-Forwarded-For, read by a
-- service that trusts the loopback proxy), as a flood from many clients
-- would, so no per-address limit holds it back.
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  statuses = {}
  wrk.method = "POST"
  wrk.headers["Content-Type"] = "application/json"
  wrk.body = string.format('{"username":"%s","password":"%s"}', os.getenv("FLOOD_USER"), os.getenv("FLOOD_PASS"))
end

function request()
  wrk.headers["X-Forwarded-For"] = string.format("10.%d.%d.%d", math.random(0, 255), math.random(0, 255),
    math.random(1, 254))
  return wrk.format()
end

function response(status, headers, body)
  statuses[status] = (statuses[status] or 0) + 1
end

function done(summary, latency, requests)
  local total = {}
  for _, t in ipairs(threads) do
    for status, n in pairs(t:get("statuses")) do
      total[status] = (total[status] or 0) + n
    end
  end
  local line = "login answers:"
  for status, n in pairs(total) do
    line = line .. string.format(" %d=%d", status, n)
  end
  io.write(line .. string.format("; timeouts=%d\n", summary.errors.timeout))
end
