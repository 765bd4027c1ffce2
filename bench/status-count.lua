-- wrk script: counts the answers by status and prints them at the end.
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  statuses = {}
end

function response(status, headers, body)
  statuses[status] = (statuses[status] or 0) + 1
end

function done(summary, latency, requests)
  local line = "answers:"
  for _, t in ipairs(threads) do
    for status, n in pairs(t:get("statuses")) do
      line = line .. string.format(" %d=%d", status, n)
    end
  end
  print(line)
end
