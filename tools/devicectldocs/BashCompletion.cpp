#include "BashCompletion.h"

#include "tools/devicectl/CommandTable.h"

namespace devicectldocs {

namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

const char* kindName(devicectl::ArgumentKind k) {
    switch (k) {
    case devicectl::ArgumentKind::Words:
        return "words";
    case devicectl::ArgumentKind::File:
        return "file";
    case devicectl::ArgumentKind::Setting:
        return "setting";
    case devicectl::ArgumentKind::Bundle:
        return "bundle";
    case devicectl::ArgumentKind::None:
        break;
    }
    return "none";
}

// The part that does not depend on the table: finding the device and its apps, and
// completing by the variables a command's entry sets.
constexpr const char* kBody = R"SH(
# The device's folder as devicectl finds it: --root, else $PARLUME_DEVICE_ROOT, else
# $XDG_DATA_HOME/parlume/device.
_devicectl_root() {
    if [[ -n $1 ]]; then printf '%s\n' "$1"
    elif [[ -n $PARLUME_DEVICE_ROOT ]]; then printf '%s\n' "$PARLUME_DEVICE_ROOT"
    else printf '%s\n' "${XDG_DATA_HOME:-${HOME:-/tmp}/.local/share}/parlume/device"
    fi
}

# The bundle identifiers of the apps installed on that device.
_devicectl_bundles() {
    local plist
    for plist in "$(_devicectl_root "$1")"/Applications/*.app/Info.plist; do
        [[ -f $plist ]] || continue
        sed -n '/<key>CFBundleIdentifier<\/key>/{n;s/.*<string>\(.*\)<\/string>.*/\1/p;}' "$plist"
    done
}

_devicectl() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local at=1 root=
    COMPREPLY=()
    if [[ ${COMP_WORDS[1]} == --root ]]; then
        if (( COMP_CWORD == 2 )); then
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
            return
        fi
        root=${COMP_WORDS[2]}
        at=3
    fi
    if (( COMP_CWORD == at )); then
        COMPREPLY=($(compgen -W "$_devicectl_commands --help $( (( at == 1 )) && echo --root)" -- "$cur"))
        return
    fi
    local flags= valued= words= argument=none
    _devicectl_command "${COMP_WORDS[at]}" || return
    local n=$(( COMP_CWORD - at ))
    if [[ -n $valued && " $valued " == *" $prev "* ]]; then
        [[ $prev == --app ]] && COMPREPLY=($(compgen -W "$(_devicectl_bundles "$root")" -- "$cur"))
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$flags $valued" -- "$cur"))
        return
    fi
    case $argument in
    words)
        (( n == 1 )) && COMPREPLY=($(compgen -W "$words" -- "$cur")) ;;
    setting)
        if (( n == 1 )); then
            COMPREPLY=($(compgen -W "$words" -- "$cur"))
        elif (( n == 2 )) && [[ " $words " == *" ${COMP_WORDS[at+1]} "* ]]; then
            COMPREPLY=($(compgen -W "$_devicectl_settings" -- "$cur"))
        elif (( n == 3 )) && [[ ${COMP_WORDS[at+1]} == set ]]; then
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
        fi ;;
    bundle)
        (( n == 1 )) && COMPREPLY=($(compgen -W "$(_devicectl_bundles "$root")" -- "$cur")) ;;
    file)
        (( n == 1 )) && compopt -o filenames 2>/dev/null && COMPREPLY=($(compgen -f -- "$cur")) ;;
    esac
}
complete -F _devicectl devicectl
)SH";

} // namespace

std::string bashCompletion(const std::vector<std::string>& settingNames) {
    std::string out = "# bash completion for devicectl. Written by the build from the command table the program\n"
                      "# dispatches on and from the preference store's names; not to be edited.\n\n";
    std::vector<std::string> names;
    for (const devicectl::CommandInfo& c : devicectl::commandTable()) names.push_back(c.name);
    out += "_devicectl_commands='" + joined(names) + "'\n";
    out += "_devicectl_settings='" + joined(settingNames) + "'\n\n";
    out += "# Sets flags, valued, words and argument for a command; false for an unknown one.\n";
    out += "_devicectl_command() {\n    case $1 in\n";
    for (const devicectl::CommandInfo& c : devicectl::commandTable())
        out += "    " + c.name + ") flags='" + joined(c.flags) + "' valued='" + joined(c.valued) + "' words='" + joined(c.words) +
               "' argument=" + kindName(c.argument) + " ;;\n";
    out += "    *) return 1 ;;\n    esac\n}\n";
    out += kBody;
    return out;
}

} // namespace devicectldocs
