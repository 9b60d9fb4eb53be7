# zsh -f zsh_complete.zsh COMPDIR LINE: types LINE into an interactive zsh
# (on a pseudo-terminal of zsh's own) that loads the completions of COMPDIR,
# then a key whose widget completes the word under the cursor and prints the
# line as it then stands between << and >>; prints that line. Waits at most a
# minute for it.
zmodload zsh/zpty
zpty -b shell zsh -f -i
zpty -w shell "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D; PS1='%% '"
# The marker is printed, never typed: the terminal's echo holds "<""<".
zpty -w shell 'shown() { zle complete-word; print -r -- "<""<$BUFFER>"">" }; zle -N shown; bindkey "^T" shown'
zpty -w -n shell "$2"$'\x14'
out=
while (( SECONDS < 60 )); do
    zpty -r -t shell chunk && out+=$chunk
    [[ $out == *'<<'*'>>'* ]] && break
    sleep 0.05
done
zpty -d shell
[[ $out == *'<<'*'>>'* ]] || exit 1
print -r -- "${${out##*<<}%%>>*}"
