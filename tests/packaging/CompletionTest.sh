#!/usr/bin/env bash
# Calls the bash completion of wandeltag-cli the way bash does (COMP_WORDS, COMP_CWORD) and
# compares the offered words with what the command line accepts at that place. Runs the
# table twice: in a plain bash, and with bash-completion loaded (then directories come from
# its _filedir), when that is installed.
# Usage: CompletionTest.sh path/to/completion/wandeltag-cli
set -uo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/Bilder" "$work/Bilder alt" "$work/-Alt"
touch "$work/Bildliste.txt"
cd "$work" || exit 1

# The words offered, sorted and joined by "|"; then " :: " and the words after
# wandeltag-cli as shell words, the last one being completed (with "=" a word of its own,
# as bash splits "--pattern=").
cases=(
  '--help|--version|-h|correction|rename|set-date|undo :: ""'
  '--|--dry-run|--help|--list|--version :: undo --'
  '--|--dry-run|--help|--version :: undo --list -'
  'set-date :: se'
  '--|--correction|--dry-run|--help|--pattern|--postfix|--version|--with-name :: rename --'
  '--|--correction|--dry-run|--help|--version :: set-date --'
  '--help|--version :: correction -'
  '--|--correction|--dry-run|--help|--pattern|--postfix|--version :: rename --with-name --'
  '--correction|--help|--version :: set-date Bilder --dry-run ""'
  '0|1|2|3|4|5 :: rename --pattern ""'
  '0|1|2|3|4|5 :: rename --pattern = ""'
  '0|1|2|3|4|5 :: rename Bilder --pattern ='
  ' :: set-date --pattern ""'
  ' :: rename --correction ""'
  ' :: rename --postfix ""'
  'Bilder|Bilder alt :: rename B'
  'Bilder|Bilder alt :: rename --pattern 1 B'
  'Bilder|Bilder alt :: rename --pattern = 1 B'
  'Bilder|Bilder alt :: set-date --correction = -60 B'
  'Bilder|Bilder alt :: rename --correction 60 --postfix x B'
  '-Alt|Bilder|Bilder alt :: rename --dry-run ""'
  '-Alt :: rename -- -'
  ' :: rename Bilder B'
  ' :: correction ""'
  ' :: --version ""'
  ' :: unknown ""'
)

run_table() {
  local mode=$1 entry expected got failures=0
  local -a words
  for entry in "${cases[@]}"; do
    expected=${entry%% :: *}
    eval "words=(${entry#* :: })"
    COMP_WORDS=(wandeltag-cli "${words[@]}")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _wandeltag_cli 2>/dev/null
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort -u | paste -sd'|')
    if [[ $got != "$expected" ]]; then
      echo "FAIL ($mode): wandeltag-cli ${words[*]@Q}: offered [$got], expected [$expected]"
      ((failures++))
    fi
  done
  echo "$mode: ${#cases[@]} cases, $failures failed"
  ((failures == 0))
}

status=0
# shellcheck source=/dev/null
(source "$script" && run_table "plain bash") || status=1
bash_completion=/usr/share/bash-completion/bash_completion
if [[ -r $bash_completion ]]; then
  # shellcheck source=/dev/null
  (source "$bash_completion" && source "$script" && run_table "with bash-completion") || status=1
else
  echo "bash-completion is not installed: only the plain table ran"
fi
exit $status
