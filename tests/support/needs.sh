# shellcheck shell=bash
# Sourced by the test scripts: a missing tool skips the test (exit 77), except
# under CI=true, where the CI machine must have every tool and a missing one
# fails it.

skipOrFail() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $1 (the CI machine must have it)"
        exit 1
    fi
    echo "SKIPPED: $1"
    exit 77
}

# Each tool named, on PATH, or the test is skipped (or fails under CI).
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skipOrFail "$tool is not installed"
    done
}
