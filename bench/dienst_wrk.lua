-- wrk script for /api/v1/salaat: places spread over the world, the four computed
-- sources and dates spread over 2026, the same sequence for every service loaded
-- (fixed seed). At the end one line "WRK {json}" with the figures the bench reads.
local plaatsen = {
  {51.5555, 5.0913}, {41.0082, 28.9784}, {40.7128, -74.0060}, {-33.4489, -70.6693},
  {33.5731, -7.5898}, {21.4225, 39.8262}, {-6.2088, 106.8456}, {35.6762, 139.6503},
  {-36.8485, 174.7633}, {64.1466, -21.9426}, {59.9139, 10.7522}, {30.0444, 31.2357},
  {24.8607, 67.0011}, {23.8103, 90.4125}, {-26.2041, 28.0473}, {19.4326, -99.1332},
  {-23.5505, -46.6333}, {49.2827, -123.1207}, {61.2181, -149.9003}, {1.3521, 103.8198},
  {55.7558, 37.6173}, {39.9042, 116.4074}, {-33.8688, 151.2093}, {6.5244, 3.3792},
  {9.0054, 38.7636}, {25.2048, 55.2708}, {35.6892, 51.3890}, {52.5200, 13.4050},
  {48.8566, 2.3522}, {40.4168, -3.7038}, {38.8815, -7.1628}, {43.6532, -79.3832},
  {-34.6037, -58.3816}, {14.7167, -17.4677}, {3.1390, 101.6869}, {13.7563, 100.5018},
  {-8.6500, 115.2167}, {21.3069, -157.8583}, {-17.7134, 178.0650}, {69.6492, 18.9553},
}
local bronnen = {"zarvo", "awqati", "diyanet", "custom"}
local paden = {}
local teller = 0
local uniek = false
local volgnummer = 0

function init(args)
  -- args: [seed] [uniek]; "uniek" makes every URL different (&n=...), past any cache.
  math.randomseed(20261217 + (tonumber(args[1]) or 0))
  uniek = args[2] == "uniek"
  for i = 1, 4000 do
    local p = plaatsen[math.random(#plaatsen)]
    local b = bronnen[math.random(#bronnen)]
    local dag = os.date("!%Y-%m-%d", 1767225600 + (math.random(365) - 1) * 86400)
    local pad = string.format("/api/v1/salaat?source=%s&lat=%.4f&lng=%.4f&date=%s", b, p[1], p[2], dag)
    if b == "custom" then pad = pad .. "&fajr_angle=16.5&isha_angle=15" end
    paden[i] = pad
  end
  teller = math.random(#paden)
end

function request()
  teller = teller % #paden + 1
  if uniek then
    volgnummer = volgnummer + 1
    return wrk.format("GET", paden[teller] .. "&n=" .. volgnummer .. "-" .. math.random(1000000000))
  end
  return wrk.format("GET", paden[teller])
end

function done(summary, latency, requests)
  io.write(string.format(
    'WRK {"requests": %d, "duration_us": %d, "non2xx": %d, "connect": %d, "read": %d, "write": %d, "timeout": %d, "p50_us": %d, "p99_us": %d, "max_us": %d}\n',
    summary.requests, summary.duration, summary.errors.status, summary.errors.connect,
    summary.errors.read, summary.errors.write, summary.errors.timeout,
    latency:percentile(50), latency:percentile(99), latency.max))
end
