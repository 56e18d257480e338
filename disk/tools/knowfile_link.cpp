// knowfile link GAME [PAGE-URL]: the link that hands the game out with the page.
#include <filesystem>
#include <iostream>

#include "disk/tools/knowfile_commands.h"
#include "disk/tools/knowtext/knowledge_text.h"
#include "game/knowledge/knowledge.h"

namespace {

// The page's address as a person gives it: no fragment of its own, nothing a shell or a
// mail program would break the link at.
bool isPageAddress(const std::string& url) {
    if (url.find('#') != std::string::npos) return false;
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 127)
            return false;
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 ||
           url.rfind("file://", 0) == 0;
}

}  // namespace

int linkCommand(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return kUsageWrong;
    const std::string& file = args[0];
    const std::string page = args.size() == 2 ? args[1] : "";
    if (!page.empty() && !isPageAddress(page)) {
        std::cerr << "knowfile: " << disk::writtenText(page)
                  << " is no page address: give the page's http:// or https:// address, without "
                     "a # part\n";
        return 2;
    }
    game::KnowledgeBase kb;
    std::string bytes, error;
    if (!disk::readKnowledge(file, kb, error, &bytes)) {
        std::cerr << "knowfile: " << error << "\n";
        return 1;
    }
    const std::string password =
        disk::linkPassword(std::filesystem::path(file).filename().string(), error);
    if (password.empty()) {
        std::cerr << "knowfile: " << file << ": " << error
                  << "; a link carries a game under its password\n";
        return 1;
    }
    const std::string fragment = disk::gameLinkFragment(password, bytes);
    // The page opens only what it can play; say so here rather than in the pupil's browser.
    std::string name, back;
    if (!disk::readGameLink(fragment, name, back, error)) {
        std::cerr << "knowfile: " << file << ": the page would refuse it: " << error << "\n";
        return 1;
    }
    std::cout << page << fragment << "\n";
    return 0;
}
