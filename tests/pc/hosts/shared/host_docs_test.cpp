// The host table: the hosts' module makes each host its rows put there; the keys and
// settings that the README and the manual pages list are the table's, which --help prints;
// and --help fits a terminal of 80 columns.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/host_module.h"
#include "pc/hosts/shared/host_table.h"
#include "tests/support/run_built.h"
#include "tests/support/scratch_disk.h"

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

std::vector<std::string> lines(const fs::path& file) {
    std::istringstream in(qz_test::fileBytes(file));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// "F11, Alt+ENTER" and "F11 or Alt+ENTER" name two keys.
void addNames(std::string text, Names& names) {
    for (std::size_t at; (at = text.find(" or ")) != std::string::npos;) text.replace(at, 4, ", ");
    std::erase(text, '`');
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(", ", start), text.size());
        if (comma > start) names.insert(text.substr(start, comma - start));
        start = comma + 2;
    }
}

Names tableKeys(const pc::HostRow& row) {
    Names names;
    for (const pc::HostKey& key : row.keys) addNames(std::string(key.keys), names);
    return names;
}

Names tableSettings() {
    Names names;
    for (const pc::SettingHelp& setting : pc::settingsHelp())
        names.insert(std::string(setting.variable));
    return names;
}

// "window" -> "Window host", as both documents title a host's section.
std::string sectionTitle(const pc::HostRow& row) {
    std::string title(row.name);
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title + " host";
}

// The first cells of the tables under that heading of the README, up to the next heading.
Names readmeTable(const std::string& heading) {
    const std::vector<std::string> text = lines(fs::path(QZ_SOURCE_DIR) / "README.md");
    Names names;
    bool inside = false;
    for (const std::string& line : text) {
        if (line == heading) {
            inside = true;
            continue;
        }
        if (inside && line.starts_with("#")) break;
        if (!inside || !line.starts_with("| ")) continue;
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        if (cell == "key" || cell == "command" || cell == "variable") continue;  // a header
        addNames(cell, names);
    }
    return names;
}

// What a font request prints: .B and .I their words, the alternating ones (.BR, .BI) their
// arguments run together.
std::string roffText(const std::string& line) {
    const bool words = line.starts_with(".B ") || line.starts_with(".I ");
    std::string out;
    bool quoted = words;
    if (line.find(' ') == std::string::npos) return out;
    for (std::size_t i = line.find(' ') + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (!words) quoted = !quoted;
        } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
            out += '-';
            ++i;
        } else if (c != ' ' || quoted) {
            out += c;
        }
    }
    return out;
}

// The manual page's sections, by their .SH and .SS titles.
struct Page {
    std::vector<std::string> text;
    // The lines from the title's line to the next of the same request.
    std::vector<std::string> section(const std::string& request, const std::string& title) const {
        std::vector<std::string> out;
        bool inside = false;
        for (const std::string& line : text) {
            const bool heading =
                line.starts_with(request + " ") || (request == ".SS" && line.starts_with(".SH "));
            if (heading) {
                if (inside) break;
                inside = line == request + " " + title;
                continue;
            }
            if (inside) out.push_back(line);
        }
        return out;
    }
};

Page manPage(const std::string& name) {
    return Page{lines(fs::path(QZ_SOURCE_DIR) / "dist/man" / name)};
}

// The keys of a host's subsection: the tags of its .TP paragraphs.
Names manKeys(const Page& page, const std::string& title) {
    const std::vector<std::string> text = page.section(".SS", title);
    Names names;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == ".TP") addNames(roffText(text[i + 1]), names);
    return names;
}

// The variables set in bold in the ENVIRONMENT section.
Names manSettings(const Page& page) {
    Names names;
    for (const std::string& line : page.section(".SH", "ENVIRONMENT")) {
        if (!line.starts_with(".B ") && !line.starts_with(".BR ")) continue;
        std::string word = line.substr(line.find(' ') + 1);
        word = word.substr(0, word.find(' '));
        if (word.starts_with("PC_") || word.starts_with("XDG_")) names.insert(word);
    }
    return names;
}

TEST(HostTable, TheModuleMakesEveryHostItsRowsPutThere) {
    void* handle = dlopen(QZ_HOST_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto entry = reinterpret_cast<pc::HostModuleEntry>(dlsym(handle, pc::kHostModuleEntry));
    ASSERT_NE(entry, nullptr);
    std::set<pc::DisplayKind> made, rows;
    for (const pc::HostMaker& maker : entry()->makers) made.insert(maker.kind);
    for (const pc::HostRow& row : pc::hostTable())
        if (row.link == pc::HostLink::Module) rows.insert(row.kind);
    EXPECT_EQ(made, rows);
    dlclose(handle);
    // Names are what PC_DISPLAY says, one row each; the browser's is none of them.
    for (const pc::HostRow& row : pc::hostTable())
        EXPECT_EQ(pc::hostNamed(row.name), row.link == pc::HostLink::Page ? nullptr : &row);
    EXPECT_EQ(pc::displayChoices(), "window, terminal, text or none");
}

TEST(HostDocs, TheReadmeListsTheKeysAndSettingsOfTheTable) {
    for (const pc::HostRow& row : pc::hostTable()) {
        if (row.keys.empty()) continue;
        EXPECT_EQ(readmeTable("### " + sectionTitle(row)), tableKeys(row)) << row.name;
    }
    EXPECT_EQ(readmeTable("## Hosts and their settings"), tableSettings());
}

TEST(HostDocs, TheManualPagesListTheKeysAndSettingsOfTheTable) {
    for (const char* name : {"quizzatron.6", "progcopy.6"}) {
        const Page page = manPage(name);
        for (const pc::HostRow& row : pc::hostTable()) {
            if (row.keys.empty()) continue;
            EXPECT_EQ(manKeys(page, sectionTitle(row)), tableKeys(row)) << name << ": " << row.name;
        }
        EXPECT_EQ(manSettings(page), tableSettings()) << name;
    }
}

TEST(HostDocs, HelpFitsEightyColumns) {
    qz_test::ScratchDisk home("home");
    for (const char* program : {"quizzatron", "progcopy"}) {
        const qz_test::BuiltRun run =
            qz_test::runBuilt(program, {{"HOME", home.str()}}, {"--help"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);) {
            // A path of this machine is as long as it is.
            if (line.starts_with("     /")) continue;
            EXPECT_LE(line.size(), 80u) << program << ": " << line;
        }
        for (const pc::HostRow& row : pc::hostTable())
            for (const pc::HostKey& key : row.keys)
                EXPECT_NE(run.out.find("  " + std::string(key.keys) + " "), std::string::npos)
                    << program << ": " << key.keys;
    }
}

}  // namespace
