# shellcheck shell=bash
# Shell helpers for the checks that run in an X session (sourced).

# wait_for SECONDS WHAT COMMAND [ARG]...: until COMMAND succeeds; says what
# it gave up on after SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@" > /dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "gave up waiting for $what"
      return 1
    fi
    sleep 0.1
  done
}
