// The smallest front-end that does what the real one does first: it runs
// from the service's origin and logs in there with a CORS request.
document.getElementById("script").textContent = "script ran at " + location.pathname;

const show = (text) => { document.getElementById("login").textContent = text; };
fetch("/api/auth/login", {
  method: "POST",
  mode: "cors",
  credentials: "include",
  headers: { "Content-Type": "application/json" },
  body: JSON.stringify({ username: "ayse.demir", password: "Satis.Ayse2026" }),
})
  .then((r) => r.json().then((body) => show(
    "HTTP " + r.status + ", logged in as " + body.user.username +
    ", allowed origin " + r.headers.get("Access-Control-Allow-Origin"))))
  .catch((e) => show("login failed: " + e));
