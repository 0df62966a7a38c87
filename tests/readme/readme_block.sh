# Sourced by the tests of the README's commands: the commands as the README
# shows them, so that a test runs what a reader would type.

# Prints the first ```sh block of README.md ($readme) after the first line
# that holds the text $1; fails when there is none.
readme_block() {
  awk -v key="$1" '
    state == 0 && index($0, key) { state = 1; next }
    state == 1 && $0 == "```sh" { state = 2; next }
    state == 2 && $0 == "```" { found = 1; exit }
    state == 2 { print }
    END { if (!found) exit 1 }
  ' "$readme"
}
