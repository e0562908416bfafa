// lapline_manpage: writes the manual page from the launcher's own usage text, so the page's
// options are always the ones --help prints.
//
//   lapline_manpage TEMPLATE OUT DATADIR     fills @OPTIONS@, @VERSION@ and @DATADIR@ of TEMPLATE
#include "app/CommandLine.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// roff treats a leading '.' or '\'' as a request and '\' as an escape; '-' should be a minus.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// One ".TP" entry per option line of the usage text: "  --name ARG   what it does". A line
// indented past the option column continues the description above it.
std::string optionsSection(const std::string& usage) {
    std::istringstream in(usage);
    std::string line, out;
    bool open = false;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        if (line.compare(start, 1, "-") != 0) {
            if (open && start > 2) out += escape(line.substr(start)) + "\n";
            continue;  // the "usage:" line
        }
        const size_t gap = line.find("  ", start);
        const std::string names = line.substr(start, gap == std::string::npos ? std::string::npos : gap - start);
        const size_t desc = gap == std::string::npos ? std::string::npos : line.find_first_not_of(' ', gap);
        // "--size WxH": the name in bold, its argument in italics; "--help, --version" both bold.
        std::string head;
        std::istringstream words(names);
        std::string w;
        while (words >> w) {
            if (!head.empty()) head += " ";
            head += (w[0] == '-' ? "\\fB" : "\\fI") + escape(w) + "\\fR";
        }
        out += ".TP\n" + head + "\n";
        if (desc != std::string::npos) out += escape(line.substr(desc)) + "\n";
        open = true;
    }
    return out;
}

void replaceAll(std::string& text, const std::string& key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: lapline_manpage TEMPLATE OUT DATADIR\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "lapline_manpage: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    std::string options = optionsSection(lap::app::Usage());
    if (!options.empty() && options.back() == '\n') options.pop_back();
    replaceAll(text, "@OPTIONS@", options);
    replaceAll(text, "@VERSION@", escape(lap::app::VersionText()));
    replaceAll(text, "@DATADIR@", escape(argv[3]));
    std::ofstream out(argv[2], std::ios::trunc);
    out << text;
    if (!out.flush()) {
        std::fprintf(stderr, "lapline_manpage: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
