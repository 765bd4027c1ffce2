-- wrk script: counts the answers per second of the clock (the second a
-- request was answered in) and prints one "second <epoch> <count>" line per
-- second at the end, after the answers by status.
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  statuses = {}
  seconds = {}
end

function response(status, headers, body)
  statuses[status] = (statuses[status] or 0) + 1
  local s = os.time()
  seconds[s] = (seconds[s] or 0) + 1
end

function done(summary, latency, requests)
  local line = "answers:"
  local all = {}
  for _, t in ipairs(threads) do
    for status, n in pairs(t:get("statuses")) do
      line = line .. string.format(" %d=%d", status, n)
    end
    for s, n in pairs(t:get("seconds")) do
      all[s] = (all[s] or 0) + n
    end
  end
  print(line)
  for s, n in pairs(all) do
    print(string.format("second %d %d", s, n))
  end
end
