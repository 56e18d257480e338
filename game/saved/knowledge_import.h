// Files that a person brings from outside the PC onto the data disk (the browser page's
// import): a game the robot can play, named by its password.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pc {
class DiskFiles;
}

namespace game {

// At most the first 8 characters of a reply name the file.
inline constexpr std::size_t kPasswordLength = 8;

// Whether the file a password names is the built-in game's: as the drive names files, its
// first 8 characters without their trailing blanks, ignoring case. No save or import takes it.
bool namesReservedGame(std::string_view password);

// The name a file called `fileName` goes onto the data disk as: its password as the game
// types it (capitals, no trailing spaces, 1 to 8 letters, digits or spaces), or nothing.
std::optional<std::string> importName(std::string_view fileName);

// Null when `bytes` is a knowledge file of a game the robot can play, as a player could have
// taught it (the game's reader takes it; every name and feature is typed text of a kind the
// robot asks); else why not. Files from outside (an import, a link) must be such a game.
const char* gameFileProblem(std::span<const std::uint8_t> bytes);

// Why the file `fileName` of `bytes` cannot go onto `disk`, or nothing when it can: as
// importName(fileName), in place of the disk's files whose importName is the same.
std::optional<std::string> importProblem(std::string_view fileName,
                                         std::span<const std::uint8_t> bytes, pc::DiskFiles& disk);

}  // namespace game
