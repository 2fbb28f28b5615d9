// The tutorial's pages: "Tutorial\Tutorial<n>_1.htm" for pages 1 to 8, written as
// the pages of the time were, in Windows-1252 with presentational markup (body and
// cell colours, centred headings, font colours, a picture aligned to the right),
// each with a table and a small picture of its own. A few steps link to a page about
// a place of the town beside them ("Tutorial<n>_2.htm"), which links back.
#include <cstdio>
#include <string>

#include "tools/make-sample-data/SampleData.h"

namespace sample {

namespace {

struct SPage
{
    const char* title;
    const char* text; // Windows-1252
    const char* keys[3][2];
};

// One page per step that the game's events move on: the call from the phone box (1),
// a new plan (2), the gang confirmed (3), the plan saved (4), a successful burglary (5), loot
// sold (6), a tool bought (7); on the last page the next call from the phone box ends the guide.
const SPage kPages[8] = {
    {"Welcome",
     "Welcome to the town. This guide shows you, step by step, how a job is planned and done. "
     "Walk your crook up the pavement to the red phone box and hold the left button on it: the hand of "
     "its bubble makes the call that starts planning the first job.",
     {{"Left click", "walk there"}, {"Right click", "look around"}, {"Esc", "menu"}}},
    {"The phone box",
     "Every job starts with a call from the phone box. Choose <b>New plan</b> to start planning the first "
     "job; "
     "the guide moves on by itself when you do.",
     {{"New plan", "start planning"}, {"Edit", "change a plan"}, {"Carry out", "do the job"}}},
    {"Your gang",
     "Choose who comes along, hand out the tools and pick the getaway car. Mind the room in the "
     "car. Confirm the gang: then you record the plan with the tape buttons on the bar below.",
     {{"Accomplices", "up to three"}, {"Tools", "picklocks, crowbars"}, {"Car", "room for the loot"}}},
    {"Recording the plan",
     "The clock stands still until you record. On the bar below press <b>play</b>, then "
     "<b>record</b>, and give your crook one order. Once he has done it the recording waits: press "
     "<b>record</b> again before each next order. Pick the front door's lock with the picklock, "
     "open the locker, take the loot and walk back to the car. Then end the recording with the "
     "round button beside the cash on the bar, save the plan and carry it out.",
     {{"Play, then record", "starts the recording"},
      {"Record again", "after each order"},
      {"Save", "keep the plan"}}},
    {"Carrying out the plan",
     "The plan is saved. Choose <b>Carry out</b> at the phone box and pick the plan: the gang does the "
     "job as you recorded it. When the whole gang sits in the car the loot is counted: it has to reach "
     "the amount the job needs.",
     {{"Carry out", "do the job"}, {"Loot needed", "the least share"}, {"Par time", "the time to beat"}}},
    {"Selling",
     "The job is done and the loot is counted. Take it to the fence in the bar: he buys the loot for "
     "cash. Cash buys better tools and pays the crew for the next job.",
     {{"Fence", "buys loot"}, {"Cash", "buys tools"}, {"Crew", "wants its share"}}},
    {"Buying tools",
     "The dealer beside the bar's counter sells tools and a van. The next job's steel cabinet opens "
     "only to a drill: buy it from him.",
     {{"Dealer", "sells tools, a van"}, {"Drill", "opens steel"}, {"Van", "room for more loot"}}},
    {"Your next job",
     "That is all there is to it. Go back to the phone box and call to plan the next job. Plan "
     "carefully, keep an eye on the clock, and good luck \x96 the town is yours.",
     {{"Plan", "think first"}, {"Clock", "guards keep time"}, {"Luck", "helps too"}}},
};

// The pages about the town's places: the step that links to each, and the words of its link.
struct SPlacePage
{
    int step;
    const char* link;
    SPage page;
};

const SPlacePage kPlacePages[] = {
    {1,
     "Getting about: the taxi and the police",
     {"The taxi and the police",
      "A while after you arrive a taxi comes up the street: click it and lay a hand on it to hail it. "
      "Walk to it when it stops, get in and pick where to go; the ride costs a fare. Another taxi waits at "
      "the "
      "near end of the street. Mind the police car parked there too: when an alarm system goes off "
      "it phones the police, and the police car drives straight to your getaway car.",
      {{"Hail", "hand on the taxi"}, {"Fare", "paid on arrival"}, {"Alarm", "brings the police"}}}},
    {3,
     "The bar and its people",
     {"The bar",
      "The bar lies down the street on your side of the road. Its guests sit at the tables, talk and "
      "dance; the barkeeper looks after them. Talk to the people you meet: Ede at the counter wants "
      "a light, and a man who is asked the right way may join your gang.",
      {{"Talk", "speech bubble"}, {"Ede", "wants a light"}, {"New member", "joins the gang"}}}},
    {6,
     "The fence and the dealer",
     {"The fence and the dealer",
      "The fence in the bar buys loot and keeps a cut for himself: the cash is yours once, the things "
      "are gone. The dealer sells tools and cars. Some locks need a special tool: buy it before you "
      "plan the job that needs it.",
      {{"Fence", "buys loot"}, {"Dealer", "sells tools, cars"}, {"Cut", "the fence's share"}}}},
    {7,
     "The second job: the jeweller's",
     {"The jeweller's",
      "The jeweller's shop south of Haus_B is the second job. Its gold lies in a steel cabinet that "
      "only a drill opens, and a watchman sits inside: he hears a car stop outside and goes to check "
      "the cabinet. Buy the drill, take your new gang member along, and be back at the car in time.",
      {{"Drill", "opens the cabinet"}, {"Watchman", "hears the car"}, {"Gang", "two pairs of hands"}}}},
};

// The page's own picture: a badge with the page number, green for a place beside a step.
bool WritePicture(SContext& c, int number, const fs::path& file, bool place = false)
{
    SPicture p(96, 96, Rgb(38, 46, 60));
    p.VerticalGradient(0, 0, 96, 96, Rgb(70, 84, 106), Rgb(38, 46, 60));
    p.Disc(48, 48, 38, place ? Rgb(90, 190, 120) : Rgb(236, 170, 60));
    p.Disc(48, 48, 32, Rgb(38, 46, 60));
    const std::string label = std::to_string(number);
    p.Text((96 - SPicture::TextWidth(label.c_str(), 6)) / 2, 48 - 21, label.c_str(), 6, Rgb(240, 236, 224));
    p.Frame(0, 0, 96, 96, 2, Rgb(180, 190, 204));
    return p.Save(file, c.error);
}

// The page's HTML without its links and the closing tags: heading, picture, text and table.
std::string PageBody(const SPage& page, const std::string& heading, const char* picture)
{
    std::string html;
    html += "<HTML>\r\n<HEAD><TITLE>Tutorial - " + std::string(page.title) + "</TITLE></HEAD>\r\n";
    html += "<BODY BGCOLOR=\"#1C2A3A\" TEXT=\"#E8E4D8\" LINK=\"#F0B040\">\r\n";
    html +=
        "<CENTER><H2><FONT COLOR=\"#F0B040\">" + heading + "</FONT><BR>" + page.title + "</H2></CENTER>\r\n";
    html += "<IMG SRC=\"" + std::string(picture) + "\" ALIGN=RIGHT HSPACE=8 VSPACE=4 WIDTH=96 HEIGHT=96>\r\n";
    html += "<P><FONT SIZE=3>" + std::string(page.text) + "</FONT></P>\r\n";
    html += "<TABLE BORDER=1 CELLPADDING=4 CELLSPACING=0 WIDTH=\"90%\">\r\n";
    for (const auto& row : page.keys)
        html += "<TR><TD BGCOLOR=\"#304860\" WIDTH=\"40%\"><B>" + std::string(row[0]) + "</B></TD><TD>" +
                row[1] + "</TD></TR>\r\n";
    html += "</TABLE>\r\n";
    return html;
}

} // namespace

bool MakeTutorialPages(SContext& c)
{
    const fs::path folder = c.out / "Tutorial";
    for (int n = 1; n <= 8; ++n) {
        const SPage& page = kPages[n - 1];
        char picture[32];
        std::snprintf(picture, sizeof picture, "Step%d.bmp", n);
        if (!WritePicture(c, n, folder / picture))
            return false;
        std::string html = PageBody(page, "Step " + std::to_string(n) + " of 8", picture);
        for (const SPlacePage& place : kPlacePages)
            if (place.step == n)
                html += "<P><A HREF=\"Tutorial" + std::to_string(n) + "_2.htm\">" + place.link +
                        " &gt;&gt;</A></P>\r\n";
        if (n < 8) {
            char next[40];
            std::snprintf(next, sizeof next, "Tutorial%d_1.htm", n + 1);
            html += "<P ALIGN=RIGHT><A HREF=\"" + std::string(next) + "\">Next step &gt;&gt;</A></P>\r\n";
        }
        html += "</BODY>\r\n</HTML>\r\n";
        char name[40];
        std::snprintf(name, sizeof name, "Tutorial%d_1.htm", n);
        if (!WriteFileBytes(folder / name, html.data(), html.size(), c.error))
            return false;
    }
    for (const SPlacePage& place : kPlacePages) {
        // The step's badge in the places' colour: the place belongs to that step.
        char picture[32];
        std::snprintf(picture, sizeof picture, "Step%d_2.bmp", place.step);
        if (!WritePicture(c, place.step, folder / picture, true))
            return false;
        std::string html = PageBody(place.page, "Beside step " + std::to_string(place.step), picture);
        html += "<P ALIGN=RIGHT><A HREF=\"Tutorial" + std::to_string(place.step) +
                "_1.htm\">&lt;&lt; Back to step " + std::to_string(place.step) + "</A></P>\r\n";
        html += "</BODY>\r\n</HTML>\r\n";
        const std::string name = "Tutorial" + std::to_string(place.step) + "_2.htm";
        if (!WriteFileBytes(folder / name, html.data(), html.size(), c.error))
            return false;
    }
    return true;
}

} // namespace sample
