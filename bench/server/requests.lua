-- wrk requests of the server load scripts. Needs the tables `players` ({uid, token}) and
-- `saves` (form bodies) before it. CMD picks the command (2000 user data, 2130 save, 1000
-- update check with BODY); each wrk thread goes round its own share of the players, and a
-- player's successive saves store successive items, so no save repeats the last position.
-- Answers other than HTTP 200 with a code 1 envelope are counted and reported.
local cmd = os.getenv("CMD") or "2000"
local fixed = os.getenv("BODY") or ""
local threads, nthreads = {}, tonumber(os.getenv("WRK_THREADS") or "2")

function setup(thread)
  thread:set("tid", #threads)
  table.insert(threads, thread)
end

local mine, counter = {}, 0
bad = 0  -- global: done() reads it from each thread
function init(args)
  for i, p in ipairs(players) do
    if (i - 1) % nthreads == tid then table.insert(mine, p) end
  end
  if #mine == 0 then mine = players end
end

function request()
  local n = counter % #mine
  local p = mine[n + 1]
  local round = math.floor(counter / #mine)
  counter = counter + 1
  local headers = {["Content-Type"] = "application/x-www-form-urlencoded"}
  local uid, body = "", fixed
  if cmd ~= "1000" then
    uid = p.uid
    headers["Authorization"] = "Bearer " .. p.token
  end
  if cmd == "2130" then body = saves[(round + n) % #saves + 1] end
  return wrk.format("POST", "/api/v1?cmd=" .. cmd .. "&uid=" .. uid ..
    "&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=1.0.0&vc=10&time=0&demo=0&deb=0", headers, body)
end

function response(status, headers, body)
  if status ~= 200 or not string.find(body, '"code":1,', 1, true) then bad = bad + 1 end
end

function done(summary, latency, requests)
  local refused = 0
  for _, t in ipairs(threads) do refused = refused + (t:get("bad") or 0) end
  local e = summary.errors
  io.write(string.format("RESULT %.0f %.2f %.2f %d %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    e.connect + e.read + e.write + e.status + e.timeout, refused))
end
