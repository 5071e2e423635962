/*
 * Builds the article as compile-time tables of rows, one table to a page, and gathers the six
 * pages in reading order into a single constant. A row starts as plain text and, where its look
 * and its sound differ, is wrapped so that a screen reader hears a name, plain words or nothing in
 * place of the glyphs. The text is already broken into screen rows by hand, and sentences run
 * across page ends, so pages depend on their neighbours: moving a row on one usually means moving
 * rows on the next. The opening rows shared by both timelines are one array used by two pages, so
 * an edit there shows up in both.
 */
#pragma once

// Article 3: a contributor's day-by-day "what if" of a civil conflict, told twice from the same
// opening days. Every row is exactly as wide as the page layout wants; the rows that fill all 80
// columns rely on the screen's deferred wrap, so the line end after them adds no blank row.
#include <array>

#include "content/shared_rows.h"
#include "reader/fragments.h"

namespace nightjar::content {
namespace article3 {

using reader::kEmptyRow;
using reader::plainRow;
using reader::operator""_cp437;

// Makes one row of the big title. It takes ordinary text without the code page literal because the
// letters are built from ASCII brackets, bars and tildes, where one byte is one column. A
// backslash is written twice in the source but fills one column, so the source lines differ in
// length while the three rows all come out 68 columns wide: 10 of indent and 58 of letters.
constexpr reader::Row blockLetters(std::string_view text) {
  // The name is given here once so that the rows of the title carry identical words. A block of
  // adjacent rows sharing a name is announced a single time; a different name on one row, or
  // another row put between them, would break the block up and have the title spoken more than
  // once.
  return reader::decoration(plainRow(text), "chaos in america, in block letters");
}

// The premise in its box, with the first two days beside it. Both timelines start from here, so
// the eight rows are stored once and shown on pages 1 and 3.
constexpr std::array<reader::Row, 8> kSituation = {
    reader::decoration(plainRow("┌────────────────────────────────────┐"_cp437)),
    plainRow(
        "│Situation: armed militias give the  │ DAY 01:  the government does nothing, and"_cp437),
    plainRow(
        "│government an ultimatum: stop the   │ ───────  the militias drive south by the"_cp437),
    plainRow("│illegal crossings at the southern   │          thousands, setting up camp"_cp437),
    plainRow("│border, or they will guard it on    │          all along the border line."_cp437),
    plainRow(
        "│their own. the army is sent down to │ DAY 02:  militia patrols catch the first"_cp437),
    plainRow(
        "│keep watch on the border and them.  │ ───────  ones who cross and hand them to"_cp437),
    plainRow("└────────────────────────────────────┘          fed agents."_cp437),
};

// Apart from the header block this page has 18 rows, eight of them the shared box. Day 05 follows
// day 02 directly and finishes here, so page 2 can open on a new day. The header's title and
// author are template arguments, which fixes its rows at compile time like the rest of the page.
constexpr auto kPage1 = reader::rows(
    kSingleSpaceRow, reader::kHeaderBlock<"chaos in america", "steelmagnet">, kEmptyRow,
    // The title in block letters, heard as what it is.
    blockLetters("          [~~ | | [~] [~] [~~   | |\\ |   [~] [~|~] [~~ [~] | [~~ [~]"),
    blockLetters("          [   |=| [=] [ ] [__   | | \\|   [=] [ | ] [== [~\\ | [   [=]"),
    blockLetters("          [__ | | [ ] [_] __]   | |  |   [ ] [ | ] [__ [ \\ | [__ [ ]"),
    plainRow("              a thought experiment: the downfall of the u.s. of a."), kEmptyRow,
    kSituation,
    // The first timeline goes on after the two days beside the box.
    plainRow("DAY 05:  the first death. at a dry river crossing a militia patrol fires on a"),
    plainRow(
        "───────  pick-up truck that won't stop, and its driver is killed. the government"_cp437),
    plainRow("         warns the militias: stand down or face the law."));

// Day entries share one grid: a seven-column label such as "DAY 06:", two spaces, then text from
// column 10. The second row has a seven-glyph rule under the label, and further rows indent by
// nine spaces. Rows with a rule need the _cp437 suffix because the screen stores one byte per
// cell: in UTF-8 those seven glyphs are 21 bytes, which would push the text 14 columns to the
// right. The page has 22 rows and stops in the middle of day 17's last sentence.
constexpr auto kPage2 = reader::rows(
    kEmptyRow,
    plainRow("DAY 06:  the militias laugh the warning off. their leaders call the dead driver"),
    plainRow("───────  `the price of an open border`, and ask every able man to come south."_cp437),
    plainRow("         thousands answer."),
    plainRow("DAY 08:  another clash, this time with border agents: three dead, two of them"),
    plainRow("───────  agents. the president sends troops in to disarm the camps."_cp437),
    plainRow("DAY 10:  the army closes in on the camps. most militiamen give up their guns"),
    plainRow("───────  quietly. some shoot back, and three soldiers die."_cp437),
    plainRow("DAY 11:  the pictures run on every channel. crowds march in cities all over the"),
    plainRow("───────  nation, some for the militias, some against them."_cp437),
    plainRow("DAY 12:  the marches turn into riots in a dozen cities. the national guard moves"),
    plainRow("───────  in, and all the big cities are put under a night curfew."_cp437),
    plainRow("DAY 13:  militia groups in eight other states take up arms `for our brothers on"),
    plainRow("───────  the border`. they grab armories and block the highways. the army"_cp437),
    plainRow("         is stretched too thin."),
    plainRow("DAY 14:  some army units refuse to fire upon their own people; a few go over to"),
    plainRow("───────  the militias with their trucks and their tanks. the government calls"_cp437),
    plainRow("         this a mutiny."),
    plainRow("DAY 15:  martial law for the border states. in the capital, nobody is in charge"),
    plainRow("───────  at all."_cp437),
    plainRow("DAY 17:  civil war. the militias, and the army units that joined them, declare"),
    plainRow("───────  the border region free land under their own rule. the army falls"_cp437));

// Opens with the end of day 17 from page 2. The dotted divider is a decoration without a name, so
// it is left out of the speech, and the sentence above it is what tells a listener that the first
// timeline is over. The shared box counts as eight of the 22 rows here. The last row is the first
// line of day 08, whose rule and remaining text open page 4.
constexpr auto kPage3 = reader::rows(
    kEmptyRow, plainRow("         back to regroup. the militias hold a region of their own."),
    kEmptyRow,
    plainRow("and that is the end of timeline one. two weeks and change, that's all it takes."),
    reader::decoration(plainRow(
        "·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙·∙"_cp437)),
    // The second timeline: the same start, a different turn on day 03.
    kSituation,
    plainRow("DAY 03:  a patrol chases a group of people back over the line and keeps on"),
    plainRow("───────  firing across the river; two of them die on the far side in mexico."_cp437),
    plainRow("         the militia chiefs call it self-defense."),
    plainRow("DAY 06:  mexico protests and asks for the men to be charged. the government"),
    plainRow(
        "───────  sends a note of regret and nothing more. mexican units are moved up to"_cp437),
    plainRow("         watch their own side of the line."),
    plainRow("DAY 07:  under fire at home and abroad, the government orders every militia"),
    plainRow("───────  to stand down."_cp437),
    plainRow("DAY 08:  most militias refuse. that night, a band of them crosses the river and"));

// The first text row carries the rule belonging to the day 08 label at the foot of page 3, so the
// two must stay on either side of the page break. Width matters when editing: the "newscast" row
// is exactly 80 columns, and one more character would make the screen wrap it, put that character
// on a row of its own and so add a row to the 22 here.
constexpr auto kPage4 = reader::rows(
    kEmptyRow,
    plainRow(
        "───────  burns a border post on the far side. two mexican guards are shot dead."_cp437),
    plainRow("DAY 10:  mexican troops cross the river and strike the camp the raid came from."),
    plainRow("───────  the militias strike back at a village on the mexican side, and the"_cp437),
    plainRow("         army is caught in the cross-fire."),
    plainRow("DAY 11:  the government calls mexico's strike an attack on american soil, and"),
    plainRow(
        "───────  the army that was sent to keep the militias in check is turned south to"_cp437),
    plainRow("         face mexico instead. each side blames the other for every new shot"),
    plainRow("         fired. diplomats fly back and forth and they get nowhere fast."),
    plainRow("DAY 12:  a border town is shelled in the night, and nobody can say which side"),
    plainRow(
        "───────  fired those shells. dozens of people die. both governments call their"_cp437),
    plainRow("         ambassadors home. no more talk."),
    plainRow("DAY 14:  the shooting never stops now. neither side will say the word yet, but"),
    plainRow(
        "───────  in all but name, a state of war exists between the two countries. the"_cp437),
    plainRow("         border is shut, from one end to the other."),
    plainRow("DAY 15:  the country's forces mass at the border: armor, artillery, and planes"),
    plainRow(
        "───────  from bases across all 50 states. the reserves are called up, and every"_cp437),
    plainRow("         newscast shows long columns of tanks rolling south down the interstates"),
    plainRow("         all night long."),
    plainRow("DAY 16:  mexico turns to the other nations of the region for help, and at an"),
    plainRow(
        "───────  emergency summit, most of them side with mexico and tell the country to"_cp437),
    plainRow("         pull its forces back from the border. the government says that it will"));

// Finishes the day 16 sentence begun on page 4, then closes the second timeline. The two empty
// rows further down set off the writer's afterword from the story and from the disclaimer. The
// final "i" is the first word of the sentence that continues on page 6, not a stray letter.
constexpr auto kPage5 = reader::rows(
    kEmptyRow,
    plainRow("         not be pushed around, and talk radio calls the whole thing a plot."),
    plainRow("DAY 17:  open war. both countries declare it within hours of each other, and the"),
    plainRow("───────  first air raids hit bases on both sides of the border before dawn."_cp437),
    plainRow("         at home the riots stop and the flags come out. the few who speak out"),
    plainRow("         against it are shouted down, and the militias enlist as one."),
    plainRow("DAY 18:  the fighting spreads along the whole border. american armor rolls"),
    plainRow(
        "───────  across the river in three places, and thousands of refugees flee south."_cp437),
    plainRow("DAY 20:  one by one the countries of the region line up behind mexico. they"),
    plainRow("───────  shut their ports and their skies to american ships and planes; some"_cp437),
    plainRow("         send troops of their own to fight side by side with mexico."),
    plainRow("DAY 21:  the allied armies begin a combined assault, from the south, from the"),
    plainRow(
        "───────  sea and from the air. the country is at war on every side, and for the"_cp437),
    plainRow("         first time in two centuries foreign armies march on american soil."),
    plainRow("         end of timeline."), kEmptyRow,
    plainRow("whoa. i scared myself writing this one. it all looks far-fetched, but think"),
    plainRow("about it: each day is just a small step from the last one. be warned."), kEmptyRow,
    // The disclaimer runs on over the page.
    plainRow("disclaimer: this scenario is fiction. none of the events above happened, and"),
    plainRow("with any luck, none of them ever will. the militias in this are made up, and so"),
    plainRow("is every day of it. it is a thought experiment, not a plan and not a wish. i"));

// Picks up the disclaimer after that "i", then signs off. The signature has a dot between its
// letters, so it is given its words separately and is heard as one name instead of being spelled
// out with the dots. The line below it is a plain row and is spoken as it is shown.
constexpr auto kPage6 = reader::rows(
    kEmptyRow,
    plainRow("take no side in this, and i disown any action anybody takes on the strength of"),
    plainRow("this article. if you think it is telling you to act, you've read it wrong. so"),
    plainRow("think again, please."), kEmptyRow,
    reader::spokenAs(plainRow("s·t·e·e·l·m·a·g·n·e·t"_cp437), "steelmagnet"),
    plainRow("  zAP!·NiGHTJaR·96"_cp437), kEmptyRow,
    reader::parenNote("this article was re-formatted to fit your screen."));

}  // namespace article3

// The article's pages, first to last.
inline constexpr auto kArticle3Pages =
    reader::pages(article3::kPage1, article3::kPage2, article3::kPage3, article3::kPage4,
                  article3::kPage5, article3::kPage6);

}  // namespace nightjar::content
