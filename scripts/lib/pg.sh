# Shared shell routines for the private PostgreSQL clusters of the run and the tests.
# Source it; it defines functions only.

pg_bindir() {
  local d
  for d in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    if [ -x "$d/pg_ctl" ]; then echo "$d"; return 0; fi
  done
  echo "PostgreSQL server programs not found; run scripts/setup as root first." >&2
  return 1
}

# Runs a command as the cluster's owner: the postgres user when we are root
# (PostgreSQL refuses to run as root), ourselves otherwise.
pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The cluster folder of scripts/run and scripts/serve: KELVORA_PGDIR, else a per-user one.
pg_default_dir() {
  if [ -n "${KELVORA_PGDIR:-}" ]; then
    echo "$KELVORA_PGDIR"
  elif [ "$(id -u)" -eq 0 ]; then
    echo /var/lib/kelvora/pgdata
  else
    echo "${XDG_DATA_HOME:-$HOME/.local/share}/kelvora/pgdata"
  fi
}

# pg_cluster_start DIR [fast] [SERVER-OPTIONS]: creates the cluster in DIR/data on first use and
# starts it, listening only on a Unix socket in DIR unless the further server options (-c
# name=value ...) say otherwise. "fast" trades durability for speed (tests).
pg_cluster_start() {
  local dir=$1 mode=${2:-} extra=${3:-}
  local bin; bin=$(pg_bindir) || return 1
  if [ "$(id -u)" -eq 0 ]; then
    if ! id postgres >/dev/null 2>&1; then
      echo "The user 'postgres' does not exist; run scripts/setup as root to install PostgreSQL." >&2
      return 1
    fi
    mkdir -p "$dir" && chown postgres: "$dir" && chmod 700 "$dir"
  else
    mkdir -p "$dir" && chmod 700 "$dir"
  fi || { echo "Cannot create the database folder $dir; check its parent's permissions." >&2; return 1; }

  if [ ! -f "$dir/data/PG_VERSION" ]; then
    if [ -e "$dir/data" ] && [ -n "$(ls -A "$dir/data" 2>/dev/null)" ]; then
      echo "The database folder $dir/data exists but holds no cluster; move it away and try again." >&2
      return 1
    fi
    pg_as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
      echo "initdb failed; see $dir/initdb.log" >&2; return 1; }
  fi

  if pg_as_owner "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    return 0
  fi
  rm -f "$dir/data/postmaster.pid" 2>/dev/null || true
  local opts="-c listen_addresses='' -c unix_socket_directories='$dir' -c unix_socket_permissions=0700 -c max_connections=200"
  if [ "$mode" = fast ]; then
    opts="$opts -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  fi
  [ -z "$extra" ] || opts="$opts $extra"
  if ! pg_as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -o "$opts" -w -t 60 start >/dev/null; then
    echo "The database server did not start; see $dir/server.log" >&2
    tail -n 5 "$dir/server.log" >&2 2>/dev/null || true
    return 1
  fi
}

pg_cluster_stop() {
  local dir=$1
  local bin; bin=$(pg_bindir) || return 1
  [ -f "$dir/data/PG_VERSION" ] || return 0
  pg_as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
}

# pg_psql DIR [psql args...]: psql as the superuser over the cluster's socket (whose name
# carries the port the running server took).
pg_psql() {
  local dir=$1; shift
  local port=${PGPORT:-}
  [ -n "$port" ] || port=$(sed -n 4p "$dir/data/postmaster.pid" 2>/dev/null || true)
  PGPORT="${port:-5432}" PGOPTIONS="${PGOPTIONS:-}" psql -X -q -v ON_ERROR_STOP=1 -h "$dir" -U postgres "$@"
}

# pg_each_database DIR FILE: runs a script as the superuser in every database of the cluster that
# takes connections (template1 too, so that databases made later start with what it did).
pg_each_database() {
  local dir=$1 file=$2 d
  pg_psql "$dir" -d postgres -tAc "SELECT datname FROM pg_database WHERE datallowconn ORDER BY datname" |
    while IFS= read -r d; do
      PGOPTIONS='-c client_min_messages=warning' pg_psql "$dir" -d "$d" -f "$file" </dev/null \
        || { echo "running $(basename "$file") in $d failed" >&2; return 1; }
    done
}
