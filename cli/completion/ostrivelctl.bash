# bash completion for ostrivelctl: source this file (for example from ~/.bashrc).
_ostrivelctl() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local commands="status connect disconnect watch import profile forget install uninstall doctor"
  local command="" word
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case $word in -*) ;; *) command=$word; break ;; esac
  done
  if [ -z "$command" ]; then
    COMPREPLY=($(compgen -W "$commands --json --help --version" -- "$cur"))
  elif [ "$command" = connect ]; then
    COMPREPLY=($(compgen -W "--no-wait --json --help" -- "$cur"))
  elif [ "$command" = import ]; then
    COMPREPLY=($(compgen -W "- --json --help" -- "$cur"))
  else
    COMPREPLY=($(compgen -W "--json --help" -- "$cur"))
  fi
}
complete -F _ostrivelctl ostrivelctl
