# Sourced by the shell checks here. Each process a check starts (with setsid)
# leads a process group of its own, kept in `pids` and ended whole, so that
# what it started (a bus's daemons, speech modules) goes with it.
pids=()

# Ends every group in `pids`, the last started first, politely, then surely.
end_groups() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid="${pids[i]}"
        kill -TERM -- "-$pid" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL -- "-$pid" 2>/dev/null || true
    done
}
