#include "cli/completions.h"

#include <iterator>

#include "cli/options.h"

namespace {

std::string NamesOf(const OptionSpec& spec, const char* separator) {
    return spec.shortName != nullptr ? std::string(spec.shortName) + separator + spec.longName : spec.longName;
}

// text in single quotes for sh, bash and zsh: a quote closes, is escaped and
// opens again.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// text in single quotes for fish, which escapes \ and ' inside them.
std::string FishQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// An option's description inside zsh's brackets.
std::string ZshDescription(const char* brief) {
    std::string text;
    for (const char* at = brief; *at != '\0'; ++at) {
        if (*at == '[' || *at == ']' || *at == '\\' || *at == ':') text += '\\';
        text += *at;
    }
    return text;
}

// The value of the option before the cursor: a file's name, or for any other
// value its name as a hint (and not inserted: the empty second candidate
// leaves the word as it is).
std::string BashScript() {
    std::string paths;
    std::string hints;
    std::string options;
    for (size_t i = 0; i < kOptionSpecCount; ++i) {
        const OptionSpec& spec = kOptionSpecs[i];
        options += (options.empty() ? "" : " ") + NamesOf(spec, " ");
        if (spec.value == ValueKind::kPath) paths += (paths.empty() ? "" : "|") + NamesOf(spec, "|");
        if (spec.value == ValueKind::kText) {
            hints += "        " + NamesOf(spec, "|") + ") [[ -z $cur ]] && COMPREPLY=(" + ShellQuoted(spec.valueName) +
                     " ''); return ;;\n";
        }
    }
    return "# bash completion for tilemint-cli, made from its table of options\n"
           "_tilemint_cli() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    # bash makes the = of --report=FILE a word of its own.\n"
           "    if [[ $cur == = ]]; then\n"
           "        cur=\n"
           "    elif [[ $prev == = && $COMP_CWORD -gt 1 ]]; then\n"
           "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
           "    fi\n"
           "    COMPREPLY=()\n"
           "    local i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        # Behind \"--\" every word is IN or OUT.\n"
           "        if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
           "            compopt -o filenames 2>/dev/null\n"
           "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "            return\n"
           "        fi\n"
           "    done\n"
           "    case $prev in\n"
           "        " +
           paths +
           ")\n"
           "            compopt -o filenames 2>/dev/null\n"
           "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "            return ;;\n" +
           hints +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W " +
           ShellQuoted(options) +
           " -- \"$cur\")\n"
           "        return\n"
           "    fi\n"
           "    # IN and OUT\n"
           "    compopt -o filenames 2>/dev/null\n"
           "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "}\n"
           "complete -F _tilemint_cli tilemint-cli\n";
}

// What an option leaves out once given: itself and what it excludes; help
// and version everything. One whose values add up is offered again ("*").
std::string ZshExclusions(const OptionSpec& spec) {
    if (spec.group == OptionGroup::kOther) return "(- : *)";
    std::string names = spec.addsUp ? "" : NamesOf(spec, " ");
    if (spec.excludes != nullptr) names += (names.empty() ? "" : " ") + std::string(spec.excludes);
    return (names.empty() ? "" : "(" + names + ")") + (spec.addsUp ? "*" : "");
}

// "-j+" and "--jobs=" take their value in the same word or the next.
std::string ZshSpec(const OptionSpec& spec, const char* name) {
    std::string line = ZshExclusions(spec) + name;
    if (spec.value != ValueKind::kNone) line += name[1] == '-' ? "=" : "+";
    line += "[" + ZshDescription(spec.brief) + "]";
    if (spec.value == ValueKind::kPath) line += std::string(":") + spec.valueName + ":_files";
    // An empty action: the value's name is shown as the message, nothing offered.
    if (spec.value == ValueKind::kText) line += std::string(":") + spec.valueName + ": ";
    return "    " + ShellQuoted(line) + " \\\n";
}

std::string ZshScript() {
    std::string script =
        "#compdef tilemint-cli\n"
        "# zsh completion for tilemint-cli, made from its table of options\n"
        "_arguments -s -S \\\n";
    for (size_t i = 0; i < kOptionSpecCount; ++i) {
        const OptionSpec& spec = kOptionSpecs[i];
        if (spec.shortName != nullptr) script += ZshSpec(spec, spec.shortName);
        script += ZshSpec(spec, spec.longName);
    }
    for (size_t i = 0; i < kOperandSpecCount; ++i) {
        const std::string line = std::string(":") + kOperandSpecs[i].name + ":_files";
        script += "    " + ShellQuoted(line) + (i + 1 < kOperandSpecCount ? " \\\n" : "\n");
    }
    return script;
}

std::string FishScript() {
    std::string script = "# fish completion for tilemint-cli, made from its table of options\n";
    for (size_t i = 0; i < kOptionSpecCount; ++i) {
        const OptionSpec& spec = kOptionSpecs[i];
        script += "complete -c tilemint-cli";
        if (spec.shortName != nullptr) script += std::string(" -s ") + (spec.shortName + 1);
        script += std::string(" -l ") + (spec.longName + 2);
        std::string description = spec.brief;
        if (spec.value == ValueKind::kPath) script += " -r -F";
        if (spec.value == ValueKind::kText) {
            // No value to offer: fish shows the value's name with the option.
            script += " -x";
            description = std::string(spec.valueName) + ": " + description;
        }
        script += " -d " + FishQuoted(description) + "\n";
    }
    return script;
}

}  // namespace

const ShellCompletion kShellCompletions[] = {
    {"bash", "tilemint-cli", BashScript},
    {"zsh", "_tilemint-cli", ZshScript},
    {"fish", "tilemint-cli.fish", FishScript},
};
const size_t kShellCompletionCount = std::size(kShellCompletions);

const ShellCompletion* CompletionFor(const std::string& shell) {
    for (const ShellCompletion& completion : kShellCompletions) {
        if (shell == completion.shell) return &completion;
    }
    return nullptr;
}
