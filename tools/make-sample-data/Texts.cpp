// The four dialog text files (plain and encoded with the program's own encoder)
// and the demo settings file.
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "GAMES/Rulo2/app/DialogTextEncoder.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "tools/make-sample-data/SampleData.h"

namespace sample {

namespace {

// A text for every key the program looks up so far, grouped as the screens use them.
const std::vector<std::pair<const char*, const char*>> kTexts = {
    {"// Window", nullptr},
    {"RULO2", "Varek"},
    {"// Start-up errors", nullptr},
    {"ERROR_WRONGDXVERSION", "This program needs a newer version of the graphics system."},
    {"ERROR_DXINIT_WINDOW", "The game could not start in a window and tries full screen instead."},
    {"ERROR_DXINIT_FAILED", "The graphics could not be started. The game ends now."},
    {"ERROR_CANTPLAYBACKMOVIE", "Movies cannot be played on this computer. The game goes on without them."},
    {"// Character labels", nullptr},
    {"CHR_Hero", "Hero"},
    {"CHR_Passant", "Passer-by"},
    {"CHR_Komplize", "Accomplice"},
    {"CHR_Wachmann", "Watchman"},
    {"CHR_Fussgaenger", "Passer-by"},
    {"CHR_Nachbar", "Neighbour"},
    {"CHR_Haendler", "Dealer"},
    {"CHR_Wirt", "Barkeeper"},
    {"CHR_Gast", "Guest"},
    {"CHR_Ede", "Ede"},
    {"CHR_Hehler", "Fritz"},
    {"CHR_Hausmeister", "Caretaker"},
    {"CHR_Taube", "Pigeon"},
    {"// The neighbour's small talk", nullptr},
    {"DLG_NACHBAR_FRAGE_1", "Nice evening, isn't it?"},
    {"DLG_NACHBAR_ANTWORT_1", "It is. A quiet street, this."},
    {"DLG_NACHBAR_FRAGE_2", "Who lives in the house across the road?"},
    {"DLG_NACHBAR_ANTWORT_2", "The jeweller. He is away until Monday."},
    {"DLG_NACHBAR_FRAGE_3", "Good night."},
    {"DLG_NACHBAR_ANTWORT_3", "Good night to you."},
    {"// The bar: Ede at the counter, and the fence", nullptr},
    {"DLG_EDE_FRAGE_1", "Who are you?"},
    {"DLG_EDE_ANTWORT_1", "Ede. I open safes, when the money is right. Got a light?"},
    {"DLG_EDE_FRAGE_2", "Join my gang?"},
    {"DLG_EDE_ANTWORT_2", "I'm in."},
    {"DLG_EDE_FRAGE_3", "Where do I sell your watch?"},
    {"DLG_EDE_ANTWORT_3", "Fritz, by the steps. He pays cash."},
    {"WATCHMAN_SEES_YOU", "Hey, you there! What are you up to?"},
    {"EDE_JOINED", "Here, my last take: a gold watch. And I keep your matches."},
    {"EDE_JOINED_NO_LIGHT", "Here, my last take: a gold watch. Now find me a light."},
    {"FENCE_NOTHING", "Come back when you have something."},
    {"FENCE_WORTHLESS", "That is worth nothing to me."},
    {"FENCE_BOUGHT", "Cash. Nice doing business."},
    {"// Cars", nullptr},
    {"CAR_*hero_car", "The getaway car"},
    {"CAR_*van", "The van"},
    {"// The dealer's answers", nullptr},
    {"TRADE_NOTHING", "I have nothing for you today."},
    {"TRADE_TOO_EXPENSIVE", "You cannot pay for that."},
    {"TRADE_BOUGHT", "A fine choice. Drive it well."},
    {"TRADE_TOOL_BOUGHT", "It opens steel. Mind the noise it makes."},
    {"// Items", nullptr},
    {"ITEM_Schmuck", "Jewellery"},
    {"ITEM_Dietrich", "Picklock"},
    {"ITEM_Streichhoelzer", "Matchbook"},
    {"ITEM_Taschenuhr", "Gold watch"},
    {"ITEM_Gold", "Gold bar"},
    {"ITEM_Bohrer", "Drill"},
    {"// Levels (the game shows level 4's texts as its second burglary's)", nullptr},
    {"LEVEL_1", "The Corner Shop"},
    {"LEVEL_2", "Linden Street"},
    {"LEVEL_3", "The Old Mill"},
    {"LEVEL_4", "Linden Street"},
    {"MENU_BURG_1", "Burglary 1: The Corner Shop"},
    {"MENU_BURG_2", "Burglary 2: Linden Street"},
    {"MENU_BURG_3", "Burglary 3: The Old Mill"},
    {"MENU_BURG_4", "Burglary 2: Linden Street"},
    {"// Message boxes", nullptr},
    {"REALLY_QUIT", "Do you really want to quit?"},
    {"ERROR_LOADING_PLAN", "The plan could not be loaded."},
    {"ERROR_LOADING_PLAN_FILEERROR", "The plan file is damaged."},
    {"ERROR_LOADING_PLAN_UNREADABLE", "The plan file cannot be read"},
    {"ERROR_LOADING_PLAN_UNKNOWNERROR", "The plan does not fit this game."},
    {"ERROR_LOADING_PLAN_UNKNOWNPERSON", "Someone in the plan is not part of your gang."},
    {"ERROR_LOADING_PLAN_UNKNOWNTOOL", "A tool of the plan is missing."},
    {"ERROR_LOADING_PLAN_UNKNOWNCAR", "The car of the plan is missing."},
    {"ERROR_LOADING_PLAN_PERSONUNDERCOVER", "Someone in the plan is too well known to the police."},
    {"ERROR_LOADING_PLAN_WORLDCHANGED",
     "The plan does not fit this world: the town was changed after it was made."},
    {"ERROR_EXECUTING_PLAN_MORE_THAN_ONCE", "This house has already been burgled."},
    {"ERROR_WRONGLEVEL", "This plan belongs to another burglary."},
    {"ERROR_SAVING_PLAN", "The plan could not be saved."},
    {"ERROR_LOADING_GAME", "The game could not be loaded."},
    {"ERROR_SAVING_GAME", "The game could not be saved."},
    {"NEWGAME_CONFIRMATION", "Start a new game? Progress that is not saved will be lost."},
    {"DELETEPLAN_CONFIRMATION", "Delete this plan?"},
    {"DELETEGAME_CONFIRMATION", "Delete this saved game?"},
    {"TUTORIAL_CONFIRMATION", "Would you like to play the tutorial first?"},
    {"HERO_TUTORIAL_COMPLETE", "Well done! The tutorial is complete."},
    {"// Saved games and plans", nullptr},
    {"AUTOSAVE", "Autosave"},
    {"MENU_OP_NOTITLE", "No title"},
    {"EMPTY_SLOT", "Empty slot"},
    {"ENTER_GAME_INFO", "Title of the saved game:"},
    {"ENTER_PLAN_INFO", "Title of the plan:"},
    {"MENU_SL_SAVEPLAN", "Save the plan"},
    {"MENU_SL_SAVEPLAN_HINT", "Click a slot to save the plan there. Esc: back to the recording."},
    {"MENU_SL_PLANS", "The saved plans"},
    {"MENU_SL_PLANS_HINT", "Click a plan to choose it. Esc: back to the plan selection."},
    {"// Speech bubbles", nullptr},
    {"HERO_NEWGAME", "Time to get to work."},
    {"CHAR_DOORNOPLAN", "That house is not part of the plan."},
    {"CHAR_DOORLOCKED", "Locked."},
    {"CHAR_WINALREADYOPEN", "It is open already."},
    {"CHAR_WINLOOKTHRUINSIDE", "I can't see much from in here."},
    {"CHAR_WINBLOCKED", "Someone is climbing through."},
    {"CHAR_WINLOCKED", "The window is locked."},
    {"CHAR_WINJUMP", "Too far to jump."},
    {"CHAR_WINWAY", "Something is in the way."},
    {"// Selection list", nullptr},
    {"TTIP_SEL_OK", "Take the chosen entry"},
    {"TTIP_SEL_CANCEL", "Back without choosing"},
    {"TTIP_SEL_ZOOM", "Switch between the large view and the overview"},
    {"TTIP_SEL_UP", "Earlier entries"},
    {"TTIP_SEL_DOWN", "Later entries"},
    {"SELL_NOTTOBESOLD", "Not for sale"},
    {"SELL_SOLD", "Sold"},
    {"SELL_LAUNDERED", "Laundered"},
    {"OF", "of"},
    {"BURGLARY_UNKNOWN_DESCRIPTION", "Not open yet."},
    {"// Info texts", nullptr},
    {"ATTR_TOOL", "tool"},
    {"ATTR_LOOT", "loot"},
    {"ATTR_ITEM", "item"},
    {"ATTR_NA", "Name"},
    {"ATTR_VA", "Value"},
    {"ATTR_TS", "Load space"},
    {"ATTR_MS", "Top speed"},
    {"ATTR_AC", "Acceleration"},
    {"ATTR_ST", "Strength"},
    {"ATTR_SP", "Speed"},
    {"ATTR_WE", "Weight"},
    {"ATTR_CR", "Crime record"},
    {"ATTR_PL", "Locks"},
    {"ATTR_PS", "Safes"},
    {"ATTR_AS", "Alarms"},
    {"ATTR_CO", "Uses left"},
    {"ATTR_DA", "Leaves damage"},
    {"ATTR_EFF_GLAS", "On glass"},
    {"ATTR_EFF_WOOD", "On wood"},
    {"ATTR_EFF_METAL", "On metal"},
    {"ATTR_EFF_ALARM", "On alarms"},
    {"ATTR_NOI_GLAS", "Noise on glass"},
    {"ATTR_NOI_WOOD", "Noise on wood"},
    {"ATTR_NOI_METAL", "Noise on metal"},
    {"ATTR_NOI_ALARM", "Noise on alarms"},
    {"YES", "yes"},
    {"NO", "no"},
    {"// Plan selection, description entry and message box", nullptr},
    {"MENU_PS_NEWPLAN", "New plan"},
    {"MENU_PS_EDITPLAN", "Edit a plan"},
    {"MENU_PS_STARTPLAN", "Carry out a plan"},
    {"MENU_PS_DELETEPLAN", "Delete a plan"},
    {"MENU_BACK", "Back"},
    {"OK", "OK"},
    {"CANCEL", "Cancel"},
    {"// Options", nullptr},
    {"MENU_OP_NEWGAME", "New game"},
    {"MENU_OP_TUTORIAL", "Tutorial"},
    {"MENU_OP_LOADGAME", "Load game"},
    {"MENU_OP_SAVEGAME", "Save game"},
    {"MENU_OP_DELETEGAME", "Delete game"},
    {"MENU_OP_GOPT", "Game options"},
    {"MENU_OP_VOPT", "Video options"},
    {"MENU_OP_AOPT", "Audio options"},
    {"MENU_OP_RESUMEGAME", "Resume game"},
    {"MENU_OP_QUIT", "Quit"},
    {"MENU_OP_VIDEO_TITLE", "Video"},
    {"MENU_OP_RES", "Resolution"},
    {"MENU_OP_VDET", "View distance"},
    {"MENU_OP_TTD", "Tooltip delay"},
    {"MENU_OP_SHADOWMAPS", "Shadow maps"},
    {"MENU_OP_MIPMAP", "Mip-mapping"},
    {"MENU_OP_HIGHRES", "High-resolution textures"},
    {"MENU_OP_SHADOWNOTE", "Shadow maps take effect with the next level."},
    {"MENU_OP_NEAREST", "nearest"},
    {"MENU_OP_NEAR", "near"},
    {"MENU_OP_FAR", "far"},
    {"MENU_OP_FARTHEST", "farthest"},
    {"MENU_OP_TTOFF", "off"},
    {"MENU_OP_AUDIO_TITLE", "Audio"},
    {"MENU_OP_MVOL", "Music volume"},
    {"MENU_OP_SVOL", "Sound volume"},
    {"MENU_OP_HEROLISTEN", "Hear from the hero"},
    {"MENU_OP_GAME_TITLE", "Game"},
    {"MENU_OP_AUTOCAM", "Camera turns clear of walls"},
    {"MENU_OP_INVERTMOUSE", "Invert the mouse"},
    {"TTIP_VIDEO_OK", "Use these video settings"},
    {"TTIP_VIDEO_CANCEL", "Keep the video settings as they were"},
    {"TTIP_AUDIO_OK", "Use these volumes"},
    {"TTIP_AUDIO_CANCEL", "Keep the volumes as they were"},
    {"// Results", nullptr},
    {"MENU_RS_BURSTAT", "The burglary"},
    {"MENU_RS_NEEDED", "Loot needed"},
    {"MENU_RS_LOOTVAL", "Loot to be had"},
    {"MENU_RS_GATLOOT", "Loot taken"},
    {"MENU_RS_TIME", "Time"},
    {"MENU_RS_PARTIME", "Par time"},
    {"MENU_RS_SUCCESS", "Success!"},
    {"MENU_RS_FAILED", "The burglary has failed."},
    {"MENU_RS_REASON", "Reason:"},
    {"MENU_RS_NOTENOUGHLOOT", "Not enough loot."},
    {"MENU_RS_SPECIALASSIGNMENT", "The special assignment was not carried out."},
    {"MENU_RS_CAPTURED", "You were caught."},
    {"MENU_RS_HIDING", "Lies low for a while"},
    {"MENU_RS_POLICE_KNOWS_ME", "The police know my face now."},
    {"TTIP_RS_OK", "On to the next job"},
    {"TTIP_RS_TRYAGAIN", "Try again"},
    {"// Map", nullptr},
    {"TTIP_MAP_CLOSE", "Close the map"},
    {"TTIP_MAP_LEVEL", "Zoom"},
    {"TTIP_MAP_ZOOM", "Large or small map"},
    {"// HUD bar", nullptr},
    {"TTIP_BAR_MAP", "Town map"},
    {"TTIP_BAR_WIN", "Drag to run time faster, or back"},
    {"TTIP_BAR_INV", "What the character carries"},
    {"TTIP_BAR_START", "Back to the start of the plan"},
    {"TTIP_BAR_BACK", "Back one step of the plan"},
    {"TTIP_BAR_PLAY", "Press play, then record, to add orders to the plan"},
    {"TTIP_BAR_RECORD", "After play: records your next order. Once it is done the recording waits: "
                        "press record again for the next order. Without play: runs the plan on"},
    {"TTIP_BAR_FORWARD", "Forward one step of the plan"},
    {"TTIP_BAR_END", "Forward to the end of the plan"},
    {"DISPLAY_RICH", "RICH!"},
    {"// Planning screen", nullptr},
    {"TTIP_PLAN_TARGET", "Choose the burglary"},
    {"TTIP_PLAN_CAR", "Choose the getaway car"},
    {"TTIP_PLAN_SELAC1", "Choose the first accomplice"},
    {"TTIP_PLAN_SELAC2", "Choose the second accomplice"},
    {"TTIP_PLAN_SELAC3", "Choose the third accomplice"},
    {"TTIP_PLAN_SHOWAC1", "About the first accomplice"},
    {"TTIP_PLAN_SHOWAC2", "About the second accomplice"},
    {"TTIP_PLAN_SHOWAC3", "About the third accomplice"},
    {"TTIP_PLAN_RAC1", "Leave the first accomplice at home"},
    {"TTIP_PLAN_RAC2", "Leave the second accomplice at home"},
    {"TTIP_PLAN_RAC3", "Leave the third accomplice at home"},
    {"TTIP_PLAN_SHOWHERO", "About the hero"},
    {"TTIP_PLAN_ENTERTOOL", "Hand out the tools"},
    {"TTIP_PLAN_LEAVETOOL", "Back to the gang"},
    {"TTIP_PLAN_ENTERINFO", "About the gang"},
    {"TTIP_PLAN_LEAVEINFO", "Back to the gang"},
    {"TTIP_PLAN_LEFT", "Scroll the tools"},
    {"TTIP_PLAN_OK", "Start planning with this gang"},
    {"TTIP_PLAN_CANCEL", "Back without a plan"},
    {"MENU_PLAN_CARSPACE", "Room in the car"},
    {"MENU_PLAN_OVERLOADED", "Overloaded!"},
    {"LOOT_PERCENTAGE", "of the loot"},
    {"// The overlay while a plan is recorded or carried out", nullptr},
    {"MENU_PP_REQUESTER", "Save the plan?"},
    {"MENU_PP_GIVEUP", "Give up the burglary?"},
    {"MENU_PP_GANGWAITS", "The gang waits in the car for %s."},
    {"MENU_PP_SOUNDSOURCE", "Heard a noise"},
    {"TTIP_PP_SE", "End the recording and save the plan"},
    {"TTIP_PP_PROCEED", "On to the outcome of the burglary"},
    {"TTIP_PP_TAKEOVER", "Take over the gang yourself"},
    {"TTIP_PP_SELECT", "Choose the gang member you lead"},
    {"TTIP_PP_CANCEL", "Call off the burglary"},
    {"// Alarms: \"<who> <what> <by whom>\"", nullptr},
    {"ALARM_ALARMSYSTEM", "The alarm system went off"},
    {"ALARM_SOUND", "A noise was heard"},
    {"ALARM_GUARD", "was seen by"},
    {"ALARM_STOLEN", "Something was stolen"},
    {"ALARM_DOORUNLOCKED", "A door was found unlocked"},
    {"ALARM_DOORBROKEN", "A door was found broken"},
    {"ALARM_LOCKEROPEN", "A locker was found open"},
    {"ALARM_LOCKERUNLOCKED", "A locker was found unlocked"},
    {"ALARM_LOCKERBROKEN", "A locker was found broken"},
    {"ALARM_SIREN", "Alarm!"},
    {"// Work on locks, safes and alarms", nullptr},
    {"CHAR_CRACKFIT", "That tool does not fit here."},
    {"CHAR_CRACKNOALARM", "There is no alarm to switch off."},
    {"CHAR_CRACKNOCRACK", "There is nothing to crack here."},
    {"CHAR_CRACKNODOUBLE", "Someone is working on it already."},
    {"CHAR_CRACKNOKEY", "I have no key for this."},
    {"CHAR_CRACKNOLOCKS", "I know nothing about locks."},
    {"CHAR_CRACKNOSAFES", "I know nothing about safes."},
    {"CHAR_CRACKNOPLAN", "That is not part of the plan."},
    {"CHAR_CRACKTOOBAD", "I am not good enough for this one."},
    {"CHAR_CRACKTOOLBROKEN", "The tool is broken."},
    {"CHAR_CRACKTOOLNOALARM", "That tool is no use on alarms."},
    {"CHAR_CRACKTOOLNOLOCKS", "That tool is no use on locks."},
    {"CHAR_CRACKTOOLNOSAFES", "That tool is no use on safes."},
    {"CHAR_CRACKTURNEDOFF", "It is switched off already."},
    {"CHAR_CRACKUNLOCKED", "It is not locked."},
    {"CHAR_CRACKWRONGTOOL", "Wrong tool for this."},
    {"CHAR_DOOROPENBUTLOCKED", "It is open, but the lock is still shut."},
    {"CHAR_LOCKERLOCKED", "The locker is locked."},
    {"CHAR_LOCKERNOPLAN", "That locker is not part of the plan."},
    {"CHAR_LOCKER_CLOSED_LOOK", "It is closed. I can't see inside."},
    {"CHAR_INV_NOPLAN", "That is not part of the plan."},
    {"CHAR_BAGTOOHEAVYBURGLARY", "The bag is too heavy."},
    {"CHAR_TOOHEAVYFORCARBURGLARY", "The car cannot take any more."},
    {"CHAR_BURTOOFARAWAY", "I am too far away from the job."},
    {"CHAR_CANTGOTHERE", "I can't get there."},
    {"CHAR_REACHED_MAX_RECORDING_TIME", "The plan cannot be any longer."},
    {"// Taxis", nullptr},
    {"TAXI_QUESTION", "Where to?"},
    {"TAXI_DONTWANNADRIVE", "Nowhere, thanks."},
    {"TAXI_FEE", "10"},
    {"NO_TAXI", "That is not a taxi."},
    {"CANT_AFFORD_TAXI", "I can't pay for a taxi."},
    {"CAB_01", "The station"},
    {"CAB_02", "The harbour"},
    {"CAB_03", "The market"},
    {"CAB_04", "The town hall"},
    {"CAB_05", "The park"},
    {"CAB_06", "The old town"},
    {"CAB_07", "The bank"},
    {"CAB_08", "The museum"},
    {"CAB_09", "The hotel"},
    {"CAB_10", "The church"},
    {"CAB_11", "The cinema"},
    {"CAB_12", "The hospital"},
    {"CAB_13", "The post office"},
    {"CAB_14", "The river"},
    {"CAB_15", "The school"},
    {"CAB_16", "The bridge"},
    {"CAB_17", "The factory"},
    {"CAB_18", "The square"},
    {"CAB_19", "The warehouse"},
    {"CAB_20", "The library"},
    {"CAB_21", "The stadium"},
    {"CAB_22", "The theatre"},
    {"CAB_23", "The zoo"},
    {"CAB_24", "The airport"},
    {"CAB_25", "The hideout"},
    {"CAB_26", "Linden Street"},
};

// What a character says when a hand, a word, a look or a tool gets nothing out of an object:
// three lines for each kind of object and verb, picked at random in the game. Keys as the game
// builds them: FT_<kind>_<verb>_<n> for hand, mouth and eye, FT_HERO_<verb>_<n> for the one the
// player leads, FT_<verb>_<n> (FT_<verb>_HERO_<n>, FT_<verb>_CHR_<n> on people) for crack, sell
// and use.
std::vector<std::pair<std::string, std::string>> InteractionTexts()
{
    // What the lines call each kind, in the order of the kinds.
    static const char* const nouns[kObjectKinds] = {"that thing", "the loot", "the tool", "that",
                                                    "him",        "him",      "him",      "the door",
                                                    "the window", "the car"};
    // Each line of the three verb tables holds one %s, which takes the noun of the kind. For
    // example, the first hand line for the noun "the door" gives "Nothing to do with the door by
    // hand."
    static const char* const hand[3] = {"Nothing to do with %s by hand.", "My hands can't help with %s.",
                                        "I'd better leave %s alone."};
    static const char* const mouth[3] = {"Talking to %s gets me nowhere.", "No answer from %s.",
                                         "Not a word from %s."};
    // With the noun "that thing", the first eye line gives "Just that thing.", and with "him" it
    // gives "Just him.".
    static const char* const eye[3] = {"Just %s.", "I see %s. Nothing special.", "Nothing unusual about %s."};
    // Index v picks the table here and the key word at the same index in verbNames. So hand goes
    // with HAND, mouth with MUND and eye with AUGE, and both arrays must keep the same order.
    static const char* const* const verbs[3] = {hand, mouth, eye};
    // These words go into the keys exactly as written, because the game looks the lines up under
    // these names.
    static const char* const verbNames[3] = {"HAND", "MUND", "AUGE"};
    // Formats one line into a 128-byte buffer, which snprintf truncates if the line is longer,
    // then raises the first letter to a capital. The cast to unsigned char keeps toupper defined
    // for bytes above 127. For example, ("No answer from %s.", "the car") gives "No answer from
    // the car.".
    auto line = [](const char* format, const char* noun) {
        char text[128];
        std::snprintf(text, sizeof text, format, noun);
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
        return std::string(text);
    };
    // Keys are collected in a fixed order: every kind with every verb and number, then the lines
    // for the one the player leads, then the general verbs.
    std::vector<std::pair<std::string, std::string>> texts;
    // Gives nine keys per kind (three verbs times three lines), in the form
    // FT_<KindName(kind)>_HAND_1 up to FT_<KindName(kind)>_AUGE_3, each paired with that kind's
    // noun.
    for (int32_t kind = 0; kind < kObjectKinds; ++kind)
        for (int v = 0; v < 3; ++v)
            for (int n = 1; n <= 3; ++n)
                texts.emplace_back("FT_" + std::string(KindName(kind)) + "_" + verbNames[v] + "_" +
                                       std::to_string(n),
                                   line(verbs[v][n - 1], nouns[kind]));
    // Adds nine more keys, FT_HERO_HAND_1 to FT_HERO_AUGE_3, using the same formats with the noun
    // "myself". For example, the second hand line becomes "My hands can't help with myself.".
    for (int v = 0; v < 3; ++v)
        for (int n = 1; n <= 3; ++n)
            texts.emplace_back("FT_HERO_" + std::string(verbNames[v]) + "_" + std::to_string(n),
                               line(verbs[v][n - 1], "myself"));
    // Holds one row per general verb. Unlike the verb tables above, these lines are finished
    // sentences with no noun filled in.
    static const struct
    {
        // The word placed after FT_ in each of this verb's keys.
        const char* verb;
        // The first index picks the key form: 0 gives FT_<verb>_<n>, 1 gives FT_<verb>_HERO_<n>,
        // and 2 gives FT_<verb>_CHR_<n>.
        const char* lines[3][3]; // on things, on the one led, on other people
    } general[] = {
        {"CRACK",
         {{"This won't break that open.", "That won't give way to this.", "No way in with this."},
          {"I'm not working on myself.", "Not on me.", "Leave me out of it."},
          {"Not on a person.", "He wouldn't like that.", "Not him."}}},
        {"SELL",
         {{"Nobody here buys that.", "No buyer for this here.", "That won't sell here."},
          {"I'm not for sale.", "Not me.", "I keep myself."},
          {"He doesn't buy.", "He isn't buying.", "No deal with him."}}},
        {"USE",
         {{"That does nothing here.", "No use here.", "That doesn't work on it."},
          {"No use on myself.", "Not on me.", "That does nothing for me."},
          {"Not on him.", "No use on him.", "He won't need that."}}},
    };
    // Three verbs times three numbers times three key forms makes 27 keys. For SELL with n = 2,
    // this gives FT_SELL_2 = "No buyer for this here.", FT_SELL_HERO_2 = "Not me." and
    // FT_SELL_CHR_2 = "He isn't buying.".
    for (const auto& g : general)
        for (int n = 1; n <= 3; ++n) {
            // The three keys built for one n share this suffix, so their numbers always stay in
            // step.
            const std::string number = "_" + std::to_string(n);
            // The plain key, used for lines about things.
            texts.emplace_back("FT_" + std::string(g.verb) + number, g.lines[0][n - 1]);
            // The key for lines about the one the player leads.
            texts.emplace_back("FT_" + std::string(g.verb) + "_HERO" + number, g.lines[1][n - 1]);
            // The key for lines about other people.
            texts.emplace_back("FT_" + std::string(g.verb) + "_CHR" + number, g.lines[2][n - 1]);
        }
    // Returns 9 keys per object kind, plus 9 for the one the player leads, plus 27 for the general
    // verbs, in the order they were added.
    return texts;
}

} // namespace

// Writes the four plain text files into the data folder of the output, then encodes them with the
// editor's command. It returns false at the first failure, and the files written before that point
// stay on disk.
bool MakeDialogTexts(SContext& c)
{
    // The full and the demo files of both languages; the German ones carry the
    // English texts until they are translated.
    const struct
    {
        // The file's name inside the data folder of the output.
        const char* file;
        // Written into the file's first line, after "// Varek: ".
        const char* title;
    } files[] = {
        {"dialogs_ger.txt", "German texts (English for now)"},
        {"dialogs_eng.txt", "English texts"},
        {"dialogs_ger_demo.txt", "German texts of the demo (English for now)"},
        {"dialogs_eng_demo.txt", "English texts of the demo"},
    };
    // Every file gets the same body, and only the title line differs. This means the demo files
    // carry the full set of texts as well.
    for (const auto& f : files) {
        // Every line in the file ends in "\r\n", including this header line.
        std::string text = std::string("// Varek: ") + f.title + "\r\n";
        // kTexts is written in its own order. This keeps each heading just above the entries it
        // groups.
        for (const auto& [key, value] : kTexts) {
            // An entry with a null text is a heading whose key already starts with "//". It is
            // written alone, after a blank line, so it becomes a comment line in the file. For
            // example, {"// Cars", nullptr} gives "\r\n// Cars\r\n", while an entry with a text
            // gives "CAR_*hero_car = The getaway car\r\n".
            if (!value)
                text += std::string("\r\n") + key + "\r\n";
            else
                text += std::string(key) + " = " + value + "\r\n";
        }
        // A heading for the generated lines, written the same way as a heading entry in kTexts.
        text += "\r\n// Nothing comes of it\r\n";
        // InteractionTexts is called again for each file. It builds its list only from constant
        // tables, so every file receives the same lines in the same order.
        for (const auto& [key, value] : InteractionTexts())
            text += key + " = " + value + "\r\n";
        // A false return stops the loop here, so the remaining plain files are not written and no
        // encoding happens.
        if (!WriteFileBytes(c.out / "data" / f.file, text.data(), text.size(), c.error))
            return false;
    }
    // Through the editor's own command, which writes all four encoded files.
    std::string error;
    // Runs only once all four plain files have been written. It is given the output root as a
    // string, not the data folder.
    if (!EncodeDialogTexts(c.out.string(), &error)) {
        // The encoder reports through its own string, which is copied here into the context's
        // error field that the other steps use.
        c.error = error;
        return false;
    }
    // Reached only when all four plain files were written and encoding succeeded.
    return true;
}

// Writes the demo settings file at the root of the output, not inside the data folder.
bool MakeDemoSettings(SContext& c)
{
    // One section with a single entry, using "\r\n" line ends like the text files.
    const std::string ini = "[DemoSettings]\r\nAudioTrack=3\r\n";
    return WriteFileBytes(c.out / "VarekDemo.ini", ini.data(), ini.size(), c.error);
}

} // namespace sample
