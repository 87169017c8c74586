# bash completion for rorodir                              -*- shell-script -*-
# Installed as share/bash-completion/completions/rorodir. Stands alone: it
# needs nothing from the bash-completion package.

# A word as the shell will read it: a leading ~ or ~user expanded, quotes
# and backslashes taken out; nothing in it is run. The result goes into
# _rorodir_word, and the text the ~ stood for into _rorodir_tilde and
# _rorodir_home.
_rorodir_dequote()
{
    local in=$1 out= i c quote= home= tilde=
    if [[ $in == "~"* ]]; then
        tilde=${in%%/*}
        local user=${tilde#"~"}
        if [ -z "$user" ]; then
            home=$HOME
        elif [[ $user =~ ^[A-Za-z0-9_.][A-Za-z0-9_.-]*$ ]]; then
            # Only a plain user name reaches eval.
            eval "home=~$user"
            [[ $home == "~"* ]] && home=
        fi
        if [ -n "$home" ]; then
            out=$home
            in=${in:${#tilde}}
        else
            tilde=
        fi
    fi
    for ((i = 0; i < ${#in}; i++)); do
        c=${in:i:1}
        if [ "$quote" = "'" ]; then
            if [ "$c" = "'" ]; then quote=; else out+=$c; fi
        elif [ "$quote" = '"' ]; then
            if [ "$c" = '"' ]; then
                quote=
            elif [ "$c" = '\' ] && [[ ${in:i+1:1} == [\"\\\$\`] ]]; then
                out+=${in:i+1:1}
                ((i++))
            else
                out+=$c
            fi
        elif [ "$c" = "'" ] || [ "$c" = '"' ]; then
            quote=$c
        elif [ "$c" = '\' ]; then
            out+=${in:i+1:1}
            ((i++))
        else
            out+=$c
        fi
    done
    _rorodir_word=$out _rorodir_tilde=$tilde _rorodir_home=$home
}

_rorodir()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev= option= value
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
    local options='--game= --print= --maps-list= --view= --dir= --report=
        --maps-list-file= --packs --titles --details --mod= --batch --quiet --json
        --find --help --version'

    # Which option the word is a value of: --opt=value in one word, split at
    # '=' (bash splits there unless COMP_WORDBREAKS lacks it), or --opt value.
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*} value=${cur#*=}
    elif [[ $cur == = && $prev == --* ]]; then
        option=$prev value=
    elif [[ $prev == = && $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD-2]} == --* ]]; then
        option=${COMP_WORDS[COMP_CWORD-2]} value=$cur
    elif [[ $prev == --* && $prev != *=* ]]; then
        option=$prev value=$cur
    fi

    # An option named by an unambiguous beginning, as the program takes it.
    if [ -n "$option" ]; then
        local name matches=()
        for name in $options; do
            [[ $name == "$option"* ]] && matches+=("${name%=}")
        done
        if [ ${#matches[@]} -eq 1 ] || [[ " ${matches[*]} " == *" $option "* ]]; then
            [ ${#matches[@]} -eq 1 ] && option=${matches[0]}
        else
            option=
        fi
    fi

    local words= prefix=
    # Only the value itself is replaced where bash split the word at '='.
    [[ $cur == --*=* ]] && prefix=${cur%%=*}=
    case $option in
        --mod)
            # The folders of the game directory, when --dir names a host one.
            local i dir=
            for ((i = 1; i < COMP_CWORD; i++)); do
                case ${COMP_WORDS[i]} in
                    --dir=*) dir=${COMP_WORDS[i]#--dir=} ;;
                    --dir)
                        if [ "${COMP_WORDS[i+1]}" = = ]; then
                            dir=${COMP_WORDS[i+2]}
                        else
                            dir=${COMP_WORDS[i+1]}
                        fi
                        ;;
                esac
            done
            local _rorodir_word _rorodir_tilde _rorodir_home
            _rorodir_dequote "$dir"
            dir=$_rorodir_word
            [[ -n $dir && -d $dir ]] || return
            _rorodir_dequote "$value"
            local IFS=$'\n' name
            for name in $(compgen -d -- "${dir%/}/$_rorodir_word"); do
                COMPREPLY+=("$prefix${name##*/}")
            done
            return
            ;;
        --game) words='quake quake2' ;;
        --print|--maps-list|--view) words='yes no' ;;
        --dir)
            local IFS=$'\n' _rorodir_word _rorodir_tilde _rorodir_home name
            _rorodir_dequote "$value"
            # A ~ typed stays a ~ on the line.
            for name in $(compgen -d -- "$_rorodir_word"); do
                [ -n "$_rorodir_tilde" ] && name=$_rorodir_tilde${name:${#_rorodir_home}}
                COMPREPLY+=("$name")
            done
            [ -n "$prefix" ] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
            compopt -o filenames -o nospace 2>/dev/null
            return
            ;;
        --report|--maps-list-file)
            # A file anywhere, through the folders on the way; ~ kept.
            local IFS=$'\n' _rorodir_word _rorodir_tilde _rorodir_home name
            _rorodir_dequote "$value"
            for name in $(compgen -f -- "$_rorodir_word"); do
                [ -n "$_rorodir_tilde" ] && name=$_rorodir_tilde${name:${#_rorodir_home}}
                COMPREPLY+=("$name")
            done
            [ -n "$prefix" ] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
            compopt -o filenames 2>/dev/null
            return
            ;;
    esac
    if [ -n "$words" ]; then
        COMPREPLY=($(compgen -W "$words" -- "$value"))
        [ -n "$prefix" ] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
        return
    fi

    case $cur in
        -*)
            COMPREPLY=($(compgen -W "$options -h -V" -- "$cur"))
            # An option that wants a value is completed up to its '='.
            [[ ${COMPREPLY[*]} == *= ]] && compopt -o nospace 2>/dev/null
            ;;
    esac
} &&
    complete -F _rorodir rorodir
