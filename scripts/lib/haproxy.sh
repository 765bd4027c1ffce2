# HAProxy in front of several instances on this host, configured from the
# production example deploy/haproxy.cfg (its "# production" lines, which
# need root, left out).

# haproxy_config ROOT BIND CHECK_INTERVAL PORT...: writes to standard output
# the example with the front end bound to BIND (":8080", "127.0.0.1:18281"),
# health checks every CHECK_INTERVAL ("2s", "300ms") and one server line per
# instance port.
haproxy_config() {
  local root=$1 bind=$2 inter=$3 i=0 port
  shift 3
  sed -e '/# production$/d' -e '/^    server korvel/d' -e "s|^    bind :8080$|    bind $bind|" \
    -e "s|default-server inter 2s |default-server inter $inter |" "$root/deploy/haproxy.cfg"
  for port in "$@"; do
    i=$((i + 1))
    echo "    server korvel$i 127.0.0.1:$port check"
  done
}
