# The case lines of the command-line fault scripts, sourced by them: check NAME STATUS
# counts and prints a case ("ok" for status 0, else "FAILED"), skip NAME REASON prints
# one that cannot run here, and closechecks prints "N passed, M failed" and gives the
# script's exit status (non-zero on any failure).
passed=0
failed=0
check() {  # name, condition (0 = pass)
    if [ "$2" -eq 0 ]; then
        passed=$((passed + 1))
        echo "ok      $1"
    else
        failed=$((failed + 1))
        echo "FAILED  $1"
    fi
}
skip() {  # name, reason
    echo "skip    $1 ($2)"
}
closechecks() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
