#include "cli/help.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "cli/options.h"
#include "cli/terminal.h"

namespace {

// Off a terminal, what every reader's window holds.
constexpr int kColumnsOffTerminal = 80;

struct GroupTitle {
    OptionGroup group;
    const char* title;
};
constexpr GroupTitle kGroupTitles[] = {
    {OptionGroup::kWhat, "What to convert:"},
    {OptionGroup::kHow, "How:"},
    {OptionGroup::kOutput, "Output, report and progress:"},
    {OptionGroup::kLimits, "Limits:"},
    {OptionGroup::kOther, "Other:"},
};

// Run in a folder that holds the folder Photos and the picture photo.jpg.
struct HelpExample {
    const char* what;
    const char* command;
};
constexpr HelpExample kHelpExamples[] = {
    {"A tree of photos into a tree of icons:", "tilemint-cli Photos Icons"},
    {"Again later, converting only what is new or changed, with a report:",
     "tilemint-cli --update --report report.jsonl Photos Icons"},
    {"Four shards at once under GNU parallel:", "parallel tilemint-cli --quiet --shard {}/4 Photos Icons ::: 1 2 3 4"},
    {"One picture, fitted whole:", "tilemint-cli --shrink photo.jpg photo.ico"},
};

constexpr const char* kUsage = "Usage:";
constexpr const char* kSynopsis = "tilemint-cli [OPTIONS] IN OUT";
constexpr const char* kAbout =
    "Turns JPEG photos into 16-image Windows icons, a folder tree at a time: every *.jpg below IN becomes an .ico "
    "at the same place below OUT.";

constexpr size_t kOptionIndent = 2;
constexpr size_t kGap = 2;
// Below this much room beside the names, the description goes under them.
constexpr size_t kLeastTextRoom = 24;
constexpr size_t kTextUnderIndent = 8;
constexpr size_t kCommandIndent = 4;
constexpr size_t kContinuedIndent = 6;  // a command's lines after its first

std::vector<std::string> WordsOf(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The words of text as lines of at most columns cells (the help is ASCII: a
// byte is a cell), the first behind first, the others behind indent spaces,
// each but the last ending in lineEnd, for which every line keeps room; a
// word longer than the room has a line of its own.
std::string WrapWords(const std::string& first, const std::string& text, size_t indent, size_t columns,
                      const std::string& lineEnd) {
    std::string out = first;
    size_t lineStart = 0;
    bool lineEmpty = true;
    for (const std::string& word : WordsOf(text)) {
        if (!lineEmpty && out.size() - lineStart + 1 + word.size() + lineEnd.size() > columns) {
            out += lineEnd + "\n" + std::string(indent, ' ');
            lineStart = out.size() - indent;
            lineEmpty = true;
        }
        if (!lineEmpty) out += ' ';
        out += word;
        lineEmpty = false;
    }
    return out + "\n";
}

// The first line behind first padded to indent, as the others are.
std::string Wrapped(std::string first, const std::string& text, size_t indent, size_t columns) {
    if (first.size() < indent) first.append(indent - first.size(), ' ');
    return WrapWords(first, text, indent, columns, "");
}

// "  -j, --jobs N" or "      --shard K/N".
std::string LabelOf(const OptionSpec& spec) {
    std::string label(kOptionIndent, ' ');
    label += spec.shortName != nullptr ? std::string(spec.shortName) + ", " : "    ";
    label += spec.longName;
    if (spec.valueName != nullptr) label += std::string(" ") + spec.valueName;
    return label;
}

// Label and description, the description beside the label when there is
// room for it, else under it.
std::string Entry(const std::string& label, const std::string& text, size_t textColumn, size_t columns) {
    if (columns >= textColumn + kLeastTextRoom && label.size() + kGap <= textColumn) {
        return Wrapped(label, text, textColumn, columns);
    }
    return label + "\n" + Wrapped("", text, kTextUnderIndent, columns);
}

// A command wrapped at its spaces into lines that end in " \", which a shell
// joins again.
std::string WrappedCommand(const char* command, size_t columns) {
    return WrapWords(std::string(kCommandIndent, ' '), command, kContinuedIndent, columns, " \\");
}

size_t TextColumn() {
    size_t widest = 0;
    for (size_t i = 0; i < kOptionSpecCount; ++i) widest = std::max(widest, LabelOf(kOptionSpecs[i]).size());
    for (size_t i = 0; i < kOperandSpecCount; ++i) {
        widest = std::max(widest, kOptionIndent + std::char_traits<char>::length(kOperandSpecs[i].name));
    }
    return widest + kGap;
}

int HelpColumns() {
    if (!IsTerminal(stdout)) return kColumnsOffTerminal;
    const int columns = TerminalColumns(stdout);
    return columns > 0 ? columns : kColumnsOffTerminal;
}

}  // namespace

std::string FormatHelp(int columns) {
    const auto width = static_cast<size_t>(std::clamp(columns, kNarrowestHelp, kWidestHelp));
    const size_t textColumn = TextColumn();
    std::string help;
    help += Wrapped(kUsage, kSynopsis, std::char_traits<char>::length(kUsage) + 1, width);
    help += "\n" + Wrapped("", kAbout, 0, width) + "\n";
    for (size_t i = 0; i < kOperandSpecCount; ++i) {
        help +=
            Entry(std::string(kOptionIndent, ' ') + kOperandSpecs[i].name, kOperandSpecs[i].brief, textColumn, width);
    }
    for (const GroupTitle& group : kGroupTitles) {
        help += std::string("\n") + group.title + "\n";
        for (size_t i = 0; i < kOptionSpecCount; ++i) {
            const OptionSpec& spec = kOptionSpecs[i];
            if (spec.group != group.group) continue;
            help += Entry(LabelOf(spec), std::string(spec.brief) + spec.details, textColumn, width);
        }
    }
    help += "\nExamples:\n";
    for (const HelpExample& example : kHelpExamples) {
        help += Wrapped(std::string(kOptionIndent, ' '), example.what, kOptionIndent, width);
        help += WrappedCommand(example.command, width);
    }
    return help;
}

void PrintHelp() {
    std::fputs(FormatHelp(HelpColumns()).c_str(), stdout);
    std::fflush(stdout);
}
