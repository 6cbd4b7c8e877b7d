# Starts and stops the local services (MariaDB, Redis) with private data directories on
# 127.0.0.1. Sourced by scripts/test and scripts/run-local. Every service is stopped by
# its own pid.

GS_SERVICE_PIDS=()

free_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# wait_for SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds or time runs out.
wait_for() {
    local seconds=$1; shift
    local tries=$((seconds * 5))
    for ((i = 0; i < tries; i++)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.2
    done
    return 1
}

# start_mariadb DATADIR PORT: a private server; keeps DATADIR when it holds a database.
# Exports GS_MYSQL_HOST, GS_MYSQL_PORT, GS_MYSQL_USER, GS_MYSQL_PASSWORD, GS_MYSQL_SOCKET.
start_mariadb() {
    local dir=$1 port=$2
    mkdir -p "$dir"
    local data=$dir/data sock=$dir/mysqld.sock
    if [ ! -d "$data/mysql" ]; then
        mariadb-install-db --no-defaults --datadir="$data" --user="$(id -un)" \
            --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 || {
            cat "$dir/install.log"; return 1; }
    fi
    mariadbd --no-defaults --datadir="$data" --socket="$sock" --port="$port" \
        --bind-address=127.0.0.1 --user="$(id -un)" --pid-file="$dir/mysqld.pid" \
        --log-error="$dir/error.log" --skip-name-resolve --innodb-buffer-pool-size=64M \
        --max-connections=500 --character-set-server=utf8mb4 &
    GS_SERVICE_PIDS+=($!)
    if ! wait_for 60 mariadb --no-defaults -uroot --socket="$sock" -e 'SELECT 1'; then
        echo "MariaDB did not start; its log:"; cat "$dir/error.log"; return 1
    fi
    export GS_MYSQL_HOST=127.0.0.1 GS_MYSQL_PORT=$port GS_MYSQL_SOCKET=$sock
    export GS_MYSQL_USER=${GS_MYSQL_USER:-gsuser} GS_MYSQL_PASSWORD=${GS_MYSQL_PASSWORD:-gspass}
    mariadb --no-defaults -uroot --socket="$sock" <<SQL
CREATE USER IF NOT EXISTS '$GS_MYSQL_USER'@'127.0.0.1' IDENTIFIED BY '$GS_MYSQL_PASSWORD';
CREATE USER IF NOT EXISTS '$GS_MYSQL_USER'@'localhost' IDENTIFIED BY '$GS_MYSQL_PASSWORD';
GRANT ALL PRIVILEGES ON *.* TO '$GS_MYSQL_USER'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO '$GS_MYSQL_USER'@'localhost';
SQL
    echo "MariaDB on 127.0.0.1:$port (data in $data)"
}

# load_sql SQLDIR: runs every *.sql file of SQLDIR in name order (each must be re-runnable).
load_sql() {
    local dir=$1 f
    for f in "$dir"/*.sql; do
        [ -e "$f" ] || continue
        mariadb --no-defaults -uroot --socket="$GS_MYSQL_SOCKET" <"$f" || {
            echo "loading $f failed"; return 1; }
    done
}

# start_redis DIR PORT: a private server without persistence. Exports GS_REDIS_PORT.
start_redis() {
    local dir=$1 port=$2
    mkdir -p "$dir"
    redis-server --port "$port" --bind 127.0.0.1 --save '' --appendonly no --dir "$dir" \
        --logfile "$dir/redis.log" --daemonize no &
    GS_SERVICE_PIDS+=($!)
    if ! wait_for 30 redis-cli -p "$port" ping; then
        echo "Redis did not start; its log:"; cat "$dir/redis.log"; return 1
    fi
    export GS_REDIS_HOST=127.0.0.1 GS_REDIS_PORT=$port
    echo "Redis on 127.0.0.1:$port"
}

# stop_services: stops every service and program started here, newest first, by pid. Each
# one is asked to stop (SIGTERM), given up to 30 s and then killed before the next one is
# asked, so that a program which saves as it stops (Worldhost) finishes while the database it
# writes to still runs.
stop_services() {
    local i pid
    for ((i = ${#GS_SERVICE_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${GS_SERVICE_PIDS[$i]}
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        kill -9 "$pid" 2>/dev/null || true
    done
    GS_SERVICE_PIDS=()
}
