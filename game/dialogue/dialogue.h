// The game dialogue of quizzatron: start-up and main loop, the start menu, the guessing turn,
// learning from the player, answer reading with HELP, SAVE and QUIT, and the help pages.
#pragma once

#include "game/knowledge/knowledge.h"
#include "game/language/language.h"
#include "game/saved/saved.h"
#include "game/screen/screen.h"

namespace pc {
struct Machine;
}

namespace game {

// The one record of a run: everything the game treats as process-wide. It also provides the
// other subsystems' seams, wired to the screen and to this dialogue.
struct Game final : SaveDialogueSeams, KnowledgeEffects {
    explicit Game(pc::Machine& machine) : screen(machine) {}
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Screen screen;
    KnowledgeBase kb;
    bool abandonFlag = false;

    // ScanEffects and KnowledgeEffects
    void clearQuestionWindow() override;
    void showThinking() override;
    std::uint8_t randomByte() override;
    void reportStoreFull() override;
    // SaveDialogueSeams
    void askUntilAnswered(TextView question, TextSpan reply) override;
    bool abandoned() override { return abandonFlag; }
    void showPromptLine() override;
};

// The values mainLoop keeps across a turn.
struct MainLoopState {
    ReplyText reply;
    WordsText factText;
    FeatureKind factKind = FeatureKind::Is;
    bool isNewGame = false;
    bool keepPlaying = false;
    bool guessed = false;
    ThingRef guessedThing;
    LinkRef confirmed;
};

// The program: start-up, then mainLoop for ever; ends only through exitProgram.
void quizzatron(pc::Machine& machine);
[[noreturn]] void mainLoop(Game& g);
void chooseGame(Game& g, MainLoopState& state);
void playTurn(Game& g, MainLoopState& state);
[[noreturn]] void exitProgram(Game& g);

// Start menu
bool startMenu(Game& g, TextSpan reply);  // true: a stored game was loaded
void showGreeting(Game& g);

// Guessing turn
void guessThing(Game& g, bool& guessed, LinkRef& confirmed, ThingRef& guessedThing);
bool askFeature(Game& g, FeatureRef feature, LinkRef& confirmed);
bool askGuess(Game& g, ThingRef thing);
void printQuestionForm(Game& g, FeatureKind kind);

// Learning from the player
FeatureKind learnFact(Game& g, TextView name, TextSpan factText, LinkRef confirmed);
FeatureKind askForFact(Game& g, TextView name, TextSpan factText);
bool alreadyConfirmed(Game& g, TextView factText, LinkRef confirmed);
LinkRef storeFeature(Game& g, TextView factText, FeatureKind kind);
void addFactToThing(Game& g, ThingRef thing, TextView factText, FeatureKind kind);
void recordThing(Game& g, TextView name, TextView factText, FeatureKind kind, LinkRef confirmed);
ThingRef findThingByName(const Game& g, TextView name);
void resolveConfusion(Game& g, ThingRef thing, LinkRef link);

// Answer reading and in-game commands
bool readAnswer(Game& g, TextSpan reply);
bool confirmQuit(Game& g, TextSpan reply);

// Help pages and fixed texts
inline constexpr int kHelpPageSizes[6] = {71, 197, 194, 157, 180, 187};
void showHelp(Game& g, bool inGame);
void askForProgramDisk(Game& g);
void showWelcome(Screen& s);

}  // namespace game
